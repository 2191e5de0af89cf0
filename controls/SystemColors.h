#pragma once
// The desktop's system colours and the named colour values of the console.
//
// Colour values are 0x00BBGGRR: red in bits 0-7, green 8-15, blue 16-23, a
// high byte in 24-31. 0xFF000000 + k (k = 0..24) names system colour k.
// Linux has no such colours, so one fixed table of the classic desktop scheme
// stands in for them; SystemColors.cpp holds it, and nothing else does.
#include <cstdint>

namespace zant {

inline constexpr int kSystemColorCount = 25;

// RGB value (0x00BBGGRR, high byte 0) of system colour k; 0 (black) for a k
// outside 0..24.
std::uint32_t systemColor(int k);

// True for 0xFF000000 + k with k = 0..24.
constexpr bool isSystemColor(std::uint32_t c) {
  return (c & 0xFF000000u) == 0xFF000000u && (c & 0x00FFFFFFu) < kSystemColorCount;
}

// A system colour's current RGB value in place of its name; every other
// value unchanged, high byte included.
inline std::uint32_t resolveColor(std::uint32_t c) {
  return isSystemColor(c) ? systemColor(static_cast<int>(c & 0xFFu)) : c;
}

// Names of the system colours (0xFF000000 + k).
inline constexpr std::uint32_t clScrollBar = 0xFF000000u;
inline constexpr std::uint32_t clBackground = 0xFF000001u;
inline constexpr std::uint32_t clActiveCaption = 0xFF000002u;
inline constexpr std::uint32_t clInactiveCaption = 0xFF000003u;
inline constexpr std::uint32_t clMenu = 0xFF000004u;
inline constexpr std::uint32_t clWindow = 0xFF000005u;
inline constexpr std::uint32_t clWindowFrame = 0xFF000006u;
inline constexpr std::uint32_t clMenuText = 0xFF000007u;
inline constexpr std::uint32_t clWindowText = 0xFF000008u;
inline constexpr std::uint32_t clCaptionText = 0xFF000009u;
inline constexpr std::uint32_t clActiveBorder = 0xFF00000Au;
inline constexpr std::uint32_t clInactiveBorder = 0xFF00000Bu;
inline constexpr std::uint32_t clAppWorkSpace = 0xFF00000Cu;
inline constexpr std::uint32_t clHighlight = 0xFF00000Du;
inline constexpr std::uint32_t clHighlightText = 0xFF00000Eu;
inline constexpr std::uint32_t clBtnFace = 0xFF00000Fu;
inline constexpr std::uint32_t clBtnShadow = 0xFF000010u;
inline constexpr std::uint32_t clGrayText = 0xFF000011u;
inline constexpr std::uint32_t clBtnText = 0xFF000012u;
inline constexpr std::uint32_t clInactiveCaptionText = 0xFF000013u;
inline constexpr std::uint32_t clBtnHighlight = 0xFF000014u;
inline constexpr std::uint32_t cl3DDkShadow = 0xFF000015u;
inline constexpr std::uint32_t cl3DLight = 0xFF000016u;
inline constexpr std::uint32_t clInfoText = 0xFF000017u;
inline constexpr std::uint32_t clInfoBk = 0xFF000018u;

// Fixed named colours used by the console.
inline constexpr std::uint32_t clWhite = 0x00FFFFFFu;
inline constexpr std::uint32_t clBlack = 0x00000000u;
inline constexpr std::uint32_t clMoneyGreen = 0x00C0DCC0u;

}  // namespace zant
