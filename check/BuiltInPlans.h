#pragma once
// The built-in plans, named on the command line like files:
// receiver-mode-N sends every channel of mode N and asks after each whether
// the radio signalled it; transmitter-mode-N asks the technician for each
// call the radio sends in mode N (the four services, clear, and transmit
// and receive, or in mode 0 the pilot) and expects it at the input.
#include "check/Plan.h"
#include "check/PlanLoader.h"

#include <optional>
#include <string>
#include <vector>

namespace zant::check {

struct BuiltInPlanName {
  std::string name, title;
};

std::vector<BuiltInPlanName> builtInPlanNames();
// The plan of that name; nullopt for a name that is none.
std::optional<Plan> builtInPlan(const std::string& name);
// A built-in plan by its name, else the plan file at that path (a file
// named like a built-in plan is given with a path: ./receiver-mode-1).
LoadedPlan loadPlan(const std::string& nameOrPath);

}  // namespace zant::check
