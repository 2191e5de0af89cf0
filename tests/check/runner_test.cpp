// Runs of plans against a console stand-in with a clock the test sets:
// every verdict and its reason, the first record in an expect step's window
// deciding it, stop in the middle, and calls that arrive while an action
// runs.
#include "check/Runner.h"

#include "check/PlanLoader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zant::check {
namespace {

// Nothing here moves by itself: a test changes seconds or sounding and then calls the runner, so
// time limits are tried without waiting. The texts in done show what the runner asked for and in
// which order.
class FakeConsole : public RunConsole {
 public:
  std::optional<std::string> perform(const SendAction& action) override {
    // Noted before the hook and the refusal, so a refused action is listed as well and the hook
    // already finds its action at the end of done. An empty result means the action was accepted;
    // a text is the reason the step fails with.
    done.push_back(sendText(action));
    if (during) during();
    if (refuse == done.back()) return "refused: " + refuse;
    return std::nullopt;
  }
  bool playing() const override { return sounding; }
  double now() const override { return seconds; }
  decode::WallMicros wallNow() const override { return decode::WallMicros(seconds * 1e6); }
  // The recording begins at clock 100, the value seconds starts from, so a step started at once
  // has recording time 0. Change both numbers together.
  std::optional<double> recordingSeconds() const override { return seconds - 100.0; }

  double seconds = 100.0;
  bool sounding = false;
  std::vector<std::string> done;
  // Text of the action to refuse, spelled as sendText gives it, for instance "transmit".
  std::string refuse;
  std::function<void()> during;  // runs inside the action, as pending events do
};

Plan plan(const char* text) {
  const LoadedPlan loaded = loadPlanText(text, "test.toml");
  // EXPECT is needed here: a fatal assertion returns without a value and does not compile in a
  // function that returns one.
  EXPECT_TRUE(loaded.ok()) << loaded.error;
  return loaded.plan;
}

// A record of the console's own call as the recogniser gives it, its
// tones measured at `hz` and `ms` times the plan's.
decode::Record channelRecord(int channel, double hzFactor = 1.0, double msFactor = 1.0, double dbfs = -6.0) {
  decode::Record r;
  r.kind = decode::Kind::Channel;
  r.channel = channel;
  r.modes = 3;
  r.toneCount = 2;
  // These two frequencies are used whatever channel is asked for, so a record of channel 13
  // differs from one of channel 12 in its number alone.
  const double planHz[2] = {1241, 1683};
  for (int i = 0; i < 2; ++i) {
    r.tones[i].planHz = planHz[i];
    r.tones[i].planMs = 750;
    // The frequency factor touches only the first tone and the length factor only the second, so
    // each can put exactly one tone out of limits. The level goes to both, which is why a quiet
    // record gives two reasons.
    r.tones[i].hz = planHz[i] * (i == 0 ? hzFactor : 1.0);
    r.tones[i].ms = 750 * (i == 1 ? msFactor : 1.0);
    r.tones[i].dbfs = dbfs;
  }
  return r;
}

// No mode is given, yet the runner sets mode 0 before the first step, so the console sees two
// actions for one send step. The expect step is index 1 and its window is 5 s.
constexpr const char* kSendExpect = R"(
[[step]]
send = "channel 12"
[[step]]
expect = "channel 12"
within = 5
hz_tolerance = 0.5
ms_tolerance = 10
level_min = -30
)";

struct ExpectCase {
  const char* name;
  decode::Record record;
  Verdict verdict;
  const char* reason;
};

class ExpectVerdicts : public testing::TestWithParam<ExpectCase> {};

TEST_P(ExpectVerdicts, JudgesTheFirstRecord) {
  FakeConsole console;
  Runner run(plan(kSendExpect), console);
  run.start();
  // start() runs on through the send step by itself: the console is not sounding, so that step
  // ends at once and the expect step is already waiting when start() returns.
  EXPECT_EQ(console.done, (std::vector<std::string>{"mode 0", "channel 12"}));
  ASSERT_EQ(run.current(), 1u);
  // Two seconds into a window of five, so the record is judged on its content and not on its time.
  console.seconds += 2.0;
  run.offer(GetParam().record);
  ASSERT_TRUE(run.done());
  const StepOutcome& o = run.outcomes()[1];
  EXPECT_EQ(o.verdict, GetParam().verdict);
  EXPECT_EQ(o.reason, GetParam().reason);
  ASSERT_TRUE(o.record.has_value());
  EXPECT_EQ(o.record->channel, GetParam().record.channel);
  // The send step has passed, so the verdict of the whole run is that of the expect step.
  EXPECT_EQ(overallVerdict(run.outcomes()), GetParam().verdict);
}

