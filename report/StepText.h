#pragma once
// A step and its outcome in words, as the report's table and its CSV rows
// show them.
#include "check/Outcome.h"
#include "check/Plan.h"

#include <string>

namespace zant::report {

// What the step was: "send channel 12", "ask: Did the radio ...?", "wait 2 s".
std::string stepTitle(const check::Step& step);
// The limits an expect step measures against, one a line
// ("within 30 s", "frequency ±0.5 %", "length ±10 %", "level ≥ −30 dBFS");
// a wait step's length; empty for the other kinds.
std::string limitsText(const check::Step& step);
// What was measured or answered, one item a line: for a record, the call
// and each tone's frequency, length and level with their errors against
// the plan; for a question, the answer.
std::string measuredText(const check::Step& step, const check::StepOutcome& outcome);
// "yes", "no" or "".
std::string answerText(const check::StepOutcome& outcome);
// The call a record names: "channel 12", "service 1", "clear", "unknown".
std::string callName(const decode::Record& record);

}  // namespace zant::report
