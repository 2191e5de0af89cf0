/*
 * Builds check plans in code from what a mode sends and receives, and resolves a plan argument to
 * one of them or to a file. A lookup compares the name with the two spellings of each mode, builds
 * the matching plan afresh and stamps the name on it as its source. The listing goes through that
 * same lookup, so its titles come from the plans themselves. No state is kept between calls.
 */
#include "check/BuiltInPlans.h"

#include "check/PlanLoader.h"
#include "plan/Sequences.h"
#include "plan/TonePlan.h"

namespace zant::check {

namespace {

constexpr int kServiceCount = 4;
// How long a transmitter step waits for the technician to make the radio
// send, from the prompt's showing.
constexpr double kTransmitterWithinS = 30.0;

Step sendStep(SendAction action) {
  Step s;
  s.kind = StepKind::Send;
  s.send = action;
  s.text = sendText(action);
  return s;
}

Step textStep(StepKind kind, std::string text) {
  Step s;
  s.kind = kind;
  s.text = std::move(text);
  return s;
}

Plan receiver(int mode) {
  Plan plan;
  plan.title = "Receiver check, mode " + std::to_string(mode);
  plan.mode = mode;
  for (int n = 1; n <= kChannelCount; ++n) {
    // A vacant channel gets neither the send nor the question, so a step's position does not tell
    // its channel.
    if (channelVacant(mode, n)) continue;
    plan.steps.push_back(sendStep({SendAction::What::Channel, n}));
    plan.steps.push_back(textStep(StepKind::Ask, "Did the radio signal a call on channel " + std::to_string(n) + "?"));
  }
  return plan;
}

Plan transmitter(int mode) {
  Plan plan;
  plan.title = "Transmitter check, mode " + std::to_string(mode);
  plan.mode = mode;
  std::vector<std::pair<Expectation, std::string>> calls;
  for (int tag = 1; tag <= kServiceCount; ++tag)
    calls.push_back({{decode::Kind::Service, tag}, "Send service call " + std::to_string(tag) + " from the radio"});
  calls.push_back({{decode::Kind::Clear, 0}, "Send clear from the radio"});
  // Five calls are listed by now. Transmit and receive make seven, or 14 steps; the pilot alone
  // makes six, or 12 steps.
  if (sendsTransmitTones(mode)) {
    calls.push_back({{decode::Kind::Transmit, 0}, "Send transmit from the radio"});
    calls.push_back({{decode::Kind::Receive, 0}, "Send receive from the radio"});
  } else {
    calls.push_back({{decode::Kind::Pilot, 0}, "Send the 3300 Hz pilot from the radio"});
  }
  for (const auto& [expected, prompt] : calls) {
    plan.steps.push_back(textStep(StepKind::Prompt, prompt));
    Step e = textStep(StepKind::Expect, expectationText(expected));
    e.expect = expected;
    e.withinS = kTransmitterWithinS;
    plan.steps.push_back(e);
  }
  return plan;
}

}  // namespace

std::vector<BuiltInPlanName> builtInPlanNames() {
  std::vector<BuiltInPlanName> names;
  for (const char* what : {"receiver", "transmitter"}) {
    for (int mode = 0; mode < kModeCount; ++mode) {
      const std::string name = std::string(what) + "-mode-" + std::to_string(mode);
      // The lookup finds a plan as long as the prefixes and mode range here match those in
      // builtInPlan, so change them together.
      names.push_back({name, builtInPlan(name)->title});
    }
  }
  return names;
}

std::optional<Plan> builtInPlan(const std::string& name) {
  for (int mode = 0; mode < kModeCount; ++mode) {
    std::optional<Plan> plan;
    // The whole name must match: "receiver-mode-1" builds mode 1, while "receiver-mode-01" falls
    // through to nullopt.
    if (name == "receiver-mode-" + std::to_string(mode)) plan = receiver(mode);
    if (name == "transmitter-mode-" + std::to_string(mode)) plan = transmitter(mode);
    if (plan) {
      plan->source = name;
      return plan;
    }
  }
  return std::nullopt;
}

LoadedPlan loadPlan(const std::string& nameOrPath) {
  // Built-in names are tried first, so the argument is taken as a path only when none matches.
  if (std::optional<Plan> plan = builtInPlan(nameOrPath)) return LoadedPlan{std::move(*plan), {}};
  return loadPlanFile(nameOrPath);
}

}  // namespace zant::check