decode::Record service(int tag) {
  decode::Record r;
  r.kind = decode::Kind::Service;
  r.service = tag;
  r.toneCount = 1;
  r.tones[0] = {1400, 4000, -6, 0, 1400, 4000};
  return r;
}

// Leaves the kind at its default, which the runner reports as an unknown call even though a tone
// was measured.
decode::Record unknown() {
  decode::Record r;
  r.toneCount = 1;
  r.tones[0].hz = 900;
  r.tones[0].ms = 300;
  return r;
}

// Limits are percentages of the planned value. A factor of 1.004 is +0.4 % and passes the 0.5 %
// limit; 1.01 turns 1241 Hz into 1253.4 Hz and fails. A length factor of 0.8 turns 750 ms into 600
// ms, -20 %. A wrong call gives only what arrived and what was expected. Faults of the right call
// are all listed, tone by tone, with the level after frequency and length.
const ExpectCase kExpectCases[] = {
    {"Exact", channelRecord(12), Verdict::Pass, ""},
    {"WithinLimits", channelRecord(12, 1.004, 1.09, -29.9), Verdict::Pass, ""},
    {"OtherChannel", channelRecord(13), Verdict::Fail, "channel 13 arrived, channel 12 expected"},
    {"OtherKind", service(2), Verdict::Fail, "service 2 arrived, channel 12 expected"},
    {"Unknown", unknown(), Verdict::Fail, "an unknown call arrived, channel 12 expected"},
    {"OffFrequency", channelRecord(12, 1.01), Verdict::Fail, "tone 1 1253.4 Hz is +1.0 % from 1241 Hz, limit 0.5 %"},
    // Just beyond the limit is written with the decimals that show it.
    {"JustOffFrequency", channelRecord(12, 1.0054), Verdict::Fail,
     "tone 1 1247.7 Hz is +0.54 % from 1241 Hz, limit 0.5 %"},
    {"ShortTone", channelRecord(12, 1.0, 0.8), Verdict::Fail, "tone 2 600 ms is -20.0 % from 750 ms, limit 10 %"},
    {"Quiet", channelRecord(12, 1.0, 1.0, -34.2), Verdict::Fail,
     "tone 1 -34.2 dBFS is below -30 dBFS; tone 2 -34.2 dBFS is below -30 dBFS"},
    {"EveryLimit", channelRecord(12, 0.98, 1.5, -40), Verdict::Fail,
     "tone 1 1216.2 Hz is -2.0 % from 1241 Hz, limit 0.5 %; tone 1 -40.0 dBFS is below -30 dBFS; "
     "tone 2 1125 ms is +50.0 % from 750 ms, limit 10 %; tone 2 -40.0 dBFS is below -30 dBFS"},
};

INSTANTIATE_TEST_SUITE_P(Table, ExpectVerdicts, testing::ValuesIn(kExpectCases),
                         [](const testing::TestParamInfo<ExpectCase>& info) { return std::string(info.param.name); });

TEST(Runner, NothingWithinTheWindow) {
  FakeConsole console;
  Runner run(plan(kSendExpect), console);
  run.start();
  ASSERT_TRUE(run.deadline().has_value());
  // The window opens when the step starts, at clock 100, and 5 s later is 105.
  EXPECT_DOUBLE_EQ(*run.deadline(), 105.0);
  console.seconds = 104.9;
  run.tick();
  EXPECT_FALSE(run.done());
  console.seconds = 107.0;  // a late tick ends it all the same
  run.tick();
  ASSERT_TRUE(run.done());
  EXPECT_EQ(run.outcomes()[1].verdict, Verdict::Fail);
  EXPECT_EQ(run.outcomes()[1].reason, "nothing within 5 s");
  EXPECT_FALSE(run.outcomes()[1].record.has_value());
}

