#pragma once
// Drives one client's protocol session with operations decoded from
// arbitrary bytes (input in pieces of any size, the output starting and
// ending, the input ending) against a console stand-in that checks every
// action it is asked for is one the console would take, and checks what
// the session gives back: one line per reply, no line feed inside one,
// every byte taken unless the session holds, an error queue within its
// length, a hold that ends once the output has.
// Shared by the fuzz target and the replay test.
#include "fuzz/ByteReader.h"
#include "scpi/Instrument.h"
#include "scpi/Limits.h"
#include "scpi/RecordQueue.h"
#include "scpi/ReplyChannel.h"
#include "scpi/Session.h"
#include "scpi/StatusModel.h"

#include <cstdint>
#include <span>
#include <string>

namespace zant::fuzz {

// Faults are kept as the first text; the check reports it.
class ScpiConsole : public scpi::Instrument {
 public:
  int modeCount() const override { return 3; }
  int channelCount() const override { return 30; }
  int serviceCount() const override { return 4; }
  int mode() const override { return mode_; }
  void selectMode(int m) override {
    expect(m >= 0 && m < 3, "mode out of range");
    mode_ = m;
  }
  bool channelVacant(int n) const override {
    return n < 1 || n > 30 || (mode_ == 0 ? (n == 27 || n == 28) : (n == 29 || n == 30));
  }
  scpi::Unheard sendChannel(int n) override {
    expect(!channelVacant(n), "vacant or unknown channel sent");
    return startSequence();
  }
  scpi::Unheard sendService(int t) override {
    expect(t >= 1 && t <= 4, "service tag out of range");
    return startSequence();
  }
  scpi::Unheard sendClear() override { return startSequence(); }
  bool transmitEnabled() const override { return !latched_; }
  scpi::Unheard transmit() override {
    expect(!latched_, "transmit while latched");
    latched_ = true;
    return std::nullopt;
  }
  bool receiveEnabled() const override { return latched_; }
  scpi::Unheard receive() override {
    expect(latched_, "receive while released");
    latched_ = false;
    return std::nullopt;
  }
  bool talking() const override { return talking_; }
  scpi::Unheard setTalk(bool on) override {
    expect(on != talking_, "press-to-talk set to what it is");
    talking_ = on;
    return std::nullopt;
  }
  bool pilotRunning() const override { return talking_; }
  std::string statusText() const override { return "a\"b;\r"; }
  std::string frequencyText() const override { return "00000"; }
  std::int64_t measuredFrequency() const override { return -1; }
  void reset() override {
    mode_ = 0;
    latched_ = talking_ = false;
    endOutput();
  }
  bool outputIdle() const override { return output_; }
  std::uint64_t idleCount() const override { return idles_; }
  void watchIdle(std::function<void()>) override {}

  // A new sequence cuts the one playing: the output is idle for a moment.
  // Every other one is not heard, so that the errors it queues are checked
  // too.
  scpi::Unheard startSequence() {
    if (!output_) ++idles_;
    output_ = false;
    if (++sequences_ % 2 == 0) return "a \"refused\" block;\r";
    return std::nullopt;
  }
  void startOutput() { output_ = false; }
  void endOutput() {
    if (!output_) ++idles_;
    output_ = true;
  }
  void expect(bool ok, const char* fault) {
    if (!ok && fault_.empty()) fault_ = fault;
  }
  const std::string& fault() const { return fault_; }

 private:
  int mode_ = 0;
  bool latched_ = false, talking_ = false, output_ = true;
  std::uint64_t idles_ = 0;
  std::uint64_t sequences_ = 0;
  std::string fault_;
};

class ScpiReplies : public scpi::ReplyChannel {
 public:
  explicit ScpiReplies(ScpiConsole& console) : console_(console) {}
  void send(std::string_view line) override {
    console_.expect(line.find('\n') == std::string_view::npos, "line feed inside a reply");
    ++lines;
  }
  bool repliesWaiting() const override { return lines % 2 == 1; }
  long lines = 0;

 private:
  ScpiConsole& console_;
};

// Operations, one byte each and what follows: 0-4 a piece of input (its
// length, then its bytes); 5 a run of one byte (512 times the next byte,
// then the byte), so that overlong messages come too; 6 the output
// starts; 7 the output ends, a record comes, and the session is told; 8
// the input ends.
inline std::string checkScpi(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  ScpiConsole console;
  scpi::StatusModel status;
  scpi::RecordQueue records;
  records.push("{\"kind\":\"channel\"}");
  ScpiReplies replies(console);
  scpi::Session session(console, status, records, replies);
  std::string run;
  auto feed = [&](std::string_view piece) {
    const bool mayStop = session.held() || session.finished();
    const std::size_t used = session.receive(piece);
    if (used > piece.size()) console.expect(false, "took more than it was given");
    if (used < piece.size() && !mayStop && !session.held()) console.expect(false, "left input without holding");
  };
  while (!in.empty() && console.fault().empty()) {
    const std::uint8_t op = in.byte() % 9;
    if (op <= 4) {
      const auto piece = in.take(in.byte());
      feed(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
    } else if (op == 5) {
      const std::size_t n = std::size_t(in.byte()) * 512;
      run.assign(n, char(in.byte()));
      feed(run);
    } else if (op == 6) {
      console.startOutput();
    } else if (op == 7) {
      console.endOutput();
      records.push("{\"kind\":\"pilot\"}");
      status.checkOperationComplete(console);
      session.resume();
      // Held again only by a hold after a sequence the rest started, or by
      // a wait for a record after the rest read this one.
      console.expect(!session.held() || session.holdEnds() || !console.outputIdle(),
                     "still held after the output ended");
    } else {
      session.endOfInput();
    }
    console.expect(status.errorCount() <= scpi::kErrorQueueLength, "error queue beyond its length");
  }
  return console.fault();
}

}  // namespace zant::fuzz
