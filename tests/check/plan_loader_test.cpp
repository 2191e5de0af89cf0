// Plans from their TOML text: a full plan read step by step, every fault a
// plan file can have with the place it names, and every built-in plan.
#include "check/BuiltInPlans.h"
#include "check/PlanLoader.h"
#include "plan/Sequences.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace zant::check {
namespace {

constexpr const char* kGood = R"(title = "Receiver check, mode 1"
mode = 1

[[step]]
send = "channel 12"

[[step]]
ask = "Did the radio signal a call on channel 12?"

[[step]]
prompt = "Press the service key on the radio"
[[step]]
expect = "service 1"
within = 30
hz_tolerance = 0.5
ms_tolerance = 10
level_min = -30

[[step]]
wait = 2.0

[[step]]
send = "mode 2"
[[step]]
send = "channel 28"
[[step]]
expect = "channel 28"
[[step]]
send = "pilot on"
)";

TEST(PlanLoader, ReadsEveryKindOfStep) {
  // The second argument only labels the text: it comes back as the plan's source and stands in
  // front of every error. No file of that name is opened.
  const LoadedPlan loaded = loadPlanText(kGood, "good.toml");
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  const Plan& p = loaded.plan;
  EXPECT_EQ(p.title, "Receiver check, mode 1");
  EXPECT_EQ(p.mode, 1);
  EXPECT_EQ(p.source, "good.toml");
  // ASSERT rather than EXPECT, because the lines below index up to steps[8] and a shorter list
  // would be read out of bounds.
  ASSERT_EQ(p.steps.size(), 9u);
  EXPECT_EQ(p.steps[0].kind, StepKind::Send);
  EXPECT_EQ(p.steps[0].send.what, SendAction::What::Channel);
  EXPECT_EQ(p.steps[0].send.number, 12);
  EXPECT_EQ(p.steps[0].line, 4);
  EXPECT_EQ(p.steps[1].kind, StepKind::Ask);
  EXPECT_EQ(p.steps[1].text, "Did the radio signal a call on channel 12?");
  EXPECT_EQ(p.steps[2].kind, StepKind::Prompt);
  const Step& e = p.steps[3];
  EXPECT_EQ(e.kind, StepKind::Expect);
  EXPECT_EQ(e.expect.kind, decode::Kind::Service);
  EXPECT_EQ(e.expect.number, 1);
  EXPECT_DOUBLE_EQ(e.withinS, 30.0);
  EXPECT_DOUBLE_EQ(e.hzTolerancePct, 0.5);
  EXPECT_DOUBLE_EQ(e.msTolerancePct, 10.0);
  // The level limit is optional and has no default, so its presence must be settled before it is
  // dereferenced.
  ASSERT_TRUE(e.levelMinDbfs.has_value());
  EXPECT_DOUBLE_EQ(*e.levelMinDbfs, -30.0);
  EXPECT_EQ(p.steps[4].kind, StepKind::Wait);
  EXPECT_DOUBLE_EQ(p.steps[4].waitS, 2.0);
  EXPECT_EQ(p.steps[5].send.what, SendAction::What::Mode);
  // Defaults of an expect step.
  EXPECT_DOUBLE_EQ(p.steps[7].withinS, 30.0);
  EXPECT_DOUBLE_EQ(p.steps[7].hzTolerancePct, 1.0);
  EXPECT_DOUBLE_EQ(p.steps[7].msTolerancePct, 20.0);
  EXPECT_FALSE(p.steps[7].levelMinDbfs.has_value());
  EXPECT_EQ(p.steps[8].send.what, SendAction::What::PilotOn);
}

// The issue's own plan as technicians write it in other editors: with
// comments and Cyrillic, saved with CR LF line ends, with a UTF-8 byte order
// mark, the steps as an inline array, keys in another order, whole numbers
// where the plan allows fractions. Each loads to the same steps.
struct WrittenElsewhere {
  const char* name;
  std::string text;
};

// Puts a CR before each LF, so "a\nb" becomes "a\r\nb". The input must have bare LF ends; text
// that already had CR LF would come out with two CRs.
std::string withCrLf(std::string text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Here within, level_min and wait are whole numbers, while the inline array below writes the same
// values as 30.0, -30.0 and 2.0. Since one test body judges both, the loader has to take integers
// and fractions alike. Changing a value here means changing it in the inline array and in the
// test's expectations too.
constexpr const char* kCommented = R"(title = "Проверка приёмника, режим 1"
mode = 1                       # the console mode the plan starts in

[[step]]
send = "channel 12"            # channel N | service N | clear | ...

[[step]]
ask = "Радиостанция приняла вызов по 12 каналу?"

[[step]]
prompt = "Нажмите ДСП на радиостанции"
[[step]]
expect = "service 1"           # any recognised kind and number
within = 30                    # seconds
hz_tolerance = 0.5
ms_tolerance = 10
level_min = -30

[[step]]
wait = 2
)";

