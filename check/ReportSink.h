#pragma once
// ReportSink: where a run's report goes, step by step. The console opens
// it before the run starts (a folder that cannot be made ends start-up),
// records the run's input into recordingPath(), hands over each step as it
// ends and the whole run at its end (also when it was stopped or its
// window closed). Each call gives nullopt when done, else what failed.
#include "check/Outcome.h"
#include "check/Plan.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zant::check {

class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // Makes `dir` (an existing folder that is not empty is refused).
  virtual std::optional<std::string> open(const std::string& dir, const Plan& plan, const RunInfo& info) = 0;
  // The file the run's input is to be recorded into.
  virtual std::string recordingPath() const = 0;
  virtual std::optional<std::string> stepDone(std::size_t index, const StepOutcome& outcome) = 0;
  virtual std::optional<std::string> finish(const RunInfo& info, const std::vector<StepOutcome>& outcomes) = 0;
};

}  // namespace zant::check
