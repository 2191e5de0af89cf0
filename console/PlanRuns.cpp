/*
 * Runs a check plan in the console, showing it in a window and, if asked, recording and reporting
 * it. start() builds the window and the runner; a run that records first waits on the lead timer
 * until some sound is in the file. From then on recognised calls, answers and a timer set to the
 * runner's deadline drive the runner, and refresh() follows them to update the prompt and set the
 * timer again. The runner calls back as steps start and end. runEnded() then closes the recording,
 * finishes the report, shows the verdict and emits ended, in that order.
 */
#include "console/PlanRuns.h"

#include "audio/PulseContext.h"
#include "check/BuiltInPlans.h"
#include "check/RunJson.h"
#include "console/CheckWindow.h"
#include "console/ConsoleInstrument.h"
#include "console/Recording.h"
#include "console/WindowPlacement.h"
#include "plan/TonePlan.h"

#include <QDir>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#ifndef ZANT_VERSION
#error "ZANT_VERSION names the program version (set by CMake from the project version)"
#endif

namespace zant {

namespace {

// The sound devices a run names in its report: those the streams are
// pointed at, or the server's defaults.
// The devices chosen at start-up (--sink, --source, the devices dialog's
// remembered choice), else what the environment gives the server's client.
std::pair<std::string, std::string> soundDevices() {
  // Each device is looked up by itself: a name chosen in the program wins, then the environment
  // variable, then a plain default text. A variable set to nothing counts as not set.
  const sound::PulseContext& server = sound::PulseContext::instance();
  const char* sink = std::getenv("PULSE_SINK");
  const char* source = std::getenv("PULSE_SOURCE");
  return {!server.chosenSink().empty() ? server.chosenSink()
          : sink && *sink              ? sink
                                       : "default sink",
          !server.chosenSource().empty() ? server.chosenSource()
          : source && *source            ? source
                                         : "default source"};
}

}  // namespace

// The run's side of the console: its actions through the instrument, as a
// remote command makes them, its clocks, and the running recording.
class PlanRuns::Console final : public check::RunConsole {
 public:
  // Keeps a reference and a pointer without owning either, so both must outlive it. The recording
  // may be null.
  Console(scpi::Instrument& instrument, Recording* recording) : instrument_(instrument), recording_(recording) {}

  // Returns nothing when the action was taken and otherwise the reason it was not, which belongs
  // to the step.
  std::optional<std::string> perform(const check::SendAction& a) override {
    using What = check::SendAction::What;
    switch (a.what) {
      case What::Channel:
        // Asked before sending, so that the reason can name the mode, as in "channel 5 is vacant
        // in mode 2".
        if (instrument_.channelVacant(a.number))
          return "channel " + std::to_string(a.number) + " is vacant in mode " + std::to_string(instrument_.mode());
        return instrument_.sendChannel(a.number);
      case What::Service:
        return instrument_.sendService(a.number);
      case What::Clear:
        return instrument_.sendClear();
      case What::Transmit:
        if (!instrument_.transmitEnabled()) return std::string("ПРД is off now");
        return instrument_.transmit();
      case What::Receive:
        if (!instrument_.receiveEnabled()) return std::string("ПРМ is off now");
        return instrument_.receive();
      case What::PilotOn:
      case What::PilotOff:
        // One test serves both cases: a pilot already in the wanted state needs no action and is
        // no failure.
        if (instrument_.talking() == (a.what == What::PilotOn)) return std::nullopt;
        return instrument_.setTalk(a.what == What::PilotOn);
      case What::Mode:
        instrument_.selectMode(a.number);
        return std::nullopt;
    }
    return std::nullopt;
  }
  bool playing() const override { return !instrument_.outputIdle(); }
  double now() const override {
    // The steady clock does not jump when the system time is set. armTimer() subtracts this same
    // clock from the runner's deadlines, so the two must stay on one scale.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  decode::WallMicros wallNow() const override { return decode::wallNowMicros(); }
  std::optional<double> recordingSeconds() const override {
    // Without a running recording there is no position to give, which is different from being at
    // second 0.
    if (!recording_ || !recording_->running()) return std::nullopt;
    return recording_->recordedSeconds();
  }

 private:
  scpi::Instrument& instrument_;
  Recording* recording_;
};

// actions_ is built on *instrument_, so instrument_ has to be initialised before it.
PlanRuns::PlanRuns(TForm1& form, Recording* recording, QString planDir, std::string operatorName, std::string radio)
    : form_(form),
      recording_(recording),
      planDir_(std::move(planDir)),
      operatorName_(std::move(operatorName)),
      radio_(std::move(radio)),
      instrument_(makeConsoleInstrument(form, recording, this)),
      actions_(std::make_unique<Console>(*instrument_, recording)) {
  // One shot at a time: refresh() arms it again for the next deadline.
  timer_.setSingleShot(true);
  // Qt's coarse timers may be off by some percent either way, and an early tick would find the
  // step not yet due.
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (runner_) runner_->tick();
    refresh();
  });
  lead_.setInterval(20);
  connect(&lead_, &QTimer::timeout, this, &PlanRuns::leadTick);
}

