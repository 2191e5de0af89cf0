#include "console/Application.h"

#include "audio/DeviceError.h"
#include "console/CloseOnSignal.h"
#include "console/RemoteControl.h"
#include "console/Unit4.h"
#include "controls/Fonts.h"
#include "monitor/ALAudioIn.h"

#include <QApplication>
#include <QMessageBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace zant {

namespace {

// --scpi, or --scpi=ADDRESS:PORT: where the remote-control server listens.
// False, after a line on standard error, when the value is no address.
bool scpiOption(int argc, char** argv, std::optional<scpi::ListenAddress>* where) {
  constexpr std::string_view kName = "--scpi", kWithValue = "--scpi=";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kName) *where = scpi::ListenAddress::standard();
    if (!arg.starts_with(kWithValue)) continue;
    *where = scpi::ListenAddress::parse(QString::fromLocal8Bit(argv[i] + kWithValue.size()));
    if (!*where) {
      std::fprintf(stderr, "zant: %s: want --scpi=ADDRESS:PORT, e.g. --scpi=127.0.0.1:5025\n", argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int runConsole(int argc, char** argv) {
  std::optional<scpi::ListenAddress> scpiAt;
  if (!scpiOption(argc, argv, &scpiAt)) return 2;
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
  // Remote control when asked for; a port that cannot be had ends start-up.
  std::unique_ptr<RemoteControl> remote;
  if (scpiAt && !(remote = RemoteControl::start(form, *scpiAt))) return 1;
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
