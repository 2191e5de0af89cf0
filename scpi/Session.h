#pragma once
// Session: one client's side of the protocol. Bytes in: split into program
// messages at line feeds (a carriage return before one is part of the
// terminator), each message into units at ';', each unit executed in order
// on the instrument with its errors in the shared status model; replies out
// through the client's reply channel, one line per query.
//
// *WAI and *OPC? put the session on hold until every tone sequence started
// before them is over, DECode:NEXT? with a time until a record comes or the
// time is up; a held session takes no more bytes, so the rest of the
// client's input waits (in its socket) without holding anything else.
//
// A turn's time limit ends the work before the next unit once it has
// passed, also in the middle of a message: the session is paused there,
// and goes on with resume() at a later turn.
//
// Used on the user-interface thread only. Executing a unit may run pending
// events (a channel call is a click), and with them other sessions; a
// session is never re-entered: a call made while it is executing returns
// at once and does nothing.
#include "scpi/Instrument.h"
#include "scpi/ProgramUnit.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zant::scpi {

class RecordSource;
class ReplyChannel;
class StatusModel;
struct CommandSpec;

class Session {
 public:
  using Clock = std::chrono::steady_clock;
  // When a turn's work ends; Clock::time_point::max(): when it is done.
  using Deadline = Clock::time_point;
  static constexpr Deadline kNoLimit = Deadline::max();

  Session(Instrument& instrument, StatusModel& status, RecordSource& records, ReplyChannel& replies);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Takes bytes of the input and executes every message they complete, a
  // paused message first. Returns how many bytes it took: all of them,
  // unless a message put the session on hold or paused it, or it was
  // halted, or it is executing already; the bytes after that message's
  // terminator are to be given again later.
  std::size_t receive(std::string_view bytes, Deadline until = kNoLimit);
  // The client sends no more: a message without its terminator counts as
  // ended. Does nothing while the session holds, is paused or executing.
  void endOfInput(Deadline until = kNoLimit);
  // A hold ends if what it waits for is over (the output became idle, a
  // record came, its time is up); a paused message goes on.
  void resume(Deadline until = kNoLimit);
  // Stops for good: nothing more is executed or replied (the client is
  // being closed).
  void halt() { halted_ = true; }

  bool held() const { return waitingSince_.has_value() || recordWaitEnd_.has_value(); }
  // Stopped in the middle of a message by the turn's time limit.
  bool paused() const { return inMessage_ && !held() && !executing_ && !halted_; }
  // When a hold ends by itself if nothing else ends it first.
  std::optional<Deadline> holdEnds() const { return recordWaitEnd_; }
  bool executing() const { return executing_; }
  // The input has ended and all of it has been executed.
  bool finished() const { return inputEnded_ && !inMessage_ && !held(); }

 private:
  // A command's function replies and holds through its Call.
  friend class Call;

  void beginMessage(Deadline until);
  void runMessage(Deadline until);
  void execute(std::string_view text);
  void perform(const CommandSpec& spec, const ProgramUnit& unit);
  // Holds the session until the output is idle; replies "1" then if asked.
  void holdForOutput(bool replyWhenDone);
  // The oldest record not read, or an empty line; with a time, waits for
  // one that long at most.
  void nextRecord(std::optional<double> waitSeconds);
  bool holdOver() const;
  bool integerParameter(const CommandSpec& spec, const Parameter& p, int& value);
  bool booleanParameter(const Parameter& p, bool& value);
  bool answerParameter(const Parameter& p, bool& value);
  bool secondsParameter(const Parameter& p, double& value);
  bool textParameter(const Parameter& p, std::string& value);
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
  // While held by *OPC? or *WAI: the output's idle count at the hold, and
  // whether *OPC? (reply "1") or *WAI (no reply) holds it.
  std::optional<std::uint64_t> waitingSince_;
  bool replyWhenDone_ = false;
  // While held by DECode:NEXT? with a time: when the time is up.
  std::optional<Deadline> recordWaitEnd_;
  bool executing_ = false;
  bool halted_ = false;
  bool inputEnded_ = false;
};

}  // namespace zant::scpi