PlanRuns::~PlanRuns() {
  // A run still going when the console closes ends as stopped, and its
  // report is finished.
  stop();
}

// Fills in what is known before the run; runEnded() adds the start, the end and whether it was
// stopped.
check::RunInfo PlanRuns::runInfo(const check::Plan& plan, const std::string& operatorName, const std::string& radio) {
  check::RunInfo info;
  info.title = plan.title;
  info.plan = plan.source;
  info.operatorName = operatorName;
  info.radio = radio;
  info.version = ZANT_VERSION;
  std::tie(info.sink, info.source) = soundDevices();
  return info;
}

// Returns false and changes nothing of the current run when one is going.
bool PlanRuns::start(check::Plan plan, std::unique_ptr<check::ReportSink> report) {
  if (running()) return false;
  // A timer left from the run before must not tick the new runner.
  timer_.stop();
  info_ = runInfo(plan, operatorName_, radio_);
  report_ = std::move(report);
  recordingOurs_ = false;
  // Sound is recorded just for a report. If the file cannot be started, the run still goes on and
  // the reason is printed.
  if (report_ && recording_) {
    const Recording::Started s = recording_->startFile(report_->recordingPath());
    if (s.refusal == Recording::Refusal::None)
      recordingOurs_ = true;
    else
      std::fprintf(stderr, "zant: report: the run is not recorded: %s\n", s.why.c_str());
  }
  // Made while the plan is still here: it is moved into the runner below, and from then on it is
  // read through runner_->plan().
  window_ = std::make_unique<CheckWindow>(plan);
  // Closing the console ends the program, the check window or not.
  window_->setAttribute(Qt::WA_QuitOnClose, false);
  connect(window_.get(), &CheckWindow::answered, this, [this](bool yes) { answer(yes); });
  connect(window_.get(), &CheckWindow::stopAsked, this, &PlanRuns::stop);
  connect(window_.get(), &CheckWindow::closed, this, &PlanRuns::stop);
  runner_ = std::make_unique<check::Runner>(std::move(plan), *actions_);
  // The callbacks are set before the runner starts, so that its first step is reported as well.
  runner_->onStepStarted = [this](std::size_t i) { stepStarted(i); };
  runner_->onStepEnded = [this](std::size_t i) { stepEnded(i); };
  runner_->onEnded = [this] { runEnded(); };
  placeWindow();
  stoppedInLead_ = false;
  // The run counts as started, but its first step waits for leadTick() to see kLeadSeconds of
  // sound in the file.
  if (recordingOurs_) {
    leadSince_ = std::chrono::steady_clock::now();
    lead_.start();
    return true;
  }
  runner_->start();
  refresh();
  return true;
}

