#pragma once
// ReportPdf: the report as a PDF on A4 paper: the run (title, times,
// operator, radio, console version, sound devices), a table of the steps
// (what each was, what was measured, its limits, its verdict with the
// reason, and a picture of each received call), the overall verdict and
// lines to sign. The table goes on over as many pages as it needs.
#include "check/Outcome.h"
#include "check/Plan.h"
#include "report/ReportTables.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zant::report {

// The PDF's bytes. `recording` holds the run's input at the console's rate
// from the recording's first sample (empty where there is none: the
// pictures then show the tone tracks).
std::string reportPdf(const check::Plan& plan, const check::RunInfo& info, const StepsSoFar& steps,
                      const std::vector<std::int16_t>& recording);

}  // namespace zant::report
