#pragma once
// PlanLoader: a plan from its TOML text. Everything the file says is
// checked before anything runs: unknown keys, values of the wrong type or
// out of range, a channel the console's mode has no call on at that step
// (a "mode N" step changes the mode for the steps after it), a step with
// no kind or with two. The first fault found is the error, as
// "FILE:LINE:COLUMN: what".
#include "check/Plan.h"

#include <string>
#include <string_view>

namespace zant::check {

struct LoadedPlan {
  Plan plan;
  std::string error;  // empty when the plan loaded
  bool ok() const { return error.empty(); }
};

// `source` names the text in the errors and becomes the plan's source.
LoadedPlan loadPlanText(std::string_view text, const std::string& source);
// The file at `path`; one that cannot be read is an error naming it.
LoadedPlan loadPlanFile(const std::string& path);

// "channel 12", "service 1", "clear", "transmit", "receive", "pilot on",
// "pilot off", "mode 2" as a send step writes them; false for anything else.
bool parseSendAction(std::string_view text, SendAction* action);
// "channel 12", "service 1", "clear", "transmit", "receive", "pilot" as an
// expect step writes them.
bool parseExpectation(std::string_view text, Expectation* expectation);
// How a run names them: "channel 12", "pilot on", "service 1".
std::string sendText(const SendAction& action);
std::string expectationText(const Expectation& expectation);

}  // namespace zant::check
