#pragma once
// Instrument: what the remote commands act on, the console seen from the
// server. Every call is made on the user-interface thread. The actions
// behave as the window's controls do (a channel call is a click on its
// button), so they may run pending events, and with them other clients'
// commands, before they return.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zant::scpi {

// What became of an action's sound: nothing when it was played (or had
// none, or was cut off by a newer action as a click's is), otherwise why it
// was not heard (the sound server refused it, there is no tone output).
using Unheard = std::optional<std::string>;

class Instrument {
 public:
  virtual ~Instrument() = default;

  // How many modes (0..n-1), channels (1..n) and service tags (1..n).
  virtual int modeCount() const = 0;
  virtual int channelCount() const = 0;
  virtual int serviceCount() const = 0;

  virtual int mode() const = 0;
  virtual void selectMode(int mode) = 0;  // the mode's button
  // Whether channel n (1..30) has no call in the current mode (its button
  // takes no clicks).
  virtual bool channelVacant(int channel) const = 0;
  [[nodiscard]] virtual Unheard sendChannel(int channel) = 0;
  [[nodiscard]] virtual Unheard sendService(int tag) = 0;  // 1..4
  [[nodiscard]] virtual Unheard sendClear() = 0;
  virtual bool transmitEnabled() const = 0;
  [[nodiscard]] virtual Unheard transmit() = 0;
  virtual bool receiveEnabled() const = 0;
  [[nodiscard]] virtual Unheard receive() = 0;
  virtual bool talking() const = 0;  // press-to-talk held down
  [[nodiscard]] virtual Unheard setTalk(bool pressed) = 0;
  virtual bool pilotRunning() const = 0;
  // The texts of the status and frequency displays (UTF-8), and the
  // newest frequency readout in hertz.
  virtual std::string statusText() const = 0;
  virtual std::string frequencyText() const = 0;
  virtual std::int64_t measuredFrequency() const = 0;
  // Back to the state after start-up: mode 0, the transmit latch and the
  // pilot path off, whatever plays or is being queued cut.
  virtual void reset() = 0;

  // Whether no tone sequence is being queued or played (its last sample
  // has left the sound server).
  virtual bool outputIdle() const = 0;
  // How often the output has become idle so far: when it differs from an
  // earlier look, every sequence started before that look is over.
  virtual std::uint64_t idleCount() const = 0;
  // Installs the function called each time the output becomes idle, or
  // removes it (nullptr). It may run on any thread, with locks of the sound
  // layer held: it must only post a message to the user-interface thread.
  virtual void watchIdle(std::function<void()> notice) = 0;
  // Recording the input into a file of the console's recording folder.
  // What keeps a recording from starting: one runs already, the name is no
  // plain file name of a format the console writes, the file exists, the
  // system refused (the detail says why).
  struct RecordingRefusal {
    enum class Why { Running, BadName, Exists, Failed } why = Why::Failed;
    std::string detail;
  };
  [[nodiscard]] virtual std::optional<RecordingRefusal> startRecording(const std::string& name) {
    (void)name;
    return RecordingRefusal{RecordingRefusal::Why::Failed, "no recording here"};
  }
  virtual void stopRecording() {}
  virtual bool recording() const { return false; }
  // The running recording's file name, and the seconds of sound handed to
  // it so far.
  virtual std::string recordingFile() const { return {}; }
  virtual double recordedSeconds() const { return 0.0; }
  // Runs of a plan (one at a time), started by a built-in plan's name or
  // a plain file name of the console's plan folder. What keeps one from
  // starting: one runs already, no plan of that name may be run from here,
  // the plan does not load (the detail gives the file, line and column).
  struct CheckRefusal {
    enum class Why { Running, BadName, BadPlan, Failed } why = Why::Failed;
    std::string detail;
  };
  [[nodiscard]] virtual std::optional<CheckRefusal> startCheck(const std::string& name) {
    (void)name;
    return CheckRefusal{CheckRefusal::Why::Failed, "no plan runs here"};
  }
  // IDLE before any run, RUNNING, ASKING (a question waits for its
  // answer), then PASS or FAIL.
  virtual std::string checkState() const { return "IDLE"; }
  // The step that runs: its number from 1, its kind and its text as the
  // plan writes it; 0 and empty texts when none runs.
  struct CheckStep {
    int number = 0;
    std::string kind, text;
  };
  virtual CheckStep checkStep() const { return {}; }
  // The answer to the question asked; false when none is asked.
  virtual bool answerCheck(bool yes) {
    (void)yes;
    return false;
  }
  virtual void stopCheck() {}
  // The last run's steps and verdicts as one JSON object; "{}" before any.
  virtual std::string checkResult() const { return "{}"; }
  // Installs the function called when a running recording stops because
  // its file could not be written (a full disk, a lost file system), with
  // a line naming the file and the reason; nullptr removes it. Called on
  // the user-interface thread.
  virtual void watchRecordingFailures(std::function<void(const std::string& detail)> notice) { (void)notice; }
  // Whether any client is connected now, said each time that changes: a
  // script driving the instrument expects its commands to sound as
  // promptly as a click.
  virtual void remoteClients(bool any) { (void)any; }
};

}  // namespace zant::scpi
