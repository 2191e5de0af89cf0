#pragma once
// A run of a small plan as the report's tests write it: every kind of
// step, both verdicts with their reasons, words in Cyrillic, and calls
// made of the console's tones at known places of a recording.
#include "check/Outcome.h"
#include "check/Plan.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zant::report::test {

struct PlanRun {
  check::Plan plan;
  check::RunInfo info;
  std::vector<check::StepOutcome> outcomes;
};

// Six steps: send (pass), ask (answered yes, pass), expect with a record
// off in frequency (fail), expect with nothing (fail), wait (pass), prompt
// (not run). Records at 1.0 s of the recording.
PlanRun smallRun();
// `steps` expect steps, each passed with a channel call at 2 s intervals
// of the recording (the first at 0.5 s).
PlanRun expectRun(int steps);
// The recording of expectRun's calls (or of smallRun's), 22050 Hz mono.
std::vector<std::int16_t> callsRecording(const PlanRun& run);
// A channel record of two tones measured at the plan's frequency times
// (1 + off), each 750 ms, at `recordingAt` seconds of the recording.
decode::Record channelRecord(int channel, double off, double recordingAt);

// The output of a program and its exit code (-1: it did not run).
struct Ran {
  int code = -1;
  std::string out, err;
};
Ran runProgram(const std::string& program, const std::vector<std::string>& args);

}  // namespace zant::report::test
