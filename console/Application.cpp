#include "console/Application.h"

#include "audio/DeviceError.h"
#include "console/CloseOnSignal.h"
#include "console/Unit4.h"
#include "controls/Fonts.h"
#include "monitor/ALAudioIn.h"

#include <QApplication>
#include <QMessageBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace zant {

int runConsole(int argc, char** argv) {
  // The application, titled "ZANT".
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZANT");
  installFontSubstitutes();
  const CloseOnSignal closeOnSignal;
  // The console window: its controls, then capture, then FormCreate. A
  // capture failure ends start-up before the window is ever shown.
  TForm1 form;
  const auto started = std::chrono::steady_clock::now();
  try {
    form.Loaded();
  } catch (const DeviceError& e) {
    std::fprintf(stderr, "zant: %s\n", e.what());
    QMessageBox box(QMessageBox::Critical, "Application Error", QString::fromUtf8(e.what()), QMessageBox::Ok);
    box.exec();
    return 1;
  }
  // The window shown, and the message loop until it is closed; closing
  // runs FormDestroy.
  form.show();
  const int rc = app.exec();
  // For long test runs: whether the capture kept the sound card's pace.
  if (std::getenv("ZANT_STATS")) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "zant: capture handed on %llu blocks in %.3f s\n",
                 static_cast<unsigned long long>(form.ALAudioIn1->blocksHandedOn()), seconds);
  }
  return rc;
}

}  // namespace zant
