#pragma once
// A run as one line of JSON, for remote clients: the plan, the state, the
// overall verdict and each step with its verdict, reason, answer and record.
#include "check/Outcome.h"
#include "check/Plan.h"

#include <string>
#include <vector>

namespace zant::check {

// {"title":...,"plan":...,"state":...,"verdict":...,"stopped":...,"steps":[{"number":1,"kind":"send",
//  "text":"channel 12","verdict":"pass","reason":"","answer":true,"record":{...}},...]};
// "answer" for answered questions, "record" for expect steps that took one.
std::string runJson(const Plan& plan, const std::vector<StepOutcome>& outcomes, const std::string& state, bool stopped);

}  // namespace zant::check
