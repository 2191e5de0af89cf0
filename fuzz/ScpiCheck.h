#pragma once
// Drives one client's protocol session with operations decoded from
// arbitrary bytes (input in pieces of any size, the output starting and
// ending, the input ending) against the tests' console stand-in, its
// actions sending as the console's do, which checks every action it is
// asked for is one the console would take; and checks what the session
// gives back: one line per reply, no line feed inside one, every byte
// taken unless the session holds, an error queue within its length, a
// hold that ends once the output has.
// Shared by the fuzz target and the replay test.
#include "fuzz/ByteReader.h"
#include "scpi/Limits.h"
#include "scpi/RecordQueue.h"
#include "scpi/ReplyChannel.h"
#include "scpi/Session.h"
#include "scpi/StatusModel.h"
#include "tests/scpi/FakeInstrument.h"

#include <cstdint>
#include <span>
#include <string>

namespace zant::fuzz {

class ScpiReplies : public scpi::ReplyChannel {
 public:
  explicit ScpiReplies(test::FakeInstrument& console) : console_(console) {}
  void send(std::string_view line) override {
    console_.expect(line.find('\n') == std::string_view::npos, "line feed inside a reply");
    ++lines;
  }
  bool repliesWaiting() const override { return lines % 2 == 1; }
  long lines = 0;

 private:
  test::FakeInstrument& console_;
};

// Operations, one byte each and what follows: 0-4 a piece of input (its
// length, then its bytes); 5 a run of one byte (512 times the next byte,
// then the byte), so that overlong messages come too; 6 the output
// starts; 7 the output ends, a record comes, and the session is told; 8
// the input ends.
inline std::string checkScpi(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  test::FakeInstrument console;
  console.sendsLikeTheConsole = true;
  console.keepActions = false;
  console.status = "a\"b;\r";
  console.frequency = "00000";
  console.measured = -1;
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
