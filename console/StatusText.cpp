/*
 * Builds the status texts from fixed heads and, where tones are shown, the plan's own numbers, so
 * a tone changed there needs no edit here.
 */
#include "console/StatusText.h"

namespace zant {

namespace {

constexpr const char* kModeText[kModeCount] = {"Mode ZANT", "Mode SR34sip1", "Mode SR34sip2"};
// Indexed by the service tag without a range check, so tags must lie in 1 to 4; index 0 is a
// filler.
constexpr const char* kServiceText[5] = {"", "DSP-", "DNC-", "LOK-", "REM-"};

std::string pair(const char* head, const ToneSequence& s) {
  return head + std::to_string(s.firstHz) + "/" + std::to_string(s.secondHz);
}

}  // namespace

std::string modeStatus(ConsoleMode mode) { return kModeText[mode]; }

std::string channelStatus(int channel, const ToneSequence& sequence) {
  // The head ends in a space: channel 12 gives " 12 " in front of "1241/1683".
  return pair((" " + std::to_string(channel) + " ").c_str(), sequence);
}

std::string serviceStatus(int tag) { return kServiceText[tag] + std::to_string(ServiceTones[tag]); }

std::string clearStatus(ConsoleMode mode) {
  if (mode == 0) return "OTB-" + std::to_string(ClearTone);
  return pair("OTB-", clearSequence(mode));
}

std::string transmitStatus(ConsoleMode mode) {
  if (mode == 0) return "PRD-" + std::to_string(PilotTone);
  return pair("PRD-", transmitSequence());
}

std::string receiveStatus(ConsoleMode mode) {
  if (mode == 0) return "PRM- - - -";
  return pair("PRM-", receiveSequence());
}

}  // namespace zant
