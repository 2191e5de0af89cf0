#include "check/Runner.h"

#include "check/PlanLoader.h"

#include <cmath>
#include <cstdio>

namespace zant::check {

namespace {

std::string format(const char* pattern, double value) {
  char text[48];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// A limit as the plan wrote it: "0.5", "10".
std::string limitText(double limit) { return format("%g", limit); }

// An error in per cent with the decimals that show it beyond its limit:
// +0.54 % against 0.5 % is not written "+0.5 %".
std::string percentText(double error, double limit) {
  for (const char* pattern : {"%+.1f", "%+.2f"}) {
    const std::string text = format(pattern, error);
    if (std::fabs(std::stod(text)) > limit) return text;
  }
  return format("%+.3f", error);
}

std::string recordName(const decode::Record& r) {
  switch (r.kind) {
    case decode::Kind::Channel:
      return "channel " + std::to_string(r.channel);
    case decode::Kind::Service:
      return "service " + std::to_string(r.service);
    case decode::Kind::Unknown:
      return "an unknown call";
    default:
      break;
  }
  return decode::kindName(r.kind);
}

bool sameCall(const Expectation& e, const decode::Record& r) {
  if (e.kind != r.kind) return false;
  if (e.kind == decode::Kind::Channel) return r.channel == e.number;
  if (e.kind == decode::Kind::Service) return r.service == e.number;
  return true;
}

void add(std::string& out, const std::string& fault) {
  if (!out.empty()) out += "; ";
  out += fault;
}

}  // namespace

std::string expectationFault(const Step& step, const decode::Record& record) {
  if (!sameCall(step.expect, record))
    return recordName(record) + " arrived, " + expectationText(step.expect) + " expected";
  std::string out;
  for (int i = 0; i < record.toneCount && i < int(record.tones.size()); ++i) {
    const decode::ToneMeasure& t = record.tones[std::size_t(i)];
    const std::string tone = "tone " + std::to_string(i + 1) + " ";
    if (t.planHz > 0 && std::fabs(t.hzErrorPct()) > step.hzTolerancePct)
      add(out, tone + format("%.1f", t.hz) + " Hz is " + percentText(t.hzErrorPct(), step.hzTolerancePct) + " % from " +
                   format("%.0f", t.planHz) + " Hz, limit " + limitText(step.hzTolerancePct) + " %");
    if (t.planMs > 0 && std::fabs(t.msErrorPct()) > step.msTolerancePct)
      add(out, tone + format("%.0f", t.ms) + " ms is " + percentText(t.msErrorPct(), step.msTolerancePct) + " % from " +
                   format("%.0f", t.planMs) + " ms, limit " + limitText(step.msTolerancePct) + " %");
    if (step.levelMinDbfs && t.dbfs < *step.levelMinDbfs)
      add(out, tone + format("%.1f", t.dbfs) + " dBFS is below " + limitText(*step.levelMinDbfs) + " dBFS");
  }
  return out;
}

Runner::Runner(Plan plan, RunConsole& console)
    : plan_(std::move(plan)), console_(console), outcomes_(plan_.steps.size()) {}

void Runner::start() {
  if (started_) return;
  started_ = true;
  startedAt_ = console_.wallNow();
  // The plan's mode before its first step, as a click on the mode's button.
  (void)console_.perform(SendAction{SendAction::What::Mode, plan_.mode});  // selecting a mode sends nothing
  runOn();
}

// Starts steps in turn until one waits or the plan is over. An action may
// run this class's calls before it returns; those that end the waiting step
// come back here and find it running, and leave the going on to it.
void Runner::runOn() {
  if (running_) return;
  running_ = true;
  while (!done_ && !waiting_) {
    if (current_ == plan_.steps.size()) {
      finish();
      break;
    }
    begin();
  }
  running_ = false;
}

void Runner::begin() {
  const Step& step = plan_.steps[current_];
  StepOutcome& o = outcomes_[current_];
  o.verdict = Verdict::Running;
  o.started = console_.wallNow();
  o.recordingStartS = console_.recordingSeconds();
  stepStart_ = console_.now();
  if (onStepStarted) onStepStarted(current_);
  switch (step.kind) {
    case StepKind::Send: {
      const std::size_t index = current_;
      const std::optional<std::string> why = console_.perform(step.send);
      // Stopped while the action ran: the step has its verdict.
      if (done_ || current_ != index) return;
      if (why)
        end(Verdict::Fail, *why);
      else if (console_.playing())
        waiting_ = true;  // until its sound is played out
      else
        end(Verdict::Pass, {});
      return;
    }
    case StepKind::Prompt:
      prompt_ = step.text;
      end(Verdict::Pass, {});
      return;
    case StepKind::Ask:
    case StepKind::Expect:
    case StepKind::Wait:
      waiting_ = true;
      tick();  // a wait of 0 s ends at once
      return;
  }
}

void Runner::end(Verdict verdict, std::string reason) {
  const StepKind kind = plan_.steps[current_].kind;
  StepOutcome& o = outcomes_[current_];
  o.verdict = verdict;
  o.reason = std::move(reason);
  o.ended = console_.wallNow();
  o.recordingEndS = console_.recordingSeconds();
  waiting_ = false;
  // A prompt is shown until the step after it ends.
  if (kind != StepKind::Prompt) prompt_.clear();
  const std::size_t index = current_++;
  if (onStepEnded) onStepEnded(index);
}

void Runner::finish() {
  done_ = true;
  waiting_ = false;
  prompt_.clear();
  endedAt_ = console_.wallNow();
  if (onEnded) onEnded();
}

void Runner::answer(bool yes) {
  if (!asking()) return;
  outcomes_[current_].answer = yes;
  end(yes ? Verdict::Pass : Verdict::Fail, yes ? "" : "answered no");
  runOn();
}

void Runner::offer(const decode::Record& record) {
  if (done_ || !waiting_ || plan_.steps[current_].kind != StepKind::Expect) return;
  tick();
  if (!waiting_) return;  // its time was up already
  const std::string fault = expectationFault(plan_.steps[current_], record);
  outcomes_[current_].record = record;
  end(fault.empty() ? Verdict::Pass : Verdict::Fail, fault);
  runOn();
}

void Runner::tick() {
  if (done_ || !waiting_) return;
  const Step& step = plan_.steps[current_];
  if (step.kind == StepKind::Send) {
    if (console_.playing()) return;
    end(Verdict::Pass, {});
    runOn();
    return;
  }
  const std::optional<double> due = deadline();
  if (!due || console_.now() < *due) return;
  if (step.kind == StepKind::Wait)
    end(Verdict::Pass, {});
  else
    end(Verdict::Fail, "nothing within " + limitText(step.withinS) + " s");
  runOn();
}

void Runner::stop() {
  if (!started_ || done_) return;
  stopped_ = true;
  if (current_ < plan_.steps.size()) end(Verdict::Fail, "stopped");
  // The steps after it stay as they are: not run.
  current_ = plan_.steps.size();
  finish();
}

std::optional<double> Runner::deadline() const {
  if (done_ || !waiting_) return std::nullopt;
  const Step& step = plan_.steps[current_];
  if (step.kind == StepKind::Send) return console_.now() + kPlayedLookS;
  if (step.kind == StepKind::Wait) return stepStart_ + step.waitS;
  if (step.kind == StepKind::Expect) return stepStart_ + step.withinS;
  return std::nullopt;
}

bool Runner::asking() const { return !done_ && waiting_ && plan_.steps[current_].kind == StepKind::Ask; }

}  // namespace zant::check
