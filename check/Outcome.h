#pragma once
// What a run of a plan found: each step's verdict with its reason and
// measured values, and what the run was (who, which radio, when, where the
// sound went). The runner fills these in; the report writes them.
#include "decode/Record.h"
#include "decode/TimeOfDay.h"

#include <optional>
#include <string>
#include <vector>

namespace zant::check {

enum class Verdict { NotRun, Running, Pass, Fail };

struct StepOutcome {
  Verdict verdict = Verdict::NotRun;
  // Why a step failed, in words ("nothing within 30 s"); empty on a pass.
  std::string reason;
  // Expect: the record that arrived in the step's window (also on a fail
  // by a wrong call or a measurement outside the limits).
  std::optional<decode::Record> record;
  // Ask: the technician's answer.
  std::optional<bool> answer;
  std::optional<decode::WallMicros> started, ended;
  // Where the step began and ended in the run's recording, seconds from the
  // file's start.
  std::optional<double> recordingStartS, recordingEndS;
};

struct RunInfo {
  std::string title;  // the plan's title
  std::string plan;   // the plan's file or built-in name
  std::string operatorName, radio;
  std::string version;       // the console's version
  std::string sink, source;  // the sound devices, as the server names them
  std::optional<decode::WallMicros> started, ended;
  bool stopped = false;  // the technician (or a remote client) stopped the run
};

const char* verdictName(Verdict verdict);  // "pass", "fail", "not run", "running"
// Pass when every step passed; Fail otherwise (a failed, stopped or not run step).
Verdict overallVerdict(const std::vector<StepOutcome>& outcomes);

}  // namespace zant::check
