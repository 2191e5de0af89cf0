/*
 * Builds the JSON text of a run by appending piece by piece, pairing each plan step with the
 * outcome at the same index.
 */
#include "check/RunJson.h"

namespace zant::check {

// The code adds no quotes around string values, so each must go through decode::jsonString.
std::string runJson(const Plan& plan, const std::vector<StepOutcome>& outcomes, const std::string& state,
                    bool stopped) {
  std::string out = "{\"title\":" + decode::jsonString(plan.title) + ",\"plan\":" + decode::jsonString(plan.source) +
                    ",\"state\":" + decode::jsonString(state) +
                    ",\"verdict\":" + decode::jsonString(verdictName(overallVerdict(outcomes))) +
                    ",\"stopped\":" + (stopped ? "true" : "false") + ",\"steps\":[";
  // Stops at the shorter list, so neither index runs past its end.
  for (std::size_t i = 0; i < plan.steps.size() && i < outcomes.size(); ++i) {
    const Step& s = plan.steps[i];
    const StepOutcome& o = outcomes[i];
    if (i) out += ',';
    out += "{\"number\":" + std::to_string(i + 1) + ",\"kind\":" + decode::jsonString(stepKindName(s.kind)) +
           ",\"text\":" + decode::jsonString(s.text) + ",\"verdict\":" + decode::jsonString(verdictName(o.verdict)) +
           ",\"reason\":" + decode::jsonString(o.reason);
    // Tests first whether there is an answer, then its value: a "no" is written as false, an
    // unanswered step has no key.
    if (o.answer) out += std::string(",\"answer\":") + (*o.answer ? "true" : "false");
    if (o.record) out += ",\"record\":" + decode::toJson(*o.record);
    out += '}';
  }
  return out + "]}";
}

}  // namespace zant::check
