#pragma once
// Session: one client's side of the protocol. Bytes in: split into program
// messages at line feeds (a carriage return before one is part of the
// terminator), each message into units at ';', each unit executed in order
// on the instrument with its errors in the shared status model; replies out
// through the client's reply channel, one line per query.
//
// *WAI and *OPC? put the session on hold until every tone sequence started
// before them is over; a held session takes no more bytes, so the rest of
// the client's input waits (in its socket) without holding anything else.
//
// Used on the user-interface thread only. Executing a unit may run pending
// events (a channel call is a click), and with them other sessions; a
// session is never re-entered: a call made while it is executing returns
// at once and does nothing.
#include "scpi/ProgramUnit.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zant::scpi {

class Instrument;
class RecordSource;
class ReplyChannel;
class StatusModel;
struct CommandSpec;

class Session {
 public:
  Session(Instrument& instrument, StatusModel& status, RecordSource& records, ReplyChannel& replies);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Takes bytes of the input and executes every message they complete.
  // Returns how many bytes it took: all of them, unless a message put the
  // session on hold, or it was halted, or it is executing already; the
  // bytes after that message's terminator are to be given again later.
  std::size_t receive(std::string_view bytes);
  // The client sends no more: a message without its terminator counts as
  // ended.
  void endOfInput();
  // The output may have become idle: a held session goes on if what it
  // waits for is over.
  void resume();
  // Stops for good: nothing more is executed or replied (the client is
  // being closed).
  void halt() { halted_ = true; }

  bool held() const { return waitingSince_.has_value(); }
  bool executing() const { return executing_; }
  // The input has ended and all of it has been executed.
  bool finished() const { return inputEnded_ && !inMessage_ && !held(); }

 private:
  void beginMessage();
  void runMessage();
  void execute(std::string_view text);
  void perform(const CommandSpec& spec, const ProgramUnit& unit);
  // Holds the session until the output is idle; replies "1" then if asked.
  void holdForOutput(bool replyWhenDone);
  bool integerParameter(const CommandSpec& spec, const Parameter& p, int& value);
  bool booleanParameter(const Parameter& p, bool& value);
  void reply(std::string_view line);

  Instrument& instrument_;
  StatusModel& status_;
  RecordSource& records_;
  ReplyChannel& replies_;

  // The message being received, its terminator not yet seen; while an
  // overlong one is being dropped, nothing.
  std::string incoming_;
  bool dropping_ = false;
  // The message being executed and where its next unit starts.
  std::string message_;
  std::size_t next_ = 0;
  bool inMessage_ = false;
  // The compound header path set by the last unit (views into message_).
  std::array<std::string_view, ProgramUnit::kMaxDepth> path_{};
  int pathDepth_ = 0;
  // While held: the output's idle count at the hold, and whether *OPC?
  // (reply "1") or *WAI (no reply) holds it.
  std::optional<std::uint64_t> waitingSince_;
  bool replyWhenDone_ = false;
  bool executing_ = false;
  bool halted_ = false;
  bool inputEnded_ = false;
};

}  // namespace zant::scpi
