/*
 * Words a step's verdict and reduces a run's step outcomes to a single Pass or Fail.
 */
#include "check/Outcome.h"

#include <algorithm>

namespace zant::check {

const char* verdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass:
      return "pass";
    case Verdict::Fail:
      return "fail";
    case Verdict::Running:
      return "running";
    case Verdict::NotRun:
      break;
  }
  return "not run";
}

Verdict overallVerdict(const std::vector<StepOutcome>& outcomes) {
  const bool allPassed =
      std::all_of(outcomes.begin(), outcomes.end(), [](const StepOutcome& o) { return o.verdict == Verdict::Pass; });
  // all_of is true for an empty list, so the second test is what makes a run without outcomes a
  // Fail.
  return allPassed && !outcomes.empty() ? Verdict::Pass : Verdict::Fail;
}

}  // namespace zant::check