TEST(Runner, RecordAfterTheWindowIsNotTaken) {
  FakeConsole console;
  Runner run(plan(kSendExpect), console);
  run.start();
  console.seconds = 105.5;  // the deadline passed before the tick came
  // offer() looks at the clock itself: the call is the right one, but at 105.5 the window has
  // closed, so the step fails as if nothing had come, with no tick needed.
  run.offer(channelRecord(12));
  ASSERT_TRUE(run.done());
  EXPECT_EQ(run.outcomes()[1].reason, "nothing within 5 s");
  EXPECT_FALSE(run.outcomes()[1].record.has_value());
}

TEST(Runner, FirstRecordWinsAndLaterOnesGoToNoStep) {
  FakeConsole console;
  Runner run(plan("[[step]]\nexpect = \"channel 12\"\n[[step]]\nwait = 3\n"), console);
  run.start();
  // A wrong call ends the expect step at once instead of leaving it open for a better one, so the
  // right call that follows comes too late.
  run.offer(channelRecord(13));
  run.offer(channelRecord(12));  // during the wait: no expect step takes it
  EXPECT_EQ(run.outcomes()[0].reason, "channel 13 arrived, channel 12 expected");
  EXPECT_EQ(run.current(), 1u);
  EXPECT_FALSE(run.outcomes()[1].record.has_value());
}

TEST(Runner, AskPromptWaitAndAnswers) {
  FakeConsole console;
  Runner run(plan(R"(
[[step]]
prompt = "Press the key"
[[step]]
ask = "Did it light?"
[[step]]
wait = 2
[[step]]
ask = "And now?"
[[step]]
wait = 0
)"),
             console);
  std::vector<std::string> events;
  // Set before start(), because the prompt step begins and ends inside that call and its events
  // would otherwise be missed.
  run.onStepStarted = [&](std::size_t i) { events.push_back("start " + std::to_string(i)); };
  run.onStepEnded = [&](std::size_t i) { events.push_back("end " + std::to_string(i)); };
  run.onEnded = [&] { events.push_back("ended"); };
  run.start();
  EXPECT_TRUE(run.asking());
  EXPECT_EQ(run.current(), 1u);
  EXPECT_EQ(run.prompt(), "Press the key");  // shown while the next step waits
  // The answer ends the question and takes the prompt with it, and the next step, the wait, starts
  // within the same call.
  run.answer(true);
  EXPECT_EQ(run.prompt(), "");
  EXPECT_FALSE(run.asking());
  run.answer(false);  // no question: ignored
  EXPECT_EQ(run.current(), 2u);
  console.seconds += 2.0;
  run.tick();
  ASSERT_TRUE(run.asking());
  run.answer(false);
  ASSERT_TRUE(run.done());  // the wait of 0 s ends at once
  const auto& o = run.outcomes();
  EXPECT_EQ(o[0].verdict, Verdict::Pass);
  EXPECT_EQ(o[1].verdict, Verdict::Pass);
  EXPECT_EQ(o[1].answer, true);
  EXPECT_EQ(o[2].verdict, Verdict::Pass);
  EXPECT_EQ(o[3].verdict, Verdict::Fail);
  EXPECT_EQ(o[3].reason, "answered no");
  EXPECT_EQ(o[4].verdict, Verdict::Pass);
  // The wait ran from clock 100 to 102, which is 0 to 2 s in the recording and 2000000
  // microseconds on the wall clock.
  EXPECT_EQ(o[2].recordingStartS, 0.0);
  EXPECT_EQ(o[2].recordingEndS, 2.0);
  EXPECT_EQ(*o[2].ended - *o[2].started, 2000000);
  EXPECT_EQ(overallVerdict(o), Verdict::Fail);
  // Each step ends before the next one starts, and the end of the run is told once, after the last
  // step.
  EXPECT_EQ(events, (std::vector<std::string>{"start 0", "end 0", "start 1", "end 1", "start 2", "end 2", "start 3",
                                              "end 3", "start 4", "end 4", "ended"}));
}

TEST(Runner, RefusedActionFailsItsStepAndTheRunGoesOn) {
  FakeConsole console;
  console.refuse = "transmit";
  Runner run(plan("mode = 1\n[[step]]\nsend = \"transmit\"\n[[step]]\nsend = \"clear\"\n"), console);
  run.start();
  ASSERT_TRUE(run.done());
  // The refusal does not stop the run: clear is still sent after transmit was turned down.
  EXPECT_EQ(console.done, (std::vector<std::string>{"mode 1", "transmit", "clear"}));
  EXPECT_EQ(run.outcomes()[0].verdict, Verdict::Fail);
  EXPECT_EQ(run.outcomes()[0].reason, "refused: transmit");
  EXPECT_EQ(run.outcomes()[1].verdict, Verdict::Pass);
}

