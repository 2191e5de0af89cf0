#include "console/Application.h"

#include "audio/DeviceError.h"
#include "console/Unit4.h"
#include "controls/Fonts.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace zant {

int runConsole(int argc, char** argv) {
  // 1.-2. The application, titled "ZANT".
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZANT");
  installFontSubstitutes();
  // 3. The console window: its controls, then capture, then FormCreate. A
  //    capture failure ends start-up before the window is ever shown.
  TForm1 form;
  try {
    form.Loaded();
  } catch (const DeviceError& e) {
    std::fprintf(stderr, "zant: %s\n", e.what());
    QMessageBox box(QMessageBox::Critical, "Application Error", QString::fromUtf8(e.what()), QMessageBox::Ok);
    box.exec();
    return 1;
  }
  // 4.-5. The message loop until the window is closed; closing runs FormDestroy.
  form.show();
  return app.exec();
}

}  // namespace zant
