/*
 * Builds finished runs with fixed times and values, sounds their calls as sine tones, and runs
 * outside programs for the tests. A plan's steps and its outcomes are parallel lists: the outcome
 * at index i belongs to the step at index i. Each record made here carries its tones' frequencies,
 * planned lengths and place in the recording, and callsRecording reads those same fields, so the
 * sound agrees with the numbers in the report. The recording must therefore be made after the run
 * is complete.
 */
#include "report_support.h"

#include "plan/Blocks.h"
#include "plan/Sequences.h"

#include <QProcess>
#include <QStringList>

#include <cmath>

namespace zant::report::test {

namespace {

// Limits not set here keep the defaults of check::Step; the writer test relies on this when it
// reads 30 for "within".
check::Step expectStep(const std::string& text, decode::Kind kind, int number) {
  check::Step s;
  s.kind = check::StepKind::Expect;
  s.text = text;
  s.expect = {kind, number};
  return s;
}

}  // namespace

decode::Record channelRecord(int channel, double off, double recordingAt) {
  const ToneSequence seq = channelSequence(0, channel);
  decode::Record r;
  r.kind = decode::Kind::Channel;
  r.modes = 1u;
  r.channel = channel;
  r.toneCount = 2;
  // The leading 1000.0 makes the whole product floating point, so the division does not truncate.
  const double planMs = 1000.0 * seq.firstBlocks() * kToneBlockSamples / kSampleRate;
  const std::int32_t hz[2] = {seq.firstHz, seq.secondHz};
  for (int i = 0; i < 2; ++i) {
    // The tone is off only in frequency: 1241 Hz with off = 0.01 gives 1253.41 Hz. The extra 0.4
    // ms and the levels of -1.4 and -4.4 dBFS stay inside smallRun's limits of 10 per cent and -30
    // dBFS.
    decode::ToneMeasure& t = r.tones[std::size_t(i)];
    t.planHz = hz[i];
    t.hz = hz[i] * (1 + off);
    t.planMs = planMs;
    t.ms = planMs + 0.4;
    t.dbfs = -1.4 - 3 * i;
  }
  r.snrDb = 60;
  r.start = recordingAt;
  r.recordingAt = recordingAt;
  r.time = 1797577923250000 + std::int64_t(recordingAt * 1e6);
  return r;
}

PlanRun smallRun() {
  PlanRun run;
  run.plan.title = "Проверка приёмника, режим 1";
  run.plan.mode = 1;
  run.plan.source = "/plans/приёмник.toml";
  check::Step send;
  send.kind = check::StepKind::Send;
  send.text = "channel 12";
  send.send = {check::SendAction::What::Channel, 12};
  check::Step ask;
  ask.kind = check::StepKind::Ask;
  ask.text = "Вызов на канале 12 слышен?";
  check::Step offFrequency = expectStep("channel 12", decode::Kind::Channel, 12);
  offFrequency.hzTolerancePct = 0.5;
  offFrequency.msTolerancePct = 10;
  offFrequency.levelMinDbfs = -30;
  check::Step nothing = expectStep("service 1", decode::Kind::Service, 1);
  nothing.withinS = 5;
  check::Step wait;
  wait.kind = check::StepKind::Wait;
  wait.waitS = 2;
  check::Step prompt;
  prompt.kind = check::StepKind::Prompt;
  prompt.text = "Нажмите ДСП на радиостанции";
  // Tests pick steps and outcomes by their place in this list, so a new step belongs at the end or
  // the indices in the tests must follow.
  run.plan.steps = {send, ask, offFrequency, nothing, wait, prompt};

  run.info.title = run.plan.title;
  run.info.plan = run.plan.source;
  run.info.operatorName = "Иванов И. И.";
  run.info.radio = "РВ-1М, зав. № 4711";
  run.info.version = "1.0.0";
  run.info.sink = "zant_sink";
  run.info.source = "zant_sink.monitor";
  run.info.started = 1797577920000000;
  run.info.ended = 1797577990000000;

  // Seconds from the start of the run to wall time; the base must equal info.started.
  const auto at = [](double s) { return decode::WallMicros(1797577920000000 + std::int64_t(s * 1e6)); };
  // One outcome a step. The sixth is not assigned below and keeps its default, which is how the
  // prompt comes to be not run.
  run.outcomes.resize(run.plan.steps.size());
  run.outcomes[0] = {check::Verdict::Pass, "", std::nullopt, std::nullopt, at(0), at(0.5), 0.0, 0.5};
  run.outcomes[1] = {check::Verdict::Pass, "", std::nullopt, true, at(0.5), at(0.9), 0.5, 0.9};
  // The reason is written out by hand and must agree with the record: 1253.4 Hz against 1241 Hz is
  // 1.0 per cent, over the limit of 0.5.
  run.outcomes[2] = {check::Verdict::Fail,
                     "tone 1 1253.4 Hz is +1.0 % from 1241 Hz, limit 0.5 %",
                     channelRecord(12, 0.01, 1.0),
                     std::nullopt,
                     at(0.9),
                     at(2.8),
                     0.9,
                     2.8};
  // From 2.8 s to 7.8 s: the full 5 s that the step allows.
  run.outcomes[3] = {
      check::Verdict::Fail, "nothing within 5 s", std::nullopt, std::nullopt, at(2.8), at(7.8), 2.8, 7.8};
  run.outcomes[4] = {check::Verdict::Pass, "", std::nullopt, std::nullopt, at(7.8), at(9.8), 7.8, 9.8};
  return run;
}

PlanRun expectRun(int steps) {
  PlanRun run;
  run.plan.title = "Transmitter check, mode 0";
  run.plan.source = "transmitter-mode-0";
  run.info.title = run.plan.title;
  run.info.plan = run.plan.source;
  run.info.operatorName = "Петров П. П.";
  run.info.radio = "РВ-1М";
  run.info.version = "1.0.0";
  run.info.started = 1797577920000000;
  run.info.ended = run.info.started;
  for (int i = 0; i < steps; ++i) {
    const int channel = i % 30 + 1;
    // Asked for the same 0 that channelRecord gives channelSequence, so no record is made for a
    // vacant channel.
    if (channelVacant(0, channel)) continue;
    run.plan.steps.push_back(expectStep("channel " + std::to_string(channel), decode::Kind::Channel, channel));
    // Counted from the outcomes, not from i, so skipped channels leave no gap: 0.5 s, 2.5 s, 4.5 s
    // and so on.
    const double at = 0.5 + 2.0 * double(run.outcomes.size());
    check::StepOutcome o;
    o.verdict = check::Verdict::Pass;
    o.record = channelRecord(channel, 0.0, at);
    o.recordingStartS = at - 0.5;
    o.recordingEndS = at + 1.5;
    run.outcomes.push_back(o);
  }
  // Vacant channels skipped: the count is made up with the first ones again.
  while (int(run.plan.steps.size()) < steps) {
    const std::size_t k = run.plan.steps.size() % (run.outcomes.size());
    run.plan.steps.push_back(run.plan.steps[k]);
    check::StepOutcome o = run.outcomes[k];
    const double at = 0.5 + 2.0 * double(run.outcomes.size());
    // The copy still has the times of the call it came from. Left as they are, callsRecording
    // would write this call over that one.
    o.record->recordingAt = at;
    o.record->start = at;
    o.recordingStartS = at - 0.5;
    o.recordingEndS = at + 1.5;
    run.outcomes.push_back(o);
  }
  return run;
}

std::vector<std::int16_t> callsRecording(const PlanRun& run) {
  // At least one second, even without a record; otherwise 2 s past the start of the latest call.
  // Every record must have recordingAt, which is dereferenced unchecked.
  double end = 1.0;
  for (const check::StepOutcome& o : run.outcomes)
    if (o.record) end = std::max(end, *o.record->recordingAt + 2.0);
  std::vector<std::int16_t> out(std::size_t(end * kSampleRate), 0);
  for (const check::StepOutcome& o : run.outcomes) {
    if (!o.record) continue;
    const decode::Record& r = *o.record;
    // The first sample of the call; 1.0 s is sample 22050. n is not reset between tones, so the
    // second begins where the first ends.
    auto n = std::size_t(std::lround(*r.recordingAt * kSampleRate));
    for (int t = 0; t < r.toneCount; ++t) {
      const auto count = std::size_t(std::lround(r.tones[std::size_t(t)].planMs * kSampleRate / 1000));
      // i restarts each tone at phase zero, and the bound on n cuts a tone at the end of the
      // recording. The peak of 20000 fits 16 bits.
      for (std::size_t i = 0; i < count && n < out.size(); ++i, ++n)
        out[n] = std::int16_t(
            std::lround(20000 * std::sin(2 * M_PI * r.tones[std::size_t(t)].hz * double(i) / kSampleRate)));
    }
  }
  return out;
}

Ran runProgram(const std::string& program, const std::vector<std::string>& args) {
  QProcess p;
  QStringList list;
  for (const std::string& a : args) list << QString::fromStdString(a);
  // The arguments go as a list, without a shell, so spaces and quotes in them need no escaping. A
  // program named without a path is looked up in PATH.
  p.start(QString::fromStdString(program), list);
  Ran ran;
  // Up to 10 s to start and 60 s to finish. Past either, the code stays -1 with no output, and
  // QProcess's destructor kills a program still running.
  if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) return ran;
  // exitCode means nothing after a crash, so that gives -1 too, but with the output kept.
  ran.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  ran.out = p.readAllStandardOutput().toStdString();
  ran.err = p.readAllStandardError().toStdString();
  return ran;
}

}  // namespace zant::report::test
