#pragma once
// The report's machine-readable forms: report.json (the run and one object
// a step) and report.csv (one row a step, with the step's record in the
// recogniser's own columns).
#include "check/Outcome.h"
#include "check/Plan.h"

#include <optional>
#include <string>
#include <vector>

namespace zant::report {

// The outcomes of the steps so far by the plan's step index; a step not
// yet done is nullopt and left out of the JSON.
using StepsSoFar = std::vector<std::optional<check::StepOutcome>>;

// {"title","plan","mode","operator","radio","version","sink","source","started",
//  "ended","stopped","verdict","steps":[...]}: "verdict" is "running"
// until the run has finished; each step object holds "index" (from 1),
// "kind", "text", "limits", "verdict", "reason", "answer", "record",
// "started", "ended", "recording_start_s", "recording_end_s" (the ones
// without a value left out).
std::string reportJson(const check::Plan& plan, const check::RunInfo& info, const StepsSoFar& steps, bool finished);
// The CSV text: a header and one row a step of the plan (a step without an
// outcome as not run).
std::string reportCsv(const check::Plan& plan, const StepsSoFar& steps);
// The CSV's column names.
std::vector<std::string> reportCsvColumns();

}  // namespace zant::report
