#include "console/Application.h"

#include <QApplication>

namespace zant {

int runConsole(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZANT");
  return 0;
}

}  // namespace zant
