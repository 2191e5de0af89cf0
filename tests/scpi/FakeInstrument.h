#pragma once
// A console stand-in for the protocol tests: records the actions it is
// asked for, refuses what the console refuses (vacant channels of a mode,
// a latched transmit/receive), and has an output the test starts and ends.
#include "scpi/Instrument.h"
#include "scpi/ReplyChannel.h"

#include <string>
#include <vector>

namespace zant::test {

class FakeInstrument : public scpi::Instrument {
 public:
  int modeCount() const override { return 3; }
  int channelCount() const override { return 30; }
  int serviceCount() const override { return 4; }
  int mode() const override { return mode_; }
  void selectMode(int m) override {
    actions.push_back("MODE " + std::to_string(m));
    if (duringAction) duringAction();
    mode_ = m;
  }
  bool channelVacant(int n) const override { return mode_ == 0 ? (n == 27 || n == 28) : (n == 29 || n == 30); }
  scpi::Unheard sendChannel(int n) override { return act("CHAN " + std::to_string(n)); }
  scpi::Unheard sendService(int t) override { return act("SERV " + std::to_string(t)); }
  scpi::Unheard sendClear() override { return act("CLEAR"); }
  bool transmitEnabled() const override { return !latched_; }
  scpi::Unheard transmit() override {
    latched_ = true;
    return act("TRANSMIT");
  }
  bool receiveEnabled() const override { return latched_; }
  scpi::Unheard receive() override {
    latched_ = false;
    return act("RECEIVE");
  }
  bool talking() const override { return talking_; }
  scpi::Unheard setTalk(bool on) override {
    talking_ = on;
    return act(on ? "TALK DOWN" : "TALK UP");
  }
  bool pilotRunning() const override { return talking_ || (latched_ && mode_ == 0); }
  std::string statusText() const override { return status; }
  std::string frequencyText() const override { return "01071"; }
  std::int64_t measuredFrequency() const override { return 1071; }
  void reset() override {
    act("RESET");
    mode_ = 0;
    latched_ = talking_ = false;
  }
  bool outputIdle() const override { return idle_; }
  std::uint64_t idleCount() const override { return idles_; }
  void watchIdle(std::function<void()> notice) override { notice_ = std::move(notice); }
  void remoteClients(bool any) override { clientsSaid.push_back(any); }
  std::vector<bool> clientsSaid;  // every remoteClients, in order

  // A sequence starts playing / has played out (the notice comes).
  void startOutput() { idle_ = false; }
  void endOutput() {
    idle_ = true;
    ++idles_;
    if (notice_) notice_();
  }
  bool watched() const { return bool(notice_); }

  std::vector<std::string> actions;
  std::string status = "Mode ZANT";
  // Runs inside every action, as pending events run inside a click.
  std::function<void()> duringAction;
  // While set, every action that sends is not heard, for this reason.
  scpi::Unheard unheard;

 private:
  scpi::Unheard act(std::string what) {
    actions.push_back(std::move(what));
    if (duringAction) duringAction();
    return unheard;
  }
  int mode_ = 0;
  bool latched_ = false;
  bool talking_ = false;
  bool idle_ = true;
  std::uint64_t idles_ = 0;
  std::function<void()> notice_;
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
