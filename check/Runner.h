#pragma once
// Runner: one run of a plan, its steps in order, on one thread (the
// console's user-interface thread; plain C++, no clock or console of its
// own). A send step acts through the console and passes when the action
// was done and its sound has been played out (so that the next step, a
// question or another call, never cuts it short); an ask step waits for the technician's yes (pass) or
// no; a prompt passes at once and its text stays shown while the next step
// runs; an expect step takes the first record that arrives within its
// window, counted from the step's start, and judges it against the plan's
// call and the step's limits; a wait step waits. Stop fails the step that
// runs ("stopped") and leaves the rest not run.
//
// The console's actions may run pending events before they return, and in
// them any call of this class (a record, an answer, a stop): those are
// taken in turn, and the run goes on where it was once the action returns.
#include "check/Outcome.h"
#include "check/Plan.h"
#include "decode/Record.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zant::check {

// What a run acts on and reads its time from.
class RunConsole {
 public:
  virtual ~RunConsole() = default;
  // Does the action as the console's own control does; nullopt when it was
  // done and its sound heard, else why not ("ПРД is off in this mode").
  virtual std::optional<std::string> perform(const SendAction& action) = 0;
  // Whether the sound of the actions is still being played.
  virtual bool playing() const { return false; }
  // Steady seconds, for the steps' windows; the wall clock, for the report.
  virtual double now() const = 0;
  virtual decode::WallMicros wallNow() const = 0;
  // Where the run's recording is now, seconds from its start; nullopt when
  // none runs.
  virtual std::optional<double> recordingSeconds() const { return std::nullopt; }
};

// Why a record fails an expect step, in words; empty when it passes. Every
// limit that is broken is said, "; " between them.
std::string expectationFault(const Step& step, const decode::Record& record);

class Runner {
 public:
  Runner(Plan plan, RunConsole& console);

  // Selects the plan's mode and runs the steps up to the first that waits.
  void start();
  // The technician's answer to the question that is asked; ignored when
  // none is.
  void answer(bool yes);
  // A record that arrived at the input now.
  void offer(const decode::Record& record);
  // Ends a wait or an expect step whose time is up, or a send step whose
  // sound has been played; call it at deadline() (or later: the step ends
  // by its own deadline, not by the call's).
  void tick();
  void stop();

  // When tick() is to be called next (steady seconds): the running step's
  // deadline, or for a send step whose sound plays, a short while on.
  std::optional<double> deadline() const;
  // How often a send step looks whether its sound has been played.
  static constexpr double kPlayedLookS = 0.02;
  bool started() const { return started_; }
  bool done() const { return done_; }
  bool asking() const;
  // The step that runs now; the step count once done.
  std::size_t current() const { return current_; }
  // The prompt shown now, or "".
  const std::string& prompt() const { return prompt_; }
  const Plan& plan() const { return plan_; }
  const std::vector<StepOutcome>& outcomes() const { return outcomes_; }
  bool stopped() const { return stopped_; }
  std::optional<decode::WallMicros> startedAt() const { return startedAt_; }
  std::optional<decode::WallMicros> endedAt() const { return endedAt_; }

  // Called as steps start and end and when the run is over (once).
  std::function<void(std::size_t)> onStepStarted, onStepEnded;
  std::function<void()> onEnded;

 private:
  void runOn();
  void begin();
  void end(Verdict verdict, std::string reason);
  void finish();

  Plan plan_;
  RunConsole& console_;
  std::vector<StepOutcome> outcomes_;
  std::size_t current_ = 0;
  bool started_ = false, done_ = false, stopped_ = false;
  bool waiting_ = false;  // the current step waits for an answer, a record or its time
  bool running_ = false;  // runOn() is on the stack
  double stepStart_ = 0.0;
  std::string prompt_;
  std::optional<decode::WallMicros> startedAt_, endedAt_;
};

}  // namespace zant::check
