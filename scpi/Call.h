#pragma once
// Call: one command being carried out, as its function sees it: what it
// acts on, its parameter as its row takes it (checked already), and the
// replies and holds of the session it runs in.
#include "scpi/Instrument.h"

#include <optional>
#include <string>
#include <string_view>

namespace zant::scpi {

class RecordSource;
class Session;
class StatusModel;

class Call {
 public:
  Call(Session& session, Instrument& instrument, StatusModel& status, RecordSource& records)
      : instrument(instrument), status(status), records(records), session_(session) {}

  Instrument& instrument;
  StatusModel& status;
  RecordSource& records;
  int number = 0;                 // Takes::Integer: within the row's range
  bool on = false;                // Takes::Boolean; Takes::Answer: YES
  std::optional<double> seconds;  // Takes::Seconds: when given
  std::string text;               // Takes::Text: without its quotes, a doubled quote as one

  // One line to the client.
  void reply(std::string_view line);
  // Whether the client has replies it has not read yet.
  bool repliesWaiting() const;
  // Holds the session until every tone sequence started so far is over;
  // replies "1" then if asked.
  void holdForOutput(bool replyWhenDone);
  // The oldest record not read, or an empty line; with a time, waits for
  // one that long at most.
  void nextRecord(std::optional<double> waitSeconds);
  // An action's sound not heard is an execution error with its cause.
  void heard(const Unheard& why);

 private:
  Session& session_;
};

}  // namespace zant::scpi
