#pragma once
// ReportWriter: the report of a run of a plan, in a directory of its own:
// report.json rewritten after every step (so a run that is killed leaves
// the steps it did), and at the end report.csv, report.pdf and the final
// report.json. The console records the run's input into recording.flac
// beside them. Nothing that was there before is ever overwritten: the
// directory must be new or empty.
//
// Used on one thread (the user-interface thread of the console): each
// call writes its files and returns when they are on the disk.
#include "check/Outcome.h"
#include "check/Plan.h"
#include "report/ReportTables.h"

#include <optional>
#include <string>
#include <vector>

namespace zant::report {

class ReportWriter {
 public:
  // Makes DIR (and its parents); refuses an existing non-empty DIR (an empty
  // one is fine); nullopt on success, else the message naming DIR. Writes
  // the first report.json (no steps yet), which shows that DIR takes files;
  // on a failure, what open made is removed again.
  [[nodiscard]] std::optional<std::string> open(const std::string& dir, const check::Plan& plan,
                                                const check::RunInfo& info);
  // DIR/recording.flac: the console records the run's input into it.
  std::string recordingPath() const;
  // After each step (index into the plan's steps): rewrites report.json
  // with the steps done so far. nullopt on success, else the message; the
  // previous report.json stays as it was.
  [[nodiscard]] std::optional<std::string> stepDone(std::size_t index, const check::StepOutcome& outcome);
  // At the end (also after a stop): report.csv, report.pdf and the final
  // report.json. nullopt on success, else the first message (each file is
  // still tried).
  [[nodiscard]] std::optional<std::string> finish(const check::RunInfo& info,
                                                  const std::vector<check::StepOutcome>& outcomes);

  const std::string& dir() const { return dir_; }

 private:
  std::string path(const char* name) const;
  // The run's input as recorded so far; empty without a readable recording.
  std::vector<std::int16_t> readRecording() const;

  std::string dir_;
  check::Plan plan_;
  check::RunInfo info_;
  StepsSoFar steps_;
};

}  // namespace zant::report