// The first three rows share one text and differ only in bytes around it: as it stands, with CR
// LF, and behind the three-byte UTF-8 mark. The last row is written out by hand, with mode before
// title and the expect step's keys reversed, so that expect comes after the limits that belong to
// it. A loader that relied on key order would fail there.
const WrittenElsewhere kElsewhere[] = {
    {"CommentsAndCyrillic", kCommented},
    {"CrLfLineEnds", withCrLf(kCommented)},
    {"ByteOrderMark", "\xEF\xBB\xBF" + std::string(kCommented)},
    {"InlineArrayOfSteps",
     "mode = 1\ntitle = \"Проверка приёмника, режим 1\"\nstep = [\n  { send = \"channel 12\" },\n"
     "  { ask = \"Радиостанция приняла вызов по 12 каналу?\" },\n  { prompt = \"Нажмите ДСП на радиостанции\" },\n"
     "  { level_min = -30.0, ms_tolerance = 10.0, hz_tolerance = 0.5, within = 30.0, expect = \"service 1\" },\n"
     "  { wait = 2.0 },\n]\n"},
};

class PlanWrittenElsewhere : public ::testing::TestWithParam<WrittenElsewhere> {};

TEST_P(PlanWrittenElsewhere, LoadsToTheSameSteps) {
  const LoadedPlan loaded = loadPlanText(GetParam().text, "plan.toml");
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  const Plan& p = loaded.plan;
  EXPECT_EQ(p.title, "Проверка приёмника, режим 1");
  EXPECT_EQ(p.mode, 1);
  // Comments must leave no trace in the count: five steps, however the text was written. The
  // indexing below relies on it.
  ASSERT_EQ(p.steps.size(), 5u);
  EXPECT_EQ(p.steps[0].send.what, SendAction::What::Channel);
  EXPECT_EQ(p.steps[0].send.number, 12);
  EXPECT_EQ(p.steps[1].text, "Радиостанция приняла вызов по 12 каналу?");
  EXPECT_EQ(p.steps[2].text, "Нажмите ДСП на радиостанции");
  const Step& e = p.steps[3];
  EXPECT_EQ(e.expect.kind, decode::Kind::Service);
  EXPECT_EQ(e.expect.number, 1);
  EXPECT_DOUBLE_EQ(e.withinS, 30.0);
  EXPECT_DOUBLE_EQ(e.hzTolerancePct, 0.5);
  EXPECT_DOUBLE_EQ(e.msTolerancePct, 10.0);
  ASSERT_TRUE(e.levelMinDbfs.has_value());
  EXPECT_DOUBLE_EQ(*e.levelMinDbfs, -30.0);
  EXPECT_DOUBLE_EQ(p.steps[4].waitS, 2.0);
}

// The name becomes the last part of the test's name, as in
// Editors/PlanWrittenElsewhere.LoadsToTheSameSteps/CrLfLineEnds. GoogleTest takes only letters,
// digits and underscores there and wants each name once.
INSTANTIATE_TEST_SUITE_P(Editors, PlanWrittenElsewhere, ::testing::ValuesIn(kElsewhere),
                         [](const auto& info) { return std::string(info.param.name); });

struct WrongPlan {
  const char* name;
  const char* text;
  const char* error;  // as the loader gives it, after "wrong.toml:"
};

