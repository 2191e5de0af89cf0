#pragma once
// The report a plan's run writes with --report: the console's one maker of
// report sinks.
#include "check/ReportSink.h"

#include <memory>

namespace zant {

// A new sink writing the report's files, not opened yet.
std::unique_ptr<check::ReportSink> makeReportSink();

}  // namespace zant
