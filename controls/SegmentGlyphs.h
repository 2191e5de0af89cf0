#pragma once
// Glyph tables of the segment text display: one byte of text -> the mask of
// lit segments (bit n lights segment n).
#include <QChar>

#include <cstdint>

namespace zant {

enum class SegmentKind { Sixteen, Seven };

// Sixteen-segment bits, named after the segment positions.
namespace seg16 {
inline constexpr std::uint32_t a1 = 1u << 0, a2 = 1u << 1, b = 1u << 2, c = 1u << 3;
inline constexpr std::uint32_t d1 = 1u << 4, d2 = 1u << 5, e = 1u << 6, f = 1u << 7;
inline constexpr std::uint32_t g1 = 1u << 8, g2 = 1u << 9, h = 1u << 10, i = 1u << 11;
inline constexpr std::uint32_t j = 1u << 12, k = 1u << 13, l = 1u << 14, m = 1u << 15;
inline constexpr std::uint32_t dp = 1u << 16;
}  // namespace seg16

// Seven-segment bits.
namespace seg7 {
inline constexpr std::uint32_t a = 1u << 0, b = 1u << 1, c = 1u << 2, d = 1u << 3;
inline constexpr std::uint32_t e = 1u << 4, f = 1u << 5, g = 1u << 6, dp = 1u << 7;
}  // namespace seg7

// Number of segments of a kind, without the decimal point (16 or 7).
int segmentCount(SegmentKind kind);

// Bit of the decimal point in a mask of this kind.
std::uint32_t decimalPointBit(SegmentKind kind);

// Mask of one character: 0 for any code without an entry (space, controls,
// codes above 255).
std::uint32_t glyphMask(SegmentKind kind, QChar ch);

}  // namespace zant
