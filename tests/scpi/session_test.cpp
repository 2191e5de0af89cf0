// One client's protocol against a console stand-in: message splitting,
// headers in their forms and paths, parameters, refusals with their codes,
// the status registers, the error queue, the input limit, and the holds of
// *WAI and *OPC?.
#include "scpi/Session.h"

#include "scpi/Error.h"
#include "scpi/FakeInstrument.h"
#include "scpi/Limits.h"
#include "scpi/RecordQueue.h"
#include "scpi/StatusModel.h"
#include "support/CaseName.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zant::test {
namespace {

using Lines = std::vector<std::string>;

class SessionTest : public ::testing::Test {
 protected:
  // The session never asks for what the console would refuse.
  void TearDown() override { EXPECT_EQ(instrument.fault(), ""); }

  // Sends one message with its line feed; the replies it gave.
  Lines send(std::string_view message) { return receive(std::string(message) + "\n"); }
  Lines receive(std::string_view bytes) {
    replies.lines.clear();
    EXPECT_EQ(session.receive(bytes), bytes.size());
    return replies.lines;
  }
  // The error queue, emptied.
  std::vector<int> errors() {
    std::vector<int> codes;
    while (status.errorCount() > 0) codes.push_back(scpi::errorCode(status.takeError().error));
    return codes;
  }

  FakeInstrument instrument;
  scpi::StatusModel status;
  scpi::RecordQueue records;
  FakeReplies replies;
  scpi::Session session{instrument, status, records, replies};
};

// A case of a table of messages by its place in the table and its message
// in letters and digits ("31_CHAN_27"; "22_empty" for an empty message, the
// first bytes in hexadecimal for one without letters or digits: "36_x3a").
template <typename Case>
std::string messageCaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string text = caseNamePart(info.param.message);
  while (!text.empty() && text.back() == '_') text.pop_back();
  while (!text.empty() && text.front() == '_') text.erase(0, 1);
  if (!text.empty()) return caseName(info.index, text);
  const std::string message = info.param.message;
  if (message.empty()) return caseName(info.index, "empty");
  std::string hex = "x";
  for (std::size_t i = 0; i < message.size() && i < 4; ++i) {
    hex += "0123456789abcdef"[(static_cast<unsigned char>(message[i]) >> 4) & 15];
    hex += "0123456789abcdef"[static_cast<unsigned char>(message[i]) & 15];
  }
  return caseName(info.index, hex);
}

struct Refusal {
  const char* message;
  int code;
};

class RefusalTest : public SessionTest, public ::testing::WithParamInterface<Refusal> {};

