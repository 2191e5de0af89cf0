#pragma once
// A console stand-in for the protocol tests and the fuzz check: records the
// actions it is asked for, refuses what the console refuses (the plan's
// vacant channels of a mode, a latched transmit/receive), notes as a fault
// the first action the console would never be asked for, and has an output
// the test starts and ends (or that every action which sends starts, as the
// console's does).
#include "plan/Sequences.h"
#include "plan/TonePlan.h"
#include "scpi/Instrument.h"
#include "scpi/ReplyChannel.h"

#include <string>
#include <vector>

namespace zant::test {

class FakeInstrument : public scpi::Instrument {
 public:
  int modeCount() const override { return kModeCount; }
  int channelCount() const override { return kChannelCount; }
  int serviceCount() const override { return int(ServiceTones.size()) - 1; }
  int mode() const override { return mode_; }
  void selectMode(int m) override {
    expect(m >= 0 && m < kModeCount, "mode out of range");
    note("MODE " + std::to_string(m));
    if (duringAction) duringAction();
    mode_ = m;
  }
  bool channelVacant(int n) const override { return n < 1 || n > kChannelCount || zant::channelVacant(mode_, n); }
  scpi::Unheard sendChannel(int n) override {
    expect(!channelVacant(n), "vacant or unknown channel sent");
    return send("CHAN " + std::to_string(n));
  }
  scpi::Unheard sendService(int t) override {
    expect(t >= 1 && t <= serviceCount(), "service tag out of range");
    return send("SERV " + std::to_string(t));
  }
  scpi::Unheard sendClear() override { return send("CLEAR"); }
  bool transmitEnabled() const override { return !latched_; }
  scpi::Unheard transmit() override {
    expect(!latched_, "transmit while latched");
    latched_ = true;
    return send("TRANSMIT");
  }
  bool receiveEnabled() const override { return latched_; }
  scpi::Unheard receive() override {
    expect(latched_, "receive while released");
    latched_ = false;
    return send("RECEIVE");
  }
  bool talking() const override { return talking_; }
  scpi::Unheard setTalk(bool on) override {
    expect(on != talking_, "press-to-talk set to what it is");
    talking_ = on;
    return send(on ? "TALK DOWN" : "TALK UP");
  }
  bool pilotRunning() const override { return talking_ || (latched_ && mode_ == 0); }
  std::string statusText() const override { return status; }
  std::string frequencyText() const override { return frequency; }
  std::int64_t measuredFrequency() const override { return measured; }
  // The console cuts whatever plays.
  void reset() override {
    note("RESET");
    mode_ = 0;
    latched_ = talking_ = false;
    if (!idle_) endOutput();
  }
  bool outputIdle() const override { return idle_; }
  std::uint64_t idleCount() const override { return idles_; }
  void watchIdle(std::function<void()> notice) override { notice_ = std::move(notice); }
  void remoteClients(bool any) override { clientsSaid.push_back(any); }
  std::vector<bool> clientsSaid;  // every remoteClients, in order

  // A sequence starts playing / has played out (the notice comes).
  void startOutput() { idle_ = false; }
  void endOutput() {
    if (!idle_) ++idles_;
    idle_ = true;
    if (notice_) notice_();
  }
  bool watched() const { return bool(notice_); }

  // The first action the console would not be asked for, or "".
  const std::string& fault() const { return fault_; }
  void expect(bool ok, const char* fault) {
    if (!ok && fault_.empty()) fault_ = fault;
  }

  std::vector<std::string> actions;  // while keepActions
  bool keepActions = true;
  std::string status = "Mode ZANT";
  std::string frequency = "01071";
  std::int64_t measured = 1071;
  // Runs inside every action, as pending events run inside a click.
  std::function<void()> duringAction;
  // While set, every action that sends is not heard, for this reason.
  scpi::Unheard unheard;
  // As the console: every action that sends starts the output, cutting a
  // Plan runs: names the runs take, answers and stops, as actions.
  std::optional<CheckRefusal> startCheck(const std::string& name) override {
    note("CHECK RUN " + name);
    if (name == "running") return CheckRefusal{CheckRefusal::Why::Running, "a plan runs already"};
    if (name == "../x.toml") return CheckRefusal{CheckRefusal::Why::BadName, "../x.toml: not a plain name"};
    if (name == "bad.toml") return CheckRefusal{CheckRefusal::Why::BadPlan, "bad.toml:3:8: channel 27"};
    checkState_ = "ASKING";
    return std::nullopt;
  }
  std::string checkState() const override { return checkState_; }
  CheckStep checkStep() const override { return {2, "ask", "Lit \"up\"?"}; }
  bool answerCheck(bool yes) override {
    note(yes ? "CHECK YES" : "CHECK NO");
    return checkState_ == "ASKING";
  }
  void stopCheck() override { note("CHECK STOP"); }
  std::string checkResult() const override { return "{\"verdict\":\"fail\"}"; }
  std::string checkState_ = "IDLE";

  // sequence that plays (the output is idle for a moment), and every
  // second one is not heard. Off, the test starts and ends the output.
  bool sendsLikeTheConsole = false;

 private:
  void note(std::string what) {
    if (keepActions) actions.push_back(std::move(what));
  }
  scpi::Unheard send(std::string what) {
    note(std::move(what));
    if (duringAction) duringAction();
    if (!sendsLikeTheConsole) return unheard;
    if (!idle_) ++idles_;
    idle_ = false;
    if (++sequences_ % 2 == 0) return "a \"refused\" block;\r";
    return std::nullopt;
  }

  int mode_ = 0;
  bool latched_ = false;
  bool talking_ = false;
  bool idle_ = true;
  std::uint64_t idles_ = 0;
  std::uint64_t sequences_ = 0;
  std::function<void()> notice_;
  std::string fault_;
};

// Replies kept as lines.
class FakeReplies : public scpi::ReplyChannel {
 public:
  void send(std::string_view line) override { lines.emplace_back(line); }
  bool repliesWaiting() const override { return waiting; }
  std::vector<std::string> lines;
  bool waiting = false;
};

}  // namespace zant::test
