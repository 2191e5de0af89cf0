#pragma once
// The tone sequences the console sends: for every action and mode, its two
// tones, how many tone blocks it lasts, the block at which the second tone
// starts, and whether the 3300 Hz pilot is mixed in. The controller plays
// exactly these; whatever recognises or checks the console's sound reads
// them from here.
#include "plan/Blocks.h"
#include "plan/TonePlan.h"

#include <cstdint>

namespace zant {

struct ToneSequence {
  std::int32_t firstHz = 0;
  std::int32_t secondHz = 0;  // equal to firstHz for a one-tone sequence
  int blocks = 0;             // tone blocks of kToneBlockSamples samples
  int switchBlock = -1;       // first block of secondHz; -1 for one tone throughout
  bool pilotMix = false;      // each sample is 0.42 tone + 0.42 pilot instead of 0.85 tone

  // Blocks of the first tone (all of them when there is no switch).
  int firstBlocks() const { return switchBlock < 0 ? blocks : switchBlock; }
};

inline constexpr int kNoSwitch = -1;
inline constexpr int kBlocksChannelZant = 30, kSwitchChannelZant = 15;  // two tones of 750 ms
inline constexpr int kBlocksShort = 10, kSwitchShort = 5;               // two tones of 250 ms
inline constexpr int kBlocksService = 80;                               // 4 s
inline constexpr int kBlocksClearZant = 31;                             // 1.55 s
inline constexpr int kBlocksTransmit = 4, kSwitchTransmit = 2;          // two tones of 100 ms

// Channel n (1..30) of the mode's plan. A vacant row of mode 2 has no tones
// (both 0); a vacant row of modes 0 and 1 keeps the tones of the other mode.
ToneSequence channelSequence(ConsoleMode mode, int channel);
// Service call of tag 1..4: one tone for 4 s, with the pilot mixed in mode 0.
ToneSequence serviceSequence(ConsoleMode mode, int tag);
// Clear: 1139 Hz with the pilot in mode 0; tones 1 then 2 in modes 1 and 2.
ToneSequence clearSequence(ConsoleMode mode);
// Transmit and receive tones of modes 1 and 2 (mode 0 switches the pilot
// stream instead).
ToneSequence transmitSequence();
ToneSequence receiveSequence();
// Whether "ПРД"/"ПРМ" (and press-to-talk) send those tones in the mode.
bool sendsTransmitTones(ConsoleMode mode);

// Whether channel n is vacant (its button disabled) in the mode.
bool channelVacant(ConsoleMode mode, int channel);

}  // namespace zant