// Positions count from 1 and point at the part at fault. A bad key is named where the key starts,
// a bad value where the value starts: in send = "channel 27" the opening quote is column 8. A step
// with no kind is named at its [[step]] header, a step with two kinds at the second one's key.
// Vacant channels are judged by the mode in force at that step: channel 29 loads in mode 0 but
// fails once a mode 2 step has gone before it.
const WrongPlan kWrong[] = {
    {"UnknownTopKey", "titel = \"x\"\n[[step]]\nwait = 1\n", "1:1: unknown key titel"},
    {"UnknownStepKey", "[[step]]\nwait = 1\nwithn = 3\n", "3:1: unknown key withn"},
    {"NoKind", "[[step]]\nwait = 1\n[[step]]\nwithin = 3\n",
     "3:1: a step with nothing to do: want send, ask, prompt, expect or wait"},
    {"TwoKinds", "[[step]]\nsend = \"clear\"\nask = \"ok?\"\n", "3:1: a step does one thing: send and ask"},
    {"VacantChannelOfPlanMode", "mode = 0\n[[step]]\nsend = \"channel 27\"\n",
     "3:8: channel 27: mode 0 has no such call"},
    {"VacantAfterModeStep", "mode = 2\n[[step]]\nsend = \"channel 29\"\n", "3:8: channel 29: mode 2 has no such call"},
    {"ModeStepChangesMode",
     "mode = 0\n[[step]]\nsend = \"channel 29\"\n[[step]]\nsend = \"mode 2\"\n[[step]]\nexpect = \"channel 29\"\n",
     "7:10: channel 29: mode 2 has no such call"},
    {"ChannelOutOfRange", "[[step]]\nsend = \"channel 31\"\n", "2:8: channel 31: want a channel from 1 to 30"},
    {"ServiceOutOfRange", "[[step]]\nsend = \"service 5\"\n", "2:8: service 5: want a tag from 1 to 4"},
    {"ExpectServiceOutOfRange", "[[step]]\nexpect = \"service 0\"\n", "2:10: service 0: want a tag from 1 to 4"},
    {"ModeOutOfRange", "[[step]]\nsend = \"mode 3\"\n", "2:8: mode 3: want 0, 1 or 2"},
    {"PlanModeOutOfRange", "mode = 5\n[[step]]\nwait = 1\n", "1:8: mode: want 0, 1 or 2"},
    {"UnknownAction", "[[step]]\nsend = \"channel twelve\"\n",
     "2:8: send = \"channel twelve\": want channel N, service N, clear, transmit, receive, pilot on, pilot off or mode "
     "N"},
    {"UnknownExpectation", "[[step]]\nexpect = \"mode 1\"\n",
     "2:10: expect = \"mode 1\": want channel N, service N, clear, transmit, receive or pilot"},
    {"NegativeWait", "[[step]]\nwait = -1\n", "2:8: wait: want seconds, 0 or more"},
    {"WaitNotANumber", "[[step]]\nwait = \"2\"\n", "2:8: wait: want a number"},
    {"ZeroWithin", "[[step]]\nexpect = \"clear\"\nwithin = 0\n", "3:10: within: want a number above 0"},
    {"NegativeTolerance", "[[step]]\nexpect = \"clear\"\nhz_tolerance = -0.5\n",
     "3:16: hz_tolerance: want a number above 0"},
    {"LimitOnAnotherKind", "[[step]]\nwait = 1\nlevel_min = -30\n", "3:1: level_min belongs to an expect step"},
    {"AskNotText", "[[step]]\nask = 3\n", "2:7: ask: want a string in quotes"},
    {"EmptyPrompt", "[[step]]\nprompt = \"\"\n", "2:10: prompt: empty"},
    {"StepNotTable", "step = 3\n", "1:8: step: want [[step]] tables"},
    {"NoSteps", "title = \"nothing\"\n", "1:1: a plan with no [[step]]"},
    {"TomlSyntax", "[[step]]\nwait = = 1\n", "2:8: "},
};

class WrongPlans : public testing::TestWithParam<WrongPlan> {};

