#include "console/ReportSinks.h"

namespace zant {

// The report writer is wired in here; until then a run writes no report.
std::unique_ptr<check::ReportSink> makeReportSink() { return nullptr; }

}  // namespace zant
