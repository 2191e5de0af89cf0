/*
 * Fits report::ReportWriter to the check::ReportSink interface: each call goes straight to one
 * writer, and its answer comes back unchanged.
 */
#include "console/ReportSinks.h"

#include "report/ReportWriter.h"

namespace zant {

namespace {

// The report writer as the run's report sink.
class WrittenReport final : public check::ReportSink {
 public:
  std::optional<std::string> open(const std::string& dir, const check::Plan& plan,
                                  const check::RunInfo& info) override {
    return writer_.open(dir, plan, info);
  }
  std::string recordingPath() const override { return writer_.recordingPath(); }
  std::optional<std::string> stepDone(std::size_t index, const check::StepOutcome& outcome) override {
    return writer_.stepDone(index, outcome);
  }
  std::optional<std::string> finish(const check::RunInfo& info,
                                    const std::vector<check::StepOutcome>& outcomes) override {
    return writer_.finish(info, outcomes);
  }

 private:
  // Held by value, so what open sets up is still there for recordingPath, stepDone and finish.
  report::ReportWriter writer_;
};

}  // namespace

// The caller owns the sink and opens it before handing it to PlanRuns::start.
std::unique_ptr<check::ReportSink> makeReportSink() { return std::make_unique<WrittenReport>(); }

}  // namespace zant
