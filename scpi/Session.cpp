#include "scpi/Session.h"

#include "scpi/Call.h"
#include "scpi/CommandTable.h"
#include "scpi/FlagScope.h"
#include "scpi/Instrument.h"
#include "scpi/Limits.h"
#include "scpi/RecordSource.h"
#include "scpi/ReplyChannel.h"
#include "scpi/StatusModel.h"

#include <cmath>
#include <span>
#include <string>

namespace zant::scpi {

namespace {

bool timeUp(Session::Deadline until) { return until != Session::kNoLimit && Session::Clock::now() >= until; }

}  // namespace

Session::Session(Instrument& instrument, StatusModel& status, RecordSource& records, ReplyChannel& replies)
    : instrument_(instrument), status_(status), records_(records), replies_(replies) {}

std::size_t Session::receive(std::string_view bytes, Deadline until) {
  if (executing_ || halted_ || held() || inputEnded_) return 0;
  // A message paused at the end of the last turn goes on before any other.
  if (inMessage_) {
    runMessage(until);
    if (inMessage_ || halted_ || held() || timeUp(until)) return 0;
  }
  std::size_t used = 0;
  while (used < bytes.size()) {
    const std::size_t lf = bytes.find('\n', used);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf;
    const std::string_view piece = bytes.substr(used, end - used);
    if (!dropping_) {
      // One byte beyond the limit may still be the carriage return of a
      // CR LF terminator; it is looked at when the line feed comes.
      if (incoming_.size() + piece.size() > kMaxMessageBytes + 1) {
        status_.report(Error::InputBufferOverrun);
        incoming_.clear();
        dropping_ = true;
      } else {
        incoming_.append(piece);
      }
    }
    if (lf == std::string_view::npos) return bytes.size();
    used = lf + 1;
    if (dropping_) {
      dropping_ = false;
      continue;
    }
    beginMessage(until);
    if (halted_ || held() || inMessage_ || timeUp(until)) break;
  }
  return used;
}

void Session::endOfInput(Deadline until) {
  if (executing_ || halted_ || held() || inMessage_ || inputEnded_) return;
  inputEnded_ = true;
  if (dropping_) {
    dropping_ = false;
    return;
  }
  if (!incoming_.empty()) beginMessage(until);
}

void Session::beginMessage(Deadline until) {
  if (!incoming_.empty() && incoming_.back() == '\r') incoming_.pop_back();
  if (incoming_.size() > kMaxMessageBytes) {
    status_.report(Error::InputBufferOverrun);
    incoming_.clear();
    return;
  }
  message_.swap(incoming_);
  incoming_.clear();
  next_ = 0;
  inMessage_ = true;
  pathDepth_ = 0;
  runMessage(until);
}

// At least one unit a call, so that a message always gets on.
void Session::runMessage(Deadline until) {
  FlagScope scope(executing_);
  bool first = true;
  while (inMessage_ && !halted_ && !held()) {
    if (!first && timeUp(until)) return;
    first = false;
    const std::size_t end = unitEnd(message_, next_);
    const std::string_view text = std::string_view(message_).substr(next_, end - next_);
    // The message stays as it is until the next begins: the last unit
    // may still be executing when this says the message is done.
    if (end >= message_.size()) inMessage_ = false;
    next_ = end + 1;
    execute(text);
  }
}

bool Session::holdOver() const {
  if (waitingSince_) return operationsDone(instrument_, *waitingSince_);
  if (recordWaitEnd_) return records_.count() > 0 || Clock::now() >= *recordWaitEnd_;
  return true;
}

void Session::resume(Deadline until) {
  if (executing_ || halted_) return;
  if (held()) {
    if (!holdOver()) return;
    if (waitingSince_) {
      waitingSince_.reset();
      if (replyWhenDone_) reply("1");
    } else {
      recordWaitEnd_.reset();
      reply(records_.next().value_or(std::string()));
    }
  }
  if (inMessage_) runMessage(until);
}

void Session::holdForOutput(bool replyWhenDone) {
  // The count first: an idle output seen after it is idle since then.
  const std::uint64_t since = instrument_.idleCount();
  if (instrument_.outputIdle()) {
    if (replyWhenDone) reply("1");
    return;
  }
  waitingSince_ = since;
  replyWhenDone_ = replyWhenDone;
}

void Session::nextRecord(std::optional<double> waitSeconds) {
  if (!waitSeconds || *waitSeconds <= 0 || records_.count() > 0) {
    reply(records_.next().value_or(std::string()));
    return;
  }
  recordWaitEnd_ =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*waitSeconds));
}

void Session::reply(std::string_view line) {
  if (!halted_) replies_.send(line);
}

