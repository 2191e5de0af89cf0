/*
 * Puts steps and their outcomes into the short texts of the report. Each text is built only from
 * the arguments passed in, with newlines between its items and an empty string where there is
 * nothing to say.
 */
#include "report/StepText.h"

#include <cstdio>

namespace zant::report {

namespace {

template <typename... Args>
std::string format(const char* pattern, Args... args) {
  char buffer[160];
  const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
  // snprintf returns the length the whole text needed, not what it stored: a result of 200 means
  // that 159 characters were kept, and 159 are copied.
  return n > 0 ? std::string(buffer, std::size_t(n) < sizeof buffer ? std::size_t(n) : sizeof buffer - 1)
               : std::string();
}

// A figure without needless decimals: 30, 0.5, 2.25.
std::string plain(double v) { return format("%g", v); }

}  // namespace

std::string stepTitle(const check::Step& step) {
  switch (step.kind) {
    case check::StepKind::Send:
    case check::StepKind::Expect:
      return std::string(check::stepKindName(step.kind)) + " " + step.text;
    case check::StepKind::Ask:
    case check::StepKind::Prompt:
      return std::string(check::stepKindName(step.kind)) + ": " + step.text;
    case check::StepKind::Wait:
      break;
  }
  return "wait " + plain(step.waitS) + " s";
}

std::string limitsText(const check::Step& step) {
  if (step.kind == check::StepKind::Wait) return plain(step.waitS) + " s";
  if (step.kind != check::StepKind::Expect) return {};
  std::string out = "within " + plain(step.withinS) + " s\nfrequency \u00b1" + plain(step.hzTolerancePct) +
                    " %\nlength \u00b1" + plain(step.msTolerancePct) + " %";
  if (step.levelMinDbfs) out += "\nlevel \u2265 " + plain(*step.levelMinDbfs) + " dBFS";
  return out;
}

std::string callName(const decode::Record& r) {
  std::string out = decode::kindName(r.kind);
  if (r.kind == decode::Kind::Channel) out += " " + std::to_string(r.channel);
  if (r.kind == decode::Kind::Service) out += " " + std::to_string(r.service);
  return out;
}

std::string answerText(const check::StepOutcome& outcome) {
  if (!outcome.answer) return {};
  return *outcome.answer ? "yes" : "no";
}

std::string measuredText(const check::Step& step, const check::StepOutcome& outcome) {
  // A question ends here, so a record in its outcome is not shown.
  if (step.kind == check::StepKind::Ask) return outcome.answer ? "answer: " + answerText(outcome) : std::string();
  if (!outcome.record) return {};
  const decode::Record& r = *outcome.record;
  std::string out = callName(r);
  if (r.modes) out += " (mode " + decode::modesText(r.modes) + ")";
  // toneCount must stay within the size of tones; the text numbers them from 1.
  for (int i = 0; i < r.toneCount; ++i) {
    const decode::ToneMeasure& t = r.tones[std::size_t(i)];
    out += format("\ntone %d: %.2f Hz", i + 1, t.hz);
    // An error needs a planned value to compare with, so a tone without one shows the bare
    // frequency. The 0.001 matches the three decimals printed.
    if (t.planHz > 0) out += format(" (%+.3f %%)", decode::shownError(t.hzErrorPct(), 0.001));
    out += format(", %.1f ms", t.ms);
    // Asks for a planned frequency too: a tone with only a planned length shows no length error.
    if (t.planHz > 0 && t.planMs > 0) out += format(" (%+.2f %%)", decode::shownError(t.msErrorPct(), 0.01));
    out += format(", %.1f dBFS", t.dbfs);
  }
  return out;
}

}  // namespace zant::report