TEST_P(WrongPlans, NamesFileLineAndColumn) {
  const LoadedPlan loaded = loadPlanText(GetParam().text, "wrong.toml");
  ASSERT_FALSE(loaded.ok());
  const std::string want = std::string("wrong.toml:") + GetParam().error;
  // Comparing only the leading part lets one check serve each row, including the one that gives no
  // message. The whole error is printed on failure, since the cut text alone may hide the cause.
  EXPECT_EQ(loaded.error.substr(0, want.size()), want) << loaded.error;
  // The message for broken TOML is not fixed by the table, only its place: in wait = = 1 the
  // second equals sign is column 8. The other rows must match to the last character, so nothing
  // may follow the expected text.
  if (std::string(GetParam().name) != "TomlSyntax") {
    EXPECT_EQ(loaded.error, want);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, WrongPlans, testing::ValuesIn(kWrong),
                         [](const testing::TestParamInfo<WrongPlan>& info) { return std::string(info.param.name); });

TEST(PlanLoader, FileThatCannotBeReadIsNamed) {
  const LoadedPlan missing = loadPlanFile("/nonexistent/plan.toml");
  // A file that cannot be opened has no line or column, so the path is followed directly by the
  // reason, which ends in the system's text for a missing file.
  EXPECT_EQ(missing.error, "/nonexistent/plan.toml: cannot read the plan: No such file or directory");
  // mkstemp overwrites the six X characters in place, so this must be a writable array and not a
  // pointer to a literal. Afterwards path holds the real name.
  char path[] = "/tmp/zant-plan-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  const std::string body = "[[step]]\nwait = 0.5\n";
  ASSERT_EQ(write(fd, body.data(), body.size()), ssize_t(body.size()));
  close(fd);
  const LoadedPlan fromFile = loadPlanFile(path);
  // Removed before the assertions, because a failing ASSERT leaves the test at once and would
  // leave the file behind. The plan is already in memory by then.
  std::remove(path);
  ASSERT_TRUE(fromFile.ok()) << fromFile.error;
  EXPECT_EQ(fromFile.plan.source, path);
  EXPECT_EQ(fromFile.plan.title, path);  // untitled: named after its file
}

TEST(BuiltInPlans, EveryOneIsListedAndSound) {
  const auto names = builtInPlanNames();
  // Six names: the two tests below open a receiver and a transmitter plan for each of modes 0, 1
  // and 2. Adding a built-in plan means raising this number.
  ASSERT_EQ(names.size(), 6u);
  for (const BuiltInPlanName& n : names) {
    // Adds the plan's name to any failure inside the loop, which would otherwise not tell which
    // plan it was.
    SCOPED_TRACE(n.name);
    const std::optional<Plan> plan = builtInPlan(n.name);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->title, n.title);
    EXPECT_EQ(plan->source, n.name);
    ASSERT_FALSE(plan->steps.empty());
    for (const Step& s : plan->steps) {
      EXPECT_FALSE(s.text.empty());
      if (s.kind == StepKind::Send && s.send.what == SendAction::What::Channel) {
        // Vacancy is judged by the mode the plan starts in, not by mode steps on the way. This
        // fits as long as a built-in plan sends its channels in its starting mode; one that
        // switches mode first would need the mode tracked here.
        EXPECT_FALSE(channelVacant(plan->mode, s.send.number)) << s.text;
      }
    }
  }
  // Names must match whole: neither a mode beyond 2 nor the bare beginning of a real name finds a
  // plan.
  EXPECT_FALSE(builtInPlan("receiver-mode-3").has_value());
  EXPECT_FALSE(builtInPlan("receiver").has_value());
}

TEST(BuiltInPlans, ReceiverSendsEveryChannelAndAsks) {
  struct Case {
    int mode, channels;
  };
  for (const Case c : {Case{0, 28}, Case{1, 28}, Case{2, 28}}) {
    const Plan plan = *builtInPlan("receiver-mode-" + std::to_string(c.mode));
    EXPECT_EQ(plan.mode, c.mode);
    // Each channel takes a send and an ask, so 28 channels make 56 steps. The loop reads i + 1, so
    // the count has to be settled first.
    ASSERT_EQ(plan.steps.size(), std::size_t(2 * c.channels)) << c.mode;
    for (std::size_t i = 0; i < plan.steps.size(); i += 2) {
      EXPECT_EQ(plan.steps[i].kind, StepKind::Send);
      EXPECT_EQ(plan.steps[i + 1].kind, StepKind::Ask);
      // The question has to quote the send step's own text, so that the technician is asked about
      // the call just sent.
      EXPECT_NE(plan.steps[i + 1].text.find(plan.steps[i].text), std::string::npos);
    }
  }
}

TEST(BuiltInPlans, TransmitterPromptsAndExpectsEachCall) {
  struct Case {
    int mode;
    std::vector<std::string> expected;
  };
  // The calls in the order the plan must expect them. Mode 0 ends with the pilot and has neither
  // transmit nor receive; modes 1 and 2 have both and no pilot.
  const Case cases[] = {
      {0, {"service 1", "service 2", "service 3", "service 4", "clear", "pilot"}},
      {1, {"service 1", "service 2", "service 3", "service 4", "clear", "transmit", "receive"}},
      {2, {"service 1", "service 2", "service 3", "service 4", "clear", "transmit", "receive"}},
  };
  for (const Case& c : cases) {
    const Plan plan = *builtInPlan("transmitter-mode-" + std::to_string(c.mode));
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
      if (plan.steps[i].kind != StepKind::Expect) continue;
      // An expect step in first place would make i - 1 wrap round to a huge index, as i is
      // unsigned.
      ASSERT_GT(i, 0u);
      EXPECT_EQ(plan.steps[i - 1].kind, StepKind::Prompt);
      expected.push_back(expectationText(plan.steps[i].expect));
      // The step's text must equal the text made from its parsed expectation, so what the
      // technician reads and what is judged cannot drift apart.
      EXPECT_EQ(expected.back(), plan.steps[i].text);
    }
    // Comparing whole vectors checks order and count as well, so a repeated, missing or extra
    // expectation fails.
    EXPECT_EQ(expected, c.expected) << c.mode;
  }
}

}  // namespace
}  // namespace zant::check
