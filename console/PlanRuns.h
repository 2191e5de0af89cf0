#pragma once
// PlanRuns: plans run on the console, one at a time, from start-up (--run)
// or started by a remote client (CHECk:RUN). A run acts through the
// console's instrument (the window's own buttons), takes the recognised
// calls that CallRecords hands it, shows itself in a CheckWindow beside the
// console, and with a report sink records the input into the report's
// file and hands it each step and the end. Everything here runs on the
// user-interface thread; a step's time is kept by a single-shot timer set
// to the step's deadline.
#include "check/Outcome.h"
#include "check/Plan.h"
#include "check/ReportSink.h"
#include "check/Runner.h"
#include "decode/Record.h"
#include "scpi/Instrument.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace zant {

class CheckWindow;
class Recording;
class TForm1;

class PlanRuns : public QObject {
  Q_OBJECT
 public:
  // `planDir`: where remote clients name plan files; empty, built-in plans
  // only. The form and the recording outlive this object.
  PlanRuns(TForm1& form, Recording* recording, QString planDir, std::string operatorName, std::string radio);
  ~PlanRuns() override;

  // What a run was, before it starts: the plan, who, which radio, the
  // console's version and its sound devices.
  static check::RunInfo runInfo(const check::Plan& plan, const std::string& operatorName, const std::string& radio);
  // The instrument runs act through; the SCPI server shares it.
  scpi::Instrument& instrument() { return *instrument_; }

  // Starts the plan at once (a run that has ended is replaced; one that
  // runs is not: false). With a report sink, opened for this plan already,
  // the input is recorded into its file and it gets every step.
  bool start(check::Plan plan, std::unique_ptr<check::ReportSink> report = nullptr);
  // A built-in plan's name or a plain file name of the plan folder.
  std::optional<scpi::Instrument::CheckRefusal> startNamed(const std::string& name);
  // The window placed beside the console's (when a run has one).
  void setConsole(const QWidget* console) { console_ = console; }

  // A recognised call, as it arrives.
  void offer(const decode::Record& record);
  // The technician's answer to the question asked; false when none is.
  bool answer(bool yes);
  // Ends the run that runs: its step fails as stopped, the rest do not run.
  void stop();

  // IDLE, RUNNING, ASKING, PASS, FAIL (as CHECk:STATe? says it).
  std::string state() const;
  scpi::Instrument::CheckStep step() const;
  std::string resultJson() const;
  bool running() const { return lead_.isActive() || (runner_ && runner_->started() && !runner_->done()); }
  // Whether the last run has ended and every step of it passed.
  bool passed() const;
  CheckWindow* window() const { return window_.get(); }

 signals:
  // The run has ended (every step done, stopped, or its window closed).
  void ended(bool passed);

 private:
  class Console;

  void stepStarted(std::size_t index);
  void stepEnded(std::size_t index);
  void runEnded();
  void leadTick();
  void refresh();
  void armTimer();
  void placeWindow();

  TForm1& form_;
  Recording* recording_;
  QString planDir_;
  std::string operatorName_, radio_;
  std::unique_ptr<scpi::Instrument> instrument_;
  std::unique_ptr<Console> actions_;
  const QWidget* console_ = nullptr;
  std::unique_ptr<check::Runner> runner_;
  std::unique_ptr<check::ReportSink> report_;
  check::RunInfo info_;
  bool recordingOurs_ = false;  // the run started the recording, and stops it
  std::unique_ptr<CheckWindow> window_;
  QTimer timer_;
  // A recorded run's first step waits for this much of its recording:
  // a reader of the file (zant-decode, the report's pictures) needs sound
  // before a call's first tone, and the file starts with the next block
  // the capture hands on.
  static constexpr double kLeadSeconds = 0.5;
  QTimer lead_;  // looks every 20 ms whether the lead is recorded
  std::chrono::steady_clock::time_point leadSince_;
  bool stoppedInLead_ = false;
};

}  // namespace zant
