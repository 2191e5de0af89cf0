/*
 * Maps a step's kind to its plan key; Wait leaves the switch and takes the final return.
 */
#include "check/Plan.h"

namespace zant::check {

const char* stepKindName(StepKind kind) {
  switch (kind) {
    case StepKind::Send:
      return "send";
    case StepKind::Ask:
      return "ask";
    case StepKind::Prompt:
      return "prompt";
    case StepKind::Expect:
      return "expect";
    case StepKind::Wait:
      break;
  }
  return "wait";
}

}  // namespace zant::check
