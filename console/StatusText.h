#pragma once
// The texts the status display shows for each action, as the controller
// sets them. One home for them, so what documents or checks the console
// reads the same texts.
#include "plan/Sequences.h"

#include <string>

namespace zant {

// "Mode ZANT", "Mode SR34sip1", "Mode SR34sip2".
std::string modeStatus(ConsoleMode mode);
// " 12 1241/1683": the channel and its two tones.
std::string channelStatus(int channel, const ToneSequence& sequence);
// "DSP-1400", "DNC-700", "LOK-1000", "REM-2100" for tags 1..4.
std::string serviceStatus(int tag);
// "OTB-1139" in mode 0, "OTB-1071/1207" in modes 1 and 2.
std::string clearStatus(ConsoleMode mode);
// "PRD-3300" (the pilot) in mode 0, "PRD-2227/2295" in modes 1 and 2.
std::string transmitStatus(ConsoleMode mode);
// "PRM- - - -" in mode 0, "PRM-2295/2227" in modes 1 and 2.
std::string receiveStatus(ConsoleMode mode);

}  // namespace zant
