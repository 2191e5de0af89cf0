#pragma once
// Plan: a check of a radio as a list of steps run in order (send an action,
// ask the technician, show a prompt, expect a call at the input, wait), as
// loaded from a plan file or taken from the built-in plans.
#include "decode/Record.h"

#include <optional>
#include <string>
#include <vector>

namespace zant::check {

// What a send step does: one of the console's actions.
struct SendAction {
  enum class What { Channel, Service, Clear, Transmit, Receive, PilotOn, PilotOff, Mode };
  What what = What::Clear;
  int number = 0;  // the channel (1..30), the service tag (1..4) or the mode (0..2); 0 otherwise
};

// What an expect step waits for: a recognised kind and, for channel and
// service calls, its number.
struct Expectation {
  decode::Kind kind = decode::Kind::Unknown;
  int number = 0;
};

enum class StepKind { Send, Ask, Prompt, Expect, Wait };

struct Step {
  StepKind kind = StepKind::Wait;
  // As the plan writes it: "channel 12", the question, the prompt's text,
  // "service 1"; for a wait, empty.
  std::string text;
  SendAction send;                     // Send
  Expectation expect;                  // Expect
  double withinS = 30.0;               // Expect: seconds from the step's start
  double hzTolerancePct = 1.0;         // Expect: each tone's frequency
  double msTolerancePct = 20.0;        // Expect: each tone's length
  std::optional<double> levelMinDbfs;  // Expect: each tone at least this loud
  double waitS = 0.0;                  // Wait
  int line = 0;                        // where the step starts in its file; 0 in a built-in plan
};

// The plan's key of the step: "send", "ask", "prompt", "expect", "wait".
const char* stepKindName(StepKind kind);

struct Plan {
  std::string title;
  int mode = 0;  // the console mode the plan starts in
  std::vector<Step> steps;
  std::string source;  // the file's path, or the built-in plan's name
};

}  // namespace zant::check