// A header without a leading ':' continues the path of the unit before it
// in the same message (the nodes of its header but the last); a common
// command leaves the path as it is.
void Session::execute(std::string_view text) {
  ProgramUnit unit;
  if (const Error e = parseUnit(text, unit); e != Error::None) {
    status_.report(e);
    return;
  }
  if (unit.empty) return;
  if (unit.tooDeep) {
    status_.report(Error::UndefinedHeader);
    return;
  }
  std::array<std::string_view, 2 * ProgramUnit::kMaxDepth> nodes{};
  std::size_t depth = 0;
  if (!unit.common && !unit.rooted) {
    for (int i = 0; i < pathDepth_; ++i) nodes[depth++] = path_[std::size_t(i)];
  }
  for (int i = 0; i < unit.depth; ++i) nodes[depth++] = unit.nodes[std::size_t(i)];
  const CommandSpec* spec = findCommand(unit.common, std::span(nodes.data(), depth), unit.query);
  if (!spec) {
    status_.report(Error::UndefinedHeader);
    return;
  }
  if (!unit.common) {
    // A known header is at most three nodes deep, so its path fits.
    pathDepth_ = int(depth) - 1;
    for (std::size_t i = 0; i + 1 < depth; ++i) path_[i] = nodes[i];
  }
  if (spec->takes == CommandSpec::Takes::Nothing ? unit.parameterCount > 0 : unit.parameterCount > 1) {
    status_.report(Error::ParameterNotAllowed);
    return;
  }
  const bool needsParameter = spec->takes == CommandSpec::Takes::Integer ||
                              spec->takes == CommandSpec::Takes::Boolean || spec->takes == CommandSpec::Takes::Text ||
                              spec->takes == CommandSpec::Takes::Answer;
  if (needsParameter && unit.parameterCount == 0) {
    status_.report(Error::MissingParameter);
    return;
  }
  perform(*spec, unit);
}

// Decimal values are rounded to the nearest integer, as SCPI has it.
bool Session::integerParameter(const CommandSpec& spec, const Parameter& p, int& value) {
  if (p.kind != Parameter::Kind::Numeric) {
    status_.report(Error::DataTypeError);
    return false;
  }
  int least = 0, most = 0;
  switch (spec.range) {
    case CommandSpec::Range::None:
    case CommandSpec::Range::Byte:
      most = 255;
      break;
    case CommandSpec::Range::Modes:
      most = instrument_.modeCount() - 1;
      break;
    case CommandSpec::Range::Channels:
      least = 1;
      most = instrument_.channelCount();
      break;
    case CommandSpec::Range::Services:
      least = 1;
      most = instrument_.serviceCount();
      break;
  }
  const double rounded = std::round(p.number);
  if (!(rounded >= least && rounded <= most)) {
    status_.report(Error::DataOutOfRange);
    return false;
  }
  value = int(rounded);
  return true;
}

// ON, OFF, or a number: 0 is off, anything else on.
bool Session::booleanParameter(const Parameter& p, bool& value) {
  switch (p.kind) {
    case Parameter::Kind::Numeric:
      value = std::round(p.number) != 0;
      return true;
    case Parameter::Kind::Word:
      if (sameWord(p.text, "ON") || sameWord(p.text, "OFF")) {
        value = sameWord(p.text, "ON");
        return true;
      }
      status_.report(Error::IllegalParameterValue);
      return false;
    case Parameter::Kind::String:
      break;
  }
  status_.report(Error::DataTypeError);
  return false;
}

// YES or NO: the technician's answer to a plan's question.
bool Session::answerParameter(const Parameter& p, bool& value) {
  if (p.kind != Parameter::Kind::Word) {
    status_.report(Error::DataTypeError);
    return false;
  }
  if (!sameWord(p.text, "YES") && !sameWord(p.text, "NO")) {
    status_.report(Error::IllegalParameterValue);
    return false;
  }
  value = sameWord(p.text, "YES");
  return true;
}

// A number of seconds from 0 to the longest wait, not rounded.
bool Session::secondsParameter(const Parameter& p, double& value) {
  if (p.kind != Parameter::Kind::Numeric) {
    status_.report(Error::DataTypeError);
    return false;
  }
  if (!(p.number >= 0 && p.number <= kMostRecordWaitSeconds)) {
    status_.report(Error::DataOutOfRange);
    return false;
  }
  value = p.number;
  return true;
}

// String data, its doubled quotes made single.
bool Session::textParameter(const Parameter& p, std::string& value) {
  if (p.kind != Parameter::Kind::String) {
    status_.report(Error::DataTypeError);
    return false;
  }
  value.clear();
  for (std::size_t i = 0; i < p.text.size(); ++i) {
    value.push_back(p.text[i]);
    if ((p.text[i] == '"' || p.text[i] == '\'') && i + 1 < p.text.size() && p.text[i + 1] == p.text[i]) ++i;
  }
  return true;
}

void Session::perform(const CommandSpec& spec, const ProgramUnit& unit) {
  Call call(*this, instrument_, status_, records_);
  if (spec.takes == CommandSpec::Takes::Integer && !integerParameter(spec, unit.first, call.number)) return;
  if (spec.takes == CommandSpec::Takes::Boolean && !booleanParameter(unit.first, call.on)) return;
  if (spec.takes == CommandSpec::Takes::Answer && !answerParameter(unit.first, call.on)) return;
  if (spec.takes == CommandSpec::Takes::Text && !textParameter(unit.first, call.text)) return;
  if (spec.takes == CommandSpec::Takes::Seconds && unit.parameterCount > 0) {
    double value = 0;
    if (!secondsParameter(unit.first, value)) return;
    call.seconds = value;
  }
  spec.run(call);
}

}  // namespace zant::scpi
