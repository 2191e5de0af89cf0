#include "check/RunJson.h"

#include <cstdio>

namespace zant::check {

namespace {

// A JSON string: quotes, backslashes and control characters escaped;
// UTF-8 as it is.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

std::string runJson(const Plan& plan, const std::vector<StepOutcome>& outcomes, const std::string& state,
                    bool stopped) {
  std::string out = "{\"title\":" + quoted(plan.title) + ",\"plan\":" + quoted(plan.source) +
                    ",\"state\":" + quoted(state) + ",\"verdict\":" + quoted(verdictName(overallVerdict(outcomes))) +
                    ",\"stopped\":" + (stopped ? "true" : "false") + ",\"steps\":[";
  for (std::size_t i = 0; i < plan.steps.size() && i < outcomes.size(); ++i) {
    const Step& s = plan.steps[i];
    const StepOutcome& o = outcomes[i];
    if (i) out += ',';
    out += "{\"number\":" + std::to_string(i + 1) + ",\"kind\":" + quoted(stepKindName(s.kind)) +
           ",\"text\":" + quoted(s.text) + ",\"verdict\":" + quoted(verdictName(o.verdict)) +
           ",\"reason\":" + quoted(o.reason);
    if (o.answer) out += std::string(",\"answer\":") + (*o.answer ? "true" : "false");
    if (o.record) out += ",\"record\":" + decode::toJson(*o.record);
    out += '}';
  }
  return out + "]}";
}

}  // namespace zant::check
