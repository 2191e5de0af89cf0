// The rows of the command table and the function of each: what a command
// does once its header is found and its parameter checked.
#include "scpi/Call.h"
#include "scpi/CommandTable.h"
#include "scpi/Limits.h"
#include "scpi/RecordSource.h"
#include "scpi/StatusModel.h"

#include <cstdio>
#include <string>

#ifndef ZANT_VERSION
#error "ZANT_VERSION names the program version (set by CMake from the project version)"
#endif

namespace zant::scpi {

namespace {

using Takes = CommandSpec::Takes;
using Range = CommandSpec::Range;

// String response data: in double quotes, a quote inside doubled.
std::string quoted(std::string_view text) {
  // The text a"b goes out as "a""b", so the client can tell an inner quote from the closing one.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// ---- common commands ----

void clearStatus(Call& c) { c.status.clear(); }
// The row's Range::Byte has held the number to 0..255 before this runs, so the cast to eight bits
// loses nothing. The same goes for *SRE.
void eventEnable(Call& c) { c.status.setEventEnable(std::uint8_t(c.number)); }
void eventEnableQuery(Call& c) { c.reply(std::to_string(c.status.eventEnable())); }
void eventStatusQuery(Call& c) { c.reply(std::to_string(c.status.takeEvents())); }
void identityQuery(Call& c) { c.reply(std::string(kIdentityPrefix) + ZANT_VERSION); }
void operationComplete(Call& c) { c.status.armOperationComplete(c.instrument); }
// Nothing is replied here: the true handed to holdForOutput() is all that sets this apart from
// *WAI, which passes false.
void operationCompleteQuery(Call& c) { c.holdForOutput(true); }
void reset(Call& c) { c.instrument.reset(); }
void serviceEnable(Call& c) { c.status.setServiceEnable(std::uint8_t(c.number)); }
void serviceEnableQuery(Call& c) { c.reply(std::to_string(c.status.serviceEnable())); }
// Whether replies wait is known to the call and not to the status model, so it is handed in.
void statusByteQuery(Call& c) { c.reply(std::to_string(c.status.statusByte(c.repliesWaiting()))); }
void selfTestQuery(Call& c) { c.reply("0"); }
void wait(Call& c) { c.holdForOutput(false); }

// ---- the console ----

void mode(Call& c) { c.instrument.selectMode(c.number); }
void modeQuery(Call& c) { c.reply(std::to_string(c.instrument.mode())); }

// The range check admits every channel from 1 to n, but a channel in that range may have no call
// in the current mode. Such a one is refused with -221 and nothing is sent.
void channel(Call& c) {
  if (c.instrument.channelVacant(c.number)) {
    c.status.report(Error::SettingsConflict);
    return;
  }
  c.heard(c.instrument.sendChannel(c.number));
}

void service(Call& c) { c.heard(c.instrument.sendService(c.number)); }
void clear(Call& c) { c.heard(c.instrument.sendClear()); }

// Whether transmitting is allowed is asked right before the action, since the console's state may
// have changed since the client's last command. The action may run other clients' commands before
// it returns, so nothing learnt about the console beforehand should be relied on afterwards.
void transmit(Call& c) {
  if (!c.instrument.transmitEnabled()) {
    c.status.report(Error::SettingsConflict);
    return;
  }
  c.heard(c.instrument.transmit());
}

// Follows the same order as transmit(): a disabled control gives -221, and only an enabled one is
// worked, its outcome passed to heard().
void receive(Call& c) {
  if (!c.instrument.receiveEnabled()) {
    c.status.report(Error::SettingsConflict);
    return;
  }
  c.heard(c.instrument.receive());
}

// Setting press-to-talk to what it is already does nothing.
void talk(Call& c) {
  if (c.instrument.talking() != c.on) c.heard(c.instrument.setTalk(c.on));
}

void talkQuery(Call& c) { c.reply(c.instrument.talking() ? "1" : "0"); }
void pilotQuery(Call& c) { c.reply(c.instrument.pilotRunning() ? "1" : "0"); }
void displayStatusQuery(Call& c) { c.reply(quoted(c.instrument.statusText())); }
void displayFrequencyQuery(Call& c) { c.reply(quoted(c.instrument.frequencyText())); }
// Goes out as a bare whole number of hertz, while DISPlay:FREQuency? sends the display's text in
// quotes.
void measureFrequencyQuery(Call& c) { c.reply(std::to_string(c.instrument.measuredFrequency())); }
// No reply is made here; nextRecord() gets the longest wait in seconds and sees to the answer.
void decodeNextQuery(Call& c) { c.nextRecord(c.seconds); }
void decodeCountQuery(Call& c) { c.reply(std::to_string(c.records.count())); }
void decodeClear(Call& c) { c.records.clear(); }

// ---- mass memory: recording the input ----

void recordStart(Call& c) {
  using Why = Instrument::RecordingRefusal::Why;
  // An empty result means the recording has started. Otherwise a running recording gives -221 and
  // a system failure -250, while a bad name and an existing file share -257 and are told apart
  // only by the detail.
  const auto refused = c.instrument.startRecording(c.text);
  if (!refused) return;
  const Error e = refused->why == Why::Running  ? Error::SettingsConflict
                  : refused->why == Why::Failed ? Error::MassStorageError
                                                : Error::FileNameError;
  c.status.report(e, refused->detail);
}

void recordStop(Call& c) { c.instrument.stopRecording(); }
void recordStateQuery(Call& c) { c.reply(c.instrument.recording() ? "1" : "0"); }
void recordFileQuery(Call& c) { c.reply(quoted(c.instrument.recordingFile())); }

void recordLengthQuery(Call& c) {
  char text[32];
  // Three decimals are always written, so 12.5 seconds are sent as 12.500. The size passed keeps
  // an overlong number inside the buffer by cutting it.
  std::snprintf(text, sizeof text, "%.3f", c.instrument.recordedSeconds());
  c.reply(text);
}

// ---- plan runs ----

void checkRun(Call& c) {
  using Why = Instrument::CheckRefusal::Why;
  // A bad name gives -257 and a plan that does not load -224. Running and Failed both end as -221,
  // so the detail has to say which it was.
  const auto refused = c.instrument.startCheck(c.text);
  if (!refused) return;
  const Error e = refused->why == Why::Running   ? Error::SettingsConflict
                  : refused->why == Why::BadName ? Error::FileNameError
                  : refused->why == Why::BadPlan ? Error::IllegalParameterValue
                                                 : Error::SettingsConflict;
  c.status.report(e, refused->detail);
}

// The state is one plain word such as IDLE or PASS and goes out without quotes, unlike the texts
// of CHECk:STEP?.
void checkStateQuery(Call& c) { c.reply(c.instrument.checkState()); }

void checkStepQuery(Call& c) {
  // The step is fetched once, so that number, kind and text belong together. With no step running
  // the reply is 0,"","".
  const Instrument::CheckStep s = c.instrument.checkStep();
  c.reply(std::to_string(s.number) + "," + quoted(s.kind) + "," + quoted(s.text));
}

void checkAnswer(Call& c) {
  // The answer is offered first and the refusal read from the result, so no separate look at the
  // state is needed. An answer nobody asked for is reported as -221.
  if (!c.instrument.answerCheck(c.on)) c.status.report(Error::SettingsConflict, "no question is asked");
}

void checkStop(Call& c) { c.instrument.stopCheck(); }
// One line of JSON, as DECode:NEXT? gives a record (arbitrary ASCII response data).
void checkResultQuery(Call& c) { c.reply(c.instrument.checkResult()); }

// ---- the system ----

// The code, then the text in quotes with what happened after a ';'.
void errorNextQuery(Call& c) {
  // Taking the entry removes it, so each query gives the next error. An entry of Error::None is
  // sent as 0,"No error".
  const QueuedError e = c.status.takeError();
  std::string text = errorText(e.error);
  // The detail is joined on before quoting, so quotes inside it are doubled too: a stray
  // CHECk:ANSWer reads back as -221,"Settings conflict;no question is asked".
  if (!e.detail.empty()) text += ";" + e.detail;
  c.reply(std::to_string(errorCode(e.error)) + "," + quoted(text));
}

void errorCountQuery(Call& c) { c.reply(std::to_string(c.status.errorCount())); }
void versionQuery(Call& c) { c.reply(kScpiVersion); }

// A setting and its query are two rows, as findCommand() compares the query mark as well. Fields
// left out mean no parameter and no range, so a row for an integer must name its range too. Where
// two headers could fit the same input, the earlier row would win.
constexpr CommandSpec kCommands[] = {
    {"*CLS", clearStatus},
    {"*ESE", eventEnable, Takes::Integer, Range::Byte},
    {"*ESE?", eventEnableQuery},
    {"*ESR?", eventStatusQuery},
    {"*IDN?", identityQuery},
    {"*OPC", operationComplete},
    {"*OPC?", operationCompleteQuery},
    {"*RST", reset},
    {"*SRE", serviceEnable, Takes::Integer, Range::Byte},
    {"*SRE?", serviceEnableQuery},
    {"*STB?", statusByteQuery},
    {"*TST?", selfTestQuery},
    {"*WAI", wait},
    {"MODE", mode, Takes::Integer, Range::Modes},
    {"MODE?", modeQuery},
    {"CHANnel", channel, Takes::Integer, Range::Channels},
    {"SERVice", service, Takes::Integer, Range::Services},
    {"CLEar", clear},
    {"TRANsmit", transmit},
    {"RECeive", receive},
    {"TALK", talk, Takes::Boolean},
    {"TALK?", talkQuery},
    {"PILot?", pilotQuery},
    {"DISPlay:STATus?", displayStatusQuery},
    {"DISPlay:FREQuency?", displayFrequencyQuery},
    {"MEASure:FREQuency?", measureFrequencyQuery},
    {"DECode:NEXT?", decodeNextQuery, Takes::Seconds},
    {"DECode:COUNt?", decodeCountQuery},
    {"DECode:CLEar", decodeClear},
    {"MMEMory:RECord:STARt", recordStart, Takes::Text},
    {"MMEMory:RECord:STOP", recordStop},
    {"MMEMory:RECord[:STATe]?", recordStateQuery},
    {"MMEMory:RECord:FILE?", recordFileQuery},
    {"MMEMory:RECord:LENGth?", recordLengthQuery},
    {"CHECk:RUN", checkRun, Takes::Text},
    {"CHECk:STATe?", checkStateQuery},
    {"CHECk:STEP?", checkStepQuery},
    {"CHECk:ANSWer", checkAnswer, Takes::Answer},
    {"CHECk:STOP", checkStop},
    {"CHECk:RESult?", checkResultQuery},
    {"SYSTem:ERRor[:NEXT]?", errorNextQuery},
    {"SYSTem:ERRor:COUNt?", errorCountQuery},
    {"SYSTem:VERSion?", versionQuery},
};

}  // namespace

// The array lives as long as the program, which the pointers kept by the compiled patterns and
// returned by findCommand() depend on.
std::span<const CommandSpec> commandRows() { return kCommands; }

}  // namespace zant::scpi
