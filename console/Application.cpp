#include "console/Application.h"

#include "audio/DeviceError.h"
#include "audio/PulseContext.h"
#include "audio/Result.h"
#include "audiofile/SoundFileWriter.h"
#include "check/BuiltInPlans.h"
#include "console/CallRecords.h"
#include "console/CloseOnSignal.h"
#include "console/DeviceChoice.h"
#include "console/Options.h"
#include "console/PlanRuns.h"
#include "console/Recording.h"
#include "console/RemoteControl.h"
#include "console/ReportSinks.h"
#include "console/Unit4.h"
#include "controls/Fonts.h"
#include "monitor/ALAudioIn.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace zant {

namespace {

// Qt's platforms that draw where nobody sees it.
const QStringList kUnseenPlatforms = {"offscreen", "minimal"};

bool visibleScreen() { return !kUnseenPlatforms.contains(QGuiApplication::platformName()); }

// The server's address as libpulse last tried it; without PULSE_SERVER
// libpulse tries the session's addresses one after the other.
std::string serverText() {
  std::string address = sound::PulseContext::instance().serverAddress();
  if (address.empty()) address = "(unknown)";
  if (!std::getenv("PULSE_SERVER")) address += " (the last default address tried)";
  return address;
}

}  // namespace

int runConsole(int argc, char** argv) {
  // The options first: --help and a wrong option need no display.
  ConsoleOptions options;
  if (int rc = 0; !parseConsoleOptions(argumentList(argc, argv), &options, &rc)) return rc;
  // The plan of --run is loaded first: one that does not load ends
  // start-up as a wrong option does, and nothing runs.
  std::optional<check::Plan> plan;
  if (!options.run.isEmpty()) {
    check::LoadedPlan loaded = check::loadPlan(options.run.toStdString());
    if (!loaded.ok()) {
      std::fprintf(stderr, "zant: %s\n", loaded.error.c_str());
      return 2;
    }
    plan = std::move(loaded.plan);
  }
  // The file of --record is made before anything else: one that exists
  // ends start-up as a wrong option does, and nothing is recorded over it.
  std::unique_ptr<SoundFileWriter> recordFile;
  if (!options.record.isEmpty()) {
    SoundFileWriter::Made made = SoundFileWriter::create(options.record.toStdString(), kSampleRate);
    if (!made.file) {
      std::fprintf(stderr, "zant: --record %s: %s\n", qPrintable(options.record), made.why.c_str());
      return 2;
    }
    recordFile = std::move(made.file);
  }
  // The application, titled "ZANT".
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZANT");
  installFontSubstitutes();
  // The report's folder, made before the window: one that cannot be made,
  // or that holds files, ends start-up, and nothing is written over.
  std::unique_ptr<check::ReportSink> report;
  if (plan && !options.reportDir.isEmpty()) {
    report = makeReportSink();
    const std::optional<std::string> why =
        report->open(options.reportDir.toStdString(), *plan,
                     PlanRuns::runInfo(*plan, options.operatorName.toStdString(), options.radio.toStdString()));
    if (why) {
      std::fprintf(stderr, "zant: --report %s: %s\n", qPrintable(options.reportDir), why->c_str());
      return 2;
    }
  }
  const CloseOnSignal closeOnSignal;
  // The output and input: named, remembered or the server's defaults; one
  // an option names that the server lacks ends start-up.
  if (!applyDeviceChoice(options)) return 1;
  // Declared before the window so that they go after it: the capture,
  // stopped with the window, still ends the recogniser's stream, and what
  // the recogniser delivers meanwhile still finds its outputs.
  std::unique_ptr<Recording> recording;
  std::unique_ptr<CallRecords> calls;
  // The console window: its controls, then capture, then FormCreate. A
  // capture failure ends start-up before the window is ever shown.
  TForm1 form;
  if (options.wantsRecording()) {
    recording = std::make_unique<Recording>(*form.ALAudioIn1, options.recordDir);
    if (recordFile) recording->startMade(std::move(recordFile));
  }
  calls = std::make_unique<CallRecords>(options, *form.ALAudioIn1, recording.get());
  const auto started = std::chrono::steady_clock::now();
  try {
    form.Loaded();
  } catch (const DeviceError& e) {
    std::fprintf(stderr, "zant: %s\n", e.what());
    std::fprintf(stderr, "zant: no recording from the sound server at %s: %s\n", serverText().c_str(),
                 sound::resultText(int(e.code())).c_str());
    // The operator's error box, where someone can see it and nothing waits
    // for the program to end.
    if (options.forScripts() || !visibleScreen()) return 1;
    QMessageBox box(QMessageBox::Critical, "Application Error", QString::fromUtf8(e.what()), QMessageBox::Ok);
    box.exec();
    return 1;
  }
  // Plan runs, from start-up or for remote clients; the recognised calls
  // go to them.
  std::unique_ptr<PlanRuns> runs;
  if (options.wantsPlanRuns()) {
    runs = std::make_unique<PlanRuns>(form, recording.get(), options.planDir, options.operatorName.toStdString(),
                                      options.radio.toStdString());
    calls->setRunFeed([&runs](const decode::Record& r) { runs->offer(r); });
    runs->setConsole(&form);
  }
  // Remote control when asked for; a port that cannot be had ends start-up.
  std::unique_ptr<RemoteControl> remote;
  if (options.scpi) {
    if (!(remote = RemoteControl::start(form, calls->remoteQueue(), recording.get(), *options.scpi, options.scpiClients,
                                        runs.get())))
      return 1;
  }
  // The window shown, and the message loop until it is closed; closing
  // runs FormDestroy.
  form.show();
  calls->show(form);
  if (plan) {
    // Once the event loop runs: the run's actions are clicks, and its
    // window comes beside the console's.
    QTimer::singleShot(0, runs.get(), [&] { runs->start(std::move(*plan), std::move(report)); });
    if (options.exitWhenDone) {
      QObject::connect(runs.get(), &PlanRuns::ended, &form,
                       [&form] { QTimer::singleShot(0, &form, [&form] { form.close(); }); });
    }
  }
  int rc = app.exec();
  // A run the console's closing cut short ends as stopped, with its report.
  if (runs) {
    runs->stop();
    if (!options.run.isEmpty() && rc == 0) rc = runs->passed() ? 0 : 3;
    calls->setRunFeed(nullptr);
  }
  // For long test runs: whether the capture kept the sound card's pace.
  if (std::getenv("ZANT_STATS")) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "zant: capture handed on %llu blocks in %.3f s\n",
                 static_cast<unsigned long long>(form.ALAudioIn1->blocksHandedOn()), seconds);
  }
  return rc;
}

}  // namespace zant