TEST(Runner, SendStepEndsWhenItsSoundHasBeenPlayed) {
  FakeConsole console;
  console.sounding = true;
  Runner run(plan("[[step]]\nsend = \"channel 3\"\n[[step]]\nask = \"Heard?\"\n"), console);
  run.start();
  EXPECT_EQ(run.current(), 0u);
  EXPECT_FALSE(run.asking());
  ASSERT_TRUE(run.deadline().has_value());
  // For a sounding send step the deadline is only the next time to look whether the sound is over.
  // A tick that finds it still playing leaves the step running.
  EXPECT_DOUBLE_EQ(*run.deadline(), 100.0 + Runner::kPlayedLookS);
  run.answer(true);  // no question yet
  run.tick();
  EXPECT_EQ(run.current(), 0u);
  console.sounding = false;
  run.tick();
  EXPECT_EQ(run.outcomes()[0].verdict, Verdict::Pass);
  EXPECT_TRUE(run.asking());
  // The answer given during the sound was dropped, not kept for the question that opened later.
  EXPECT_FALSE(run.outcomes()[1].answer.has_value());
}

TEST(Runner, StopFailsTheStepThatRunsAndLeavesTheRestNotRun) {
  FakeConsole console;
  Runner run(plan("[[step]]\nsend = \"clear\"\n[[step]]\nask = \"ok?\"\n[[step]]\nwait = 1\n"), console);
  int ended = 0;
  run.onEnded = [&] { ++ended; };
  run.start();
  run.stop();
  run.stop();
  // The second stop() finds the run already ended and must not tell it again.
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(run.stopped());
  const auto& o = run.outcomes();
  EXPECT_EQ(o[0].verdict, Verdict::Pass);
  EXPECT_EQ(o[1].verdict, Verdict::Fail);
  EXPECT_EQ(o[1].reason, "stopped");
  EXPECT_EQ(o[2].verdict, Verdict::NotRun);
  EXPECT_FALSE(o[2].started.has_value());
  run.answer(true);  // after the end: nothing changes
  EXPECT_EQ(o[1].reason, "stopped");
}

TEST(Runner, CallsWhileAnActionRuns) {
  FakeConsole console;
  Runner run(plan("[[step]]\nsend = \"channel 1\"\n[[step]]\nexpect = \"channel 1\"\n[[step]]\nsend = "
                  "\"channel 2\"\n[[step]]\nwait = 1\n"),
             console);
  // A record that arrives while the first action plays belongs to no
  // expect step; a stop during the second action ends the run there.
  int actions = 0;
  console.during = [&] {
    // Setting the mode is an action too: count 1 is mode 0, 2 is channel 1 and 3 is channel 2. The
    // hook calls the runner from inside perform(), so the runner has to bear being re-entered
    // there.
    if (++actions == 2) run.offer(channelRecord(1));
    if (actions == 3) run.stop();
  };
  run.start();
  EXPECT_EQ(run.current(), 1u);
  EXPECT_FALSE(run.outcomes()[1].record.has_value());
  // The same call, offered now that the expect step is open, passes it. That starts the channel 2
  // action within offer(), whose hook stops the run.
  run.offer(channelRecord(1, 1.0, 1.0));
  ASSERT_TRUE(run.done());
  const auto& o = run.outcomes();
  EXPECT_EQ(o[1].verdict, Verdict::Pass);
  EXPECT_EQ(o[2].verdict, Verdict::Fail);
  // The console accepts the action after the stop, but the step keeps its "stopped" verdict.
  EXPECT_EQ(o[2].reason, "stopped");
  EXPECT_EQ(o[3].verdict, Verdict::NotRun);
}

TEST(Runner, EmptyPlanNeverStartedStopsWithoutEnding) {
  FakeConsole console;
  Runner run(plan("[[step]]\nwait = 1\n"), console);
  run.stop();  // not started: nothing
  EXPECT_FALSE(run.done());
  // Outcomes exist for each step from construction on, so they can be read before start().
  EXPECT_EQ(run.outcomes()[0].verdict, Verdict::NotRun);
}

}  // namespace
}  // namespace zant::check
