#pragma once
// The fixed tone plan: ten call tones, the 30 channel rows of each console
// mode, and the tones not taken from the channel rows.
#include <array>
#include <cstdint>

namespace zant {

using ConsoleMode = std::int32_t;  // 0 ZANT, 1 SR34sip1, 2 SR34sip2
constexpr int kModeCount = 3;
constexpr int kChannelCount = 30;

// The captions of the three mode buttons, by mode; the window and the
// journal name the modes with them.
inline constexpr std::array<const char*, kModeCount> ModeCaptions = {"З А Н Т", "С Р 34 - С И П 1", "С Р 34 - С И П 2"};

struct ChannelRow {
  const char* Caption;     // at most 7 characters; " - " when vacant
  std::int32_t FirstTone;  // tone number 1..10, 0 for none
  std::int32_t SecondTone;
};

// Tone number k (1..10) to hertz; entry 0 is unused.
extern const std::array<std::int32_t, 11> ToneTable;
// ChannelPlan[mode][n] for channel n = 1..30; row 0 is unused.
extern const std::array<std::array<ChannelRow, kChannelCount + 1>, kModeCount> ChannelPlan;

inline constexpr std::array<std::int32_t, 5> ServiceTones = {0, 1400, 700, 1000, 2100};  // by tag 1..4
inline constexpr std::int32_t ClearTone = 1139;
inline constexpr std::array<std::int32_t, 2> TransmitTones = {2227, 2295};
inline constexpr std::array<std::int32_t, 2> ReceiveTones = {2295, 2227};
inline constexpr std::int32_t PilotTone = 3300;

inline std::int32_t toneHz(std::int32_t toneNumber) { return ToneTable[toneNumber]; }

}  // namespace zant
