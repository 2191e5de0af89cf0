#pragma once
// The report a plan's run writes with --report: the console's one maker of
// report sinks.
#include "check/ReportSink.h"

#include <memory>

namespace zant {

// A new sink, not opened yet; nullptr in a build that writes no reports.
std::unique_ptr<check::ReportSink> makeReportSink();

}  // namespace zant