void PlanRuns::leadTick() {
  // A capture that delivers nothing does not hold the run for long: its
  // steps will say what they did not hear.
  constexpr auto kLongest = std::chrono::seconds(3);
  // A recording that has stopped will not grow any more, so there is nothing left to wait for.
  const bool recorded = !recording_->running() || recording_->recordedSeconds() >= kLeadSeconds;
  if (!recorded && std::chrono::steady_clock::now() - leadSince_ < kLongest) return;
  // Stopped before the runner starts: another tick would start it again, and stop() takes an
  // active lead timer to mean that no step has run.
  lead_.stop();
  runner_->start();
  refresh();
}

// Returns nothing when the run was started, else why not. A built-in plan is looked up first, so
// it wins over a plan file of the same name.
std::optional<scpi::Instrument::CheckRefusal> PlanRuns::startNamed(const std::string& name) {
  using Why = scpi::Instrument::CheckRefusal::Why;
  if (running()) return scpi::Instrument::CheckRefusal{Why::Running, "a plan runs already"};
  std::optional<check::Plan> plan = check::builtInPlan(name);
  if (!plan) {
    if (planDir_.isEmpty())
      return scpi::Instrument::CheckRefusal{Why::BadName, name + ": no built-in plan (plan files need --plan-dir)"};
    // The name comes from a remote client, so it must be a plain file name before it is joined to
    // the folder's path.
    if (!Recording::plainName(name))
      return scpi::Instrument::CheckRefusal{Why::BadName, name + ": want a plain file name of the plan folder"};
    const check::LoadedPlan loaded =
        check::loadPlanFile(QDir(planDir_).filePath(QString::fromStdString(name)).toStdString());
    if (!loaded.ok()) return scpi::Instrument::CheckRefusal{Why::BadPlan, loaded.error};
    plan = loaded.plan;
  }
  start(std::move(*plan));
  return std::nullopt;
}

// Calls heard while no plan runs are dropped. A call may end the step that waits, so the prompt
// and the deadline are refreshed.
void PlanRuns::offer(const decode::Record& record) {
  if (!running()) return;
  runner_->offer(record);
  refresh();
}

// Returns false when no question is waiting, and the answer is then not used.
bool PlanRuns::answer(bool yes) {
  if (!runner_ || !runner_->asking()) return false;
  runner_->answer(yes);
  refresh();
  return true;
}

// Does nothing when no run is going, so the destructor and the window's close can both call it at
// any time.
void PlanRuns::stop() {
  if (lead_.isActive()) {
    // Stopped before its first step: nothing was sent, no step ran.
    lead_.stop();
    // The runner has not started and will not report an end, so runEnded() is called by hand. The
    // flag is set first because runEnded() reads it.
    stoppedInLead_ = true;
    runEnded();
    return;
  }
  if (!running()) return;
  runner_->stop();
  refresh();
}

void PlanRuns::stepStarted(std::size_t index) {
  if (window_) window_->showStep(index, runner_->outcomes()[index], true);
  if (window_) {
    // The question's text is passed for an Ask step alone; an empty text means there is nothing to
    // answer.
    const check::Step& s = runner_->plan().steps[index];
    window_->showPrompt(QString::fromStdString(runner_->prompt()),
                        s.kind == check::StepKind::Ask ? QString::fromStdString(s.text) : QString());
  }
}

void PlanRuns::stepEnded(std::size_t index) {
  const check::StepOutcome& o = runner_->outcomes()[index];
  if (window_) window_->showStep(index, o, false);
  if (report_) {
    // A report that cannot be written is mentioned on standard error and does not end the run.
    if (const auto why = report_->stepDone(index, o)) std::fprintf(stderr, "zant: report: %s\n", why->c_str());
  }
}