// Each refusal leaves its code, and nothing happens on the console.
TEST_P(RefusalTest, LeavesItsCodeAndDoesNothing) {
  EXPECT_EQ(send(GetParam().message), Lines{});
  EXPECT_EQ(errors(), std::vector<int>{GetParam().code});
  EXPECT_EQ(instrument.actions, Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RefusalTest,
    ::testing::Values(
        // unknown headers, also forms between the short and the long one
        Refusal{"FOO", -113}, Refusal{"CHANN 5", -113}, Refusal{"CHA 5", -113}, Refusal{"*IDN", -113},
        Refusal{"MODE:CHAN 5", -113}, Refusal{"SYST:ERR:NEXT:MORE?", -113}, Refusal{"A:B:C:D:E", -113},
        Refusal{"CHAN? 5", -113},
        // missing and surplus parameters
        Refusal{"CHAN", -109}, Refusal{"MODE  ", -109}, Refusal{"TALK", -109}, Refusal{"*ESE", -109},
        Refusal{"MODE 1,2", -108}, Refusal{"*IDN? 1", -108}, Refusal{"CLE 1", -108}, Refusal{"MODE? 1", -108},
        // numbers out of range, rounded first
        Refusal{"MODE 7", -222}, Refusal{"MODE -1", -222}, Refusal{"MODE 2.5", -222}, Refusal{"CHAN 0", -222},
        Refusal{"CHAN 31", -222}, Refusal{"CHAN 0.4", -222}, Refusal{"CHAN 1e400", -222}, Refusal{"SERV 5", -222},
        Refusal{"SERV 0", -222}, Refusal{"*ESE 256", -222},
        // values and types that do not belong
        Refusal{"TALK MAYBE", -224}, Refusal{"TALK ONN", -224}, Refusal{"MODE ABC", -104}, Refusal{"MODE 'x'", -104},
        Refusal{"TALK \"ON\"", -104},
        // the console refuses: vacant channel, latch already released
        Refusal{"CHAN 27", -221}, Refusal{"CHAN 28", -221}, Refusal{"REC", -221},
        // malformed
        Refusal{"MODE 1 2", -102}, Refusal{"CHAN#5", -102}, Refusal{":", -102}, Refusal{"*", -102},
        Refusal{"MODE ,", -102}, Refusal{"MODE 1,", -102}, Refusal{"MODE 'open", -102}, Refusal{"MODE 1e", -102},
        Refusal{"MODE .", -102}, Refusal{"MODE 1.2.3", -102}, Refusal{"SYST::ERR?", -102}, Refusal{"DISP:", -102},
        Refusal{"5 MODE", -102}, Refusal{"MODE\xff", -102}, Refusal{"\xd0\x9f\xd0\xa0\xd0\x94", -102},
        // a record's wait: seconds from 0 to an hour, one number
        Refusal{"DEC:NEXT? -1", -222}, Refusal{"DEC:NEXT? 3601", -222}, Refusal{"DEC:NEXT? 1e400", -222},
        Refusal{"DEC:NEXT? ON", -104}, Refusal{"DEC:NEXT? '2'", -104}, Refusal{"DEC:NEXT? 1,2", -108}),
    messageCaseName<Refusal>);

struct Accepted {
  const char* message;
  Lines actions;
};

class AcceptedTest : public SessionTest, public ::testing::WithParamInterface<Accepted> {};

TEST_P(AcceptedTest, ActsWithoutError) {
  EXPECT_EQ(send(GetParam().message), Lines{});
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(instrument.actions, GetParam().actions);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AcceptedTest,
    ::testing::Values(
        Accepted{"CHAN 5", {"CHAN 5"}}, Accepted{"chan 5", {"CHAN 5"}}, Accepted{"CHANNEL 5", {"CHAN 5"}},
        Accepted{":ChanNel 5", {"CHAN 5"}}, Accepted{" \t CHAN \t 5 \t", {"CHAN 5"}}, Accepted{"CHAN +5", {"CHAN 5"}},
        Accepted{"CHAN 5.0", {"CHAN 5"}}, Accepted{"CHAN 4.6", {"CHAN 5"}}, Accepted{"CHAN 0.5E1", {"CHAN 5"}},
        Accepted{"CHAN .5e+1", {"CHAN 5"}}, Accepted{"MODE 1;CHAN 27", {"MODE 1", "CHAN 27"}},
        Accepted{"MODE 2;CHAN 28;MODE 0;CHAN 29", {"MODE 2", "CHAN 28", "MODE 0", "CHAN 29"}},
        Accepted{"SERV 4", {"SERV 4"}}, Accepted{"service 1", {"SERV 1"}}, Accepted{"CLE;CLEAR", {"CLEAR", "CLEAR"}},
        Accepted{"TRAN;REC", {"TRANSMIT", "RECEIVE"}}, Accepted{"TRANSMIT;RECEIVE", {"TRANSMIT", "RECEIVE"}},
        Accepted{"TALK ON;TALK OFF", {"TALK DOWN", "TALK UP"}}, Accepted{"talk 1;talk 0", {"TALK DOWN", "TALK UP"}},
        // setting what is set already changes nothing
        Accepted{"TALK OFF;TALK ON;TALK 1", {"TALK DOWN"}}, Accepted{"*RST", {"RESET"}},
        // empty units and messages
        Accepted{"MODE 1;;MODE 2;", {"MODE 1", "MODE 2"}}, Accepted{"", {}}, Accepted{"  ;  ", {}}),
    messageCaseName<Accepted>);

struct Query {
  const char* message;
  Lines replies;
};

class QueryTest : public SessionTest, public ::testing::WithParamInterface<Query> {};

TEST_P(QueryTest, RepliesOneLineEach) {
  EXPECT_EQ(send(GetParam().message), GetParam().replies);
  EXPECT_EQ(errors(), std::vector<int>{});
}

INSTANTIATE_TEST_SUITE_P(
    Replies, QueryTest,
    ::testing::Values(Query{"MODE?", {"0"}}, Query{"MODE 2;MODE?", {"2"}}, Query{"TALK?", {"0"}}, Query{"PIL?", {"0"}},
                      Query{"TALK ON;TALK?;PILOT?", {"1", "1"}}, Query{"DISP:STAT?", {"\"Mode ZANT\""}},
                      Query{"display:frequency?", {"\"01071\""}}, Query{"MEAS:FREQ?", {"1071"}},
                      Query{"MEASURE:FREQUENCY?", {"1071"}}, Query{"SYST:VERS?", {"1999.0"}},
                      Query{"system:version?", {"1999.0"}}, Query{"SYST:ERR?", {"0,\"No error\""}},
                      Query{"SYSTEM:ERROR:NEXT?", {"0,\"No error\""}}, Query{"SYST:ERR:COUN?", {"0"}},
                      Query{"*TST?", {"0"}}, Query{"*ESE?", {"0"}}, Query{"*SRE?", {"0"}},
                      Query{"*ESE 36;*ESE?", {"36"}}, Query{"DEC:COUN?", {"0"}}, Query{"DECODE:NEXT?", {""}},
                      Query{"DEC:NEXT? 0", {""}}, Query{"DEC:NEXT? 0.0", {""}}, Query{"*OPC?", {"1"}},
                      // the path: a header without ':' continues the last one's
                      Query{"DISP:STAT?;FREQ?", {"\"Mode ZANT\"", "\"01071\""}},
                      Query{"SYST:ERR?;*ESE?;ERR:COUN?;:MODE?", {"0,\"No error\"", "0", "0", "0"}},
                      Query{"SYST:ERR:NEXT?;COUN?", {"0,\"No error\"", "0"}}),
    messageCaseName<Query>);

// Plan runs: a start by name and its refusals with their codes, the state,
// the step, YES or NO as the answer, the stop and the result as JSON.
TEST_F(SessionTest, CheckCommandsReachThePlanRuns) {
  EXPECT_EQ(send("CHEC:STAT?;RES?"), (Lines{"IDLE", "{\"verdict\":\"fail\"}"}));
  EXPECT_EQ(send("CHEC:ANSW YES"), Lines{});
  EXPECT_EQ(errors(), std::vector<int>{-221});
  EXPECT_EQ(send("CHECK:RUN \"running\";RUN '../x.toml';RUN \"bad.toml\";RUN receiver"), Lines{});
  EXPECT_EQ(errors(), (std::vector<int>{-221, -257, -224, -104}));
  EXPECT_EQ(send("CHECk:RUN \"receiver-mode-1\";STATE?;STEP?"), (Lines{"ASKING", "2,\"ask\",\"Lit \"\"up\"\"?\""}));
  EXPECT_EQ(send("CHEC:ANSW MAYBE;ANSW \"YES\";ANSW;ANSWER no;ANSW yes;STOP"), Lines{});
  EXPECT_EQ(errors(), (std::vector<int>{-224, -104, -109}));
  EXPECT_EQ(instrument.actions, (Lines{"CHECK YES", "CHECK RUN running", "CHECK RUN ../x.toml", "CHECK RUN bad.toml",
                                       "CHECK RUN receiver-mode-1", "CHECK NO", "CHECK YES", "CHECK STOP"}));
}

TEST_F(SessionTest, IdentifiesWithTheProgramVersion) {
  const Lines idn = send("*IDN?");
  ASSERT_EQ(idn.size(), 1u);
  EXPECT_EQ(idn[0], std::string(scpi::kIdentityPrefix) + ZANT_VERSION);
  EXPECT_FALSE(std::string(ZANT_VERSION).empty());
}

TEST_F(SessionTest, PathDoesNotReachBackToTheRoot) {
  EXPECT_EQ(send("DISP:STAT?;MODE?"), Lines{"\"Mode ZANT\""});
  EXPECT_EQ(errors(), std::vector<int>{-113});
  // A new message starts at the root again.
  EXPECT_EQ(send("DISP:STAT?"), Lines{"\"Mode ZANT\""});
  EXPECT_EQ(send("MODE?"), Lines{"0"});
}

TEST_F(SessionTest, QuotesInsideTextsAreDoubled) {
  instrument.status = "a\"b";
  EXPECT_EQ(send("DISP:STAT?"), Lines{"\"a\"\"b\""});
}

TEST_F(SessionTest, AnErrorInOneUnitLeavesTheOthers) {
  EXPECT_EQ(send("MODE 1;CHAN 31;FOO;CHAN 27;*OPC?"), Lines{"1"});
  EXPECT_EQ(errors(), (std::vector<int>{-222, -113}));
  EXPECT_EQ(instrument.actions, (Lines{"MODE 1", "CHAN 27"}));
}

TEST_F(SessionTest, MessagesEndAtLineFeedsWithOrWithoutCarriageReturn) {
  // Several messages in one read, one message over many reads.
  EXPECT_EQ(receive("MODE 1\r\nMODE?\nMODE 2\r\n*OPC?\r\n"), (Lines{"1", "1"}));
  const std::string split = "CHAN 12;MODE?\r\n";
  Lines got;
  for (const char c : split) {
    const Lines r = receive(std::string_view(&c, 1));
    got.insert(got.end(), r.begin(), r.end());
  }
  EXPECT_EQ(got, Lines{"2"});
  // A carriage return elsewhere is white space; a ';' in quotes is text.
  EXPECT_EQ(send("MODE\r0;MODE?"), Lines{"0"});
  EXPECT_EQ(send("TALK 'a;b';MODE?"), Lines{"0"});
  EXPECT_EQ(errors(), std::vector<int>{-104});
  EXPECT_EQ(instrument.actions, (Lines{"MODE 1", "MODE 2", "CHAN 12", "MODE 0"}));
}

TEST_F(SessionTest, EndOfInputEndsTheLastMessage) {
  EXPECT_EQ(receive("MODE 1\nCHAN 5"), Lines{});
  EXPECT_EQ(instrument.actions, Lines{"MODE 1"});
  session.endOfInput();
  EXPECT_EQ(instrument.actions, (Lines{"MODE 1", "CHAN 5"}));
  EXPECT_TRUE(session.finished());
  EXPECT_EQ(session.receive("MODE 2\n"), 0u);
}

TEST_F(SessionTest, EventRegisterTakesEachErrorClass) {
  using S = scpi::StatusModel;
  struct Case {
    const char* message;
    int bits;
  };
  const Case cases[] = {
      {"FOO", S::kCommandError},
      {"MODE 9", S::kExecutionError},
      {"CHAN 27", S::kExecutionError},
      {"*OPC", S::kOperationComplete},
      {"FOO;MODE 9", S::kCommandError | S::kExecutionError},
  };
  for (const Case& c : cases) {
    send(c.message);
    EXPECT_EQ(send("*ESR?"), Lines{std::to_string(c.bits)}) << c.message;
    // Reading clears it; the errors stay in their queue.
    EXPECT_EQ(send("*ESR?"), Lines{"0"}) << c.message;
    errors();
  }
}

TEST_F(SessionTest, StatusByteSummarisesErrorsEventsAndReplies) {
  EXPECT_EQ(send("*STB?"), Lines{"0"});
  send("FOO");
  EXPECT_EQ(send("*STB?"), Lines{"4"});  // error available
  send("*ESE 32");
  EXPECT_EQ(send("*STB?"), Lines{"36"});  // and the enabled command error
  send("*SRE 32");
  EXPECT_EQ(send("*STB?"), Lines{"100"});  // and the master summary
  replies.waiting = true;
  EXPECT_EQ(send("*STB?"), Lines{"116"});  // and a reply waiting
  replies.waiting = false;
  send("*CLS");
  EXPECT_EQ(send("*STB?;*ESR?;SYST:ERR:COUN?;*ESE?"), (Lines{"0", "0", "0", "32"}));
}

TEST_F(SessionTest, FullErrorQueueEndsInQueueOverflow) {
  for (int i = 0; i < 40; ++i) send(i < 20 ? "FOO" : "MODE 9");
  EXPECT_EQ(send("SYST:ERR:COUN?"), Lines{std::to_string(scpi::kErrorQueueLength)});
  std::vector<int> want(scpi::kErrorQueueLength - 1, -113);
  std::fill(want.begin() + 20, want.end(), -222);
  want.push_back(-350);
  EXPECT_EQ(errors(), want);
  EXPECT_EQ(send("SYST:ERR?"), Lines{"0,\"No error\""});
  // The overflow is a device error, besides the classes of what came.
  EXPECT_EQ(send("*ESR?"), Lines{std::to_string(scpi::StatusModel::kCommandError | scpi::StatusModel::kExecutionError |
                                                scpi::StatusModel::kDeviceError)});
}

TEST_F(SessionTest, ErrorTextsAreTheStandardOnes) {
  send("FOO;CHAN;CHAN 27;CHAN 0;TALK X;MODE 1 2");
  EXPECT_EQ(send("SYST:ERR?;ERR?;ERR?;ERR?;ERR?;ERR?"),
            (Lines{"-113,\"Undefined header\"", "-109,\"Missing parameter\"", "-221,\"Settings conflict\"",
                   "-222,\"Data out of range\"", "-224,\"Illegal parameter value\"", "-102,\"Syntax error\""}));
}

TEST_F(SessionTest, OverlongMessageIsDroppedUpToItsLineFeed) {
  // Exactly the limit, with either terminator: executed.
  std::string longest = "MODE 1";
  longest.resize(scpi::kMaxMessageBytes, ' ');
  EXPECT_EQ(receive(longest + "\n"), Lines{});
  EXPECT_EQ(receive(longest + "\r\n"), Lines{});
  EXPECT_EQ(errors(), std::vector<int>{});
  EXPECT_EQ(instrument.actions, (Lines{"MODE 1", "MODE 1"}));
  // One byte more: -363 once, nothing of it runs, the next message does.
  std::string over = "MODE 2";
  over.resize(scpi::kMaxMessageBytes + 1, ' ');
  EXPECT_EQ(receive(over + "\nMODE?\n"), Lines{"1"});
  // Ten times the limit, arriving in pieces.
  const std::string piece(scpi::kMaxMessageBytes / 4, 'x');
  for (int i = 0; i < 40; ++i) receive(piece);
  EXPECT_EQ(receive(";MODE 2\nMODE?\n"), Lines{"1"});
  EXPECT_EQ(errors(), (std::vector<int>{-363, -363}));
  EXPECT_EQ(send("*ESR?"), Lines{std::to_string(scpi::StatusModel::kDeviceError)});
}

TEST_F(SessionTest, OperationCompleteQueryWaitsForTheOutput) {
  instrument.startOutput();
  const std::string input = "SERV 4;*OPC?;MODE 1\nMODE?\n";
  replies.lines.clear();
  // Taken up to the end of the held message; the rest stays with the client.
  EXPECT_EQ(session.receive(input), input.find('\n') + 1);
  EXPECT_TRUE(session.held());
  EXPECT_EQ(replies.lines, Lines{});
  EXPECT_EQ(session.receive("MODE?\n"), 0u);
  // Not yet: another look without the output having ended.
  session.resume();
  EXPECT_EQ(replies.lines, Lines{});
  instrument.endOutput();
  session.resume();
  EXPECT_FALSE(session.held());
  EXPECT_EQ(replies.lines, Lines{"1"});
  EXPECT_EQ(instrument.actions, (Lines{"SERV 4", "MODE 1"}));
  EXPECT_EQ(receive("MODE?\n"), Lines{"1"});
}

TEST_F(SessionTest, WaitHoldsTheFollowingCommandsWithoutAReply) {
  instrument.startOutput();
  EXPECT_EQ(send("*WAI;CHAN 3;MODE?"), Lines{});
  EXPECT_EQ(instrument.actions, Lines{});
  // The output became idle and busy again (a newer sequence): what came
  // before the wait is over all the same.
  instrument.endOutput();
  instrument.startOutput();
  session.resume();
  EXPECT_EQ(replies.lines, Lines{"0"});
  EXPECT_EQ(instrument.actions, Lines{"CHAN 3"});
}

TEST_F(SessionTest, OperationCompleteCommandSetsItsBitWhenTheOutputEnds) {
  instrument.startOutput();
  send("*OPC");
  status.checkOperationComplete(instrument);
  EXPECT_EQ(send("*ESR?"), Lines{"0"});
  instrument.endOutput();
  status.checkOperationComplete(instrument);
  EXPECT_EQ(send("*ESR?"), Lines{"1"});
  // *CLS forgets a waiting *OPC.
  instrument.startOutput();
  send("*OPC;*CLS");
  instrument.endOutput();
  status.checkOperationComplete(instrument);
  EXPECT_EQ(send("*ESR?"), Lines{"0"});
}

TEST_F(SessionTest, DecodeCommandsReadTheRecordsInOrder) {
  records.push(R"({"kind":"channel","modes":[0],"channel":12})");
  records.push("{\"kind\":\"pilot\",\n\"modes\":[0]}");
  EXPECT_EQ(send("DEC:COUN?"), Lines{"2"});
  EXPECT_EQ(send("DEC:NEXT?;COUN?"), (Lines{R"({"kind":"channel","modes":[0],"channel":12})", "1"}));
  EXPECT_EQ(send("DECODE:NEXT?"), Lines{R"({"kind":"pilot", "modes":[0]})"});
  EXPECT_EQ(send("DEC:NEXT?"), Lines{""});
  records.push("{}");
  EXPECT_EQ(send("DEC:CLE;COUN?;NEXT?"), (Lines{"0", ""}));
}

TEST(RecordQueueTest, KeepsTheNewestWhenFull) {
  scpi::RecordQueue q;
  for (std::size_t i = 0; i < scpi::RecordQueue::kCapacity + 5; ++i) q.push(std::to_string(i));
  EXPECT_EQ(q.count(), scpi::RecordQueue::kCapacity);
  EXPECT_EQ(q.next(), std::optional<std::string>("5"));
}

// Each arrival is noticed; a drop once, until a record is read or the
// records are cleared.
TEST(RecordQueueTest, NoticesArrivalsAndDrops) {
  scpi::RecordQueue q;
  int arrived = 0, dropped = 0;
  q.setNotices([&] { ++arrived; }, [&] { ++dropped; });
  for (std::size_t i = 0; i < scpi::RecordQueue::kCapacity; ++i) q.push("x");
  EXPECT_EQ(dropped, 0);
  q.push("x");
  q.push("x");
  EXPECT_EQ(dropped, 1);
  EXPECT_TRUE(q.next());
  q.push("x");
  q.push("x");
  EXPECT_EQ(dropped, 2);
  q.clear();
  for (std::size_t i = 0; i <= scpi::RecordQueue::kCapacity; ++i) q.push("x");
  EXPECT_EQ(dropped, 3);
  EXPECT_EQ(arrived, int(2 * scpi::RecordQueue::kCapacity + 5));
  q.setNotices(nullptr, nullptr);
  q.push("x");
  EXPECT_EQ(arrived, int(2 * scpi::RecordQueue::kCapacity + 5));
}

TEST_F(SessionTest, NextRecordWithATimeWaitsForOne) {
  // One already there: at once.
  records.push("{\"n\":1}");
  EXPECT_EQ(send("DEC:NEXT? 5"), Lines{"{\"n\":1}"});
  // None there: held, the rest of the message with it.
  EXPECT_EQ(send("DEC:NEXT? 5;:MODE 1;:MODE?"), Lines{});
  EXPECT_TRUE(session.held());
  ASSERT_TRUE(session.holdEnds());
  EXPECT_GT(*session.holdEnds(), scpi::Session::Clock::now() + std::chrono::seconds(4));
  EXPECT_EQ(session.receive("MODE?\n"), 0u);
  session.resume();
  EXPECT_EQ(replies.lines, Lines{});
  EXPECT_EQ(instrument.actions, Lines{});
  records.push("{\"n\":2}");
  session.resume();
  EXPECT_FALSE(session.held());
  EXPECT_EQ(replies.lines, (Lines{"{\"n\":2}", "1"}));
  EXPECT_EQ(errors(), std::vector<int>{});
}

TEST_F(SessionTest, NextRecordWithATimeAnswersAnEmptyLineWhenItIsUp) {
  const auto asked = scpi::Session::Clock::now();
  EXPECT_EQ(send("DEC:NEXT? 0.1;*OPC?"), Lines{});
  ASSERT_TRUE(waitUntil(
      [&] {
        session.resume();
        return !session.held();
      },
      std::chrono::seconds(5)));
  EXPECT_GE(scpi::Session::Clock::now() - asked, std::chrono::milliseconds(100));
  EXPECT_EQ(replies.lines, (Lines{"", "1"}));
}

// A call whose sound was not heard is an execution error with its cause,
// and *OPC? completes all the same.
TEST_F(SessionTest, ActionNotHeardIsAHardwareError) {
  instrument.unheard = "the sound server refused tone block 0: \"Bad state\" (-15)";
  const std::string entry =
      "-240,\"Hardware error;not heard: the sound server refused tone block 0: \"\"Bad state\"\" (-15)\"";
  for (const char* command : {"CHAN 12", "SERV 1", "CLE", "TRAN", "REC", "TALK ON", "TALK OFF"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(send(std::string(command) + ";*OPC?"), Lines{"1"});
    EXPECT_EQ(send("SYST:ERR?;*ESR?;ERR?"),
              (Lines{entry, std::to_string(scpi::StatusModel::kExecutionError), "0,\"No error\""}));
  }
  // Refused before anything was sent, or sending nothing: no such error.
  for (const char* command : {"CHAN 27", "MODE 2", "*RST", "TALK OFF"}) {
    SCOPED_TRACE(command);
    send(command);
    EXPECT_NE(send("SYST:ERR?"), Lines{entry});
    errors();
  }
}

// The turn's time limit stops a message between two units, never inside
// one, and at least one runs each time; the rest goes on, in order, when
// the session resumes or more input comes.
TEST_F(SessionTest, TimeLimitPausesBetweenUnits) {
  const auto past = scpi::Session::Clock::now();
  const std::string input = "MODE 1;MODE 2;MODE?;MODE 0\nMODE?\n";
  replies.lines.clear();
  EXPECT_EQ(session.receive(input, past), input.find('\n') + 1);
  EXPECT_TRUE(session.paused());
  EXPECT_FALSE(session.held());
  EXPECT_EQ(instrument.actions, Lines{"MODE 1"});
  session.resume(past);
  EXPECT_EQ(instrument.actions, (Lines{"MODE 1", "MODE 2"}));
  // The end of the input waits for the paused message.
  session.endOfInput();
  EXPECT_FALSE(session.finished());
  session.resume(past);
  EXPECT_EQ(replies.lines, Lines{"2"});
  // More input finishes the paused message first.
  EXPECT_EQ(session.receive("MODE?\n"), 6u);
  EXPECT_FALSE(session.paused());
  EXPECT_EQ(instrument.actions, (Lines{"MODE 1", "MODE 2", "MODE 0"}));
  EXPECT_EQ(replies.lines, (Lines{"2", "0"}));
  // Between messages as well.
  EXPECT_EQ(session.receive("MODE 1\nMODE 2\n", past), 7u);
  EXPECT_FALSE(session.paused());
}

// A command that arrives while an action runs pending events is not
// executed inside it: the session's own order is kept.
TEST_F(SessionTest, IsNotReenteredWhileExecuting) {
  std::size_t nested = 99;
  instrument.duringAction = [&] {
    nested = session.receive("MODE 2\n");
    session.resume();
    session.endOfInput();
  };
  send("CHAN 5");
  EXPECT_EQ(nested, 0u);
  EXPECT_EQ(instrument.actions, Lines{"CHAN 5"});
  EXPECT_FALSE(session.finished());
}

TEST_F(SessionTest, HaltedSessionTakesNothingMore) {
  session.halt();
  EXPECT_EQ(session.receive("MODE 1\n"), 0u);
  EXPECT_EQ(instrument.actions, Lines{});
}

}  // namespace
}  // namespace zant::test
