#pragma once
// The console window's lit buttons by their layout numbers
// (TForm1::FreeButton(n)); the layout, the handlers and remote control name
// them from here.
#include "plan/TonePlan.h"

namespace zant::button {

inline constexpr int kFirstChannel = 1;  // channel n is button n
inline constexpr int kLastChannel = kChannelCount;
inline constexpr int kClear = 31;
inline constexpr int kTalk = 32;                             // press-to-talk
inline constexpr int kFirstService = 33, kLastService = 36;  // tags 1..4, in layout order
inline constexpr int kFirstMode = 37;                        // modes 0, 1, 2
inline constexpr int kLastMode = kFirstMode + kModeCount - 1;
inline constexpr int kTransmit = 40;  // "ПРД"
inline constexpr int kReceive = 41;   // "ПРМ"
inline constexpr int kLast = kReceive;

// The button of mode m.
constexpr int mode(ConsoleMode m) { return kFirstMode + m; }

}  // namespace zant::button