void PlanRuns::runEnded() {
  timer_.stop();
  info_.started = runner_->startedAt();
  info_.ended = runner_->endedAt();
  info_.stopped = runner_->stopped() || stoppedInLead_;
  // A recording that was already going when the run began is not ours and is left running.
  if (recordingOurs_ && recording_) {
    recording_->stop();
    // The report draws its pictures from the whole recording.
    if (report_) recording_->waitWritten();
  }
  recordingOurs_ = false;
  if (report_) {
    if (const auto why = report_->finish(info_, runner_->outcomes()))
      std::fprintf(stderr, "zant: report: %s\n", why->c_str());
    report_.reset();
  }
  const bool pass = check::overallVerdict(runner_->outcomes()) == check::Verdict::Pass;
  if (window_) {
    // Every row is shown again from the final outcomes, so steps that did not run get theirs too.
    for (std::size_t i = 0; i < runner_->outcomes().size(); ++i) window_->showStep(i, runner_->outcomes()[i], false);
    window_->showVerdict(pass ? check::Verdict::Pass : check::Verdict::Fail, info_.stopped);
  }
  // After the window has it: a handler may close the console.
  emit ended(pass);
}

// The prompt and question of the step that waits, and the timer to its
// deadline.
void PlanRuns::refresh() {
  // After the end nothing may arm the timer again.
  if (!runner_ || runner_->done()) return;
  // The index is tested because current() can lie past the last step.
  if (window_ && runner_->current() < runner_->plan().steps.size()) {
    const check::Step& s = runner_->plan().steps[runner_->current()];
    window_->showPrompt(QString::fromStdString(runner_->prompt()),
                        runner_->asking() ? QString::fromStdString(s.text) : QString());
  }
  armTimer();
}

void PlanRuns::armTimer() {
  // Without a deadline the step waits for a call or an answer, so no timer is needed.
  const std::optional<double> due = runner_ ? runner_->deadline() : std::nullopt;
  if (!due) {
    timer_.stop();
    return;
  }
  // With 0.2504 s left the timer gets 252 ms: 250.4 rounded up to 251, plus one. A deadline
  // already past gives a negative figure, which is raised to 0 and fires at once.
  const double left = *due - actions_->now();
  // A millisecond late rather than early: the step ends at its deadline.
  timer_.start(std::max(0, int(std::ceil(left * 1000.0)) + 1));
}

void PlanRuns::placeWindow() {
  if (!window_) return;
  if (console_) {
    const QRect consoleFrame = console_->frameGeometry();
    // The new window has no frame of its own before it is shown, so the console's is used: an 810
    // by 630 frame around 800 by 600 gives 10 by 30.
    const QSize frame = consoleFrame.size() - console_->size();
    const QScreen* screen = console_->screen();
    const QRect available = screen ? screen->availableGeometry() : consoleFrame;
    const QRect at = placeBeside(consoleFrame, window_->size() + frame, available);
    // resize() sets the size without the frame, so the frame is taken off again, while move()
    // places the frame's corner.
    window_->resize(at.size() - frame);
    window_->move(at.topLeft());
  }
  window_->show();
}

// A finished run keeps its result here until the next start() replaces the runner. During the lead
// the answer is RUNNING.
std::string PlanRuns::state() const {
  if (!runner_) return "IDLE";
  if (runner_->done() || stoppedInLead_) return passed() ? "PASS" : "FAIL";
  return runner_->asking() ? "ASKING" : "RUNNING";
}

scpi::Instrument::CheckStep PlanRuns::step() const {
  if (!running() || runner_->current() >= runner_->plan().steps.size()) return {};
  const check::Step& s = runner_->plan().steps[runner_->current()];
  // Steps are counted from 1 for the client, so index 0 is reported as step 1.
  return {int(runner_->current()) + 1, check::stepKindName(s.kind), s.text};
}

std::string PlanRuns::resultJson() const {
  if (!runner_) return "{}";
  return check::runJson(runner_->plan(), runner_->outcomes(), state(), runner_->stopped() || stoppedInLead_);
}

bool PlanRuns::passed() const {
  // done() is required so that good outcomes so far do not count as a pass in the middle of a run.
  return runner_ && runner_->done() && check::overallVerdict(runner_->outcomes()) == check::Verdict::Pass;
}

}  // namespace zant
