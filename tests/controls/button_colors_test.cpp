// Colour values of the lit button: shades and system colours.
#include "controls/ColorValue.h"
#include "controls/SystemColors.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace zant {
namespace {

// Colours here keep red in the low byte and blue in the third, so 0x00805840 is (64, 88, 128); n
// is added to each of the three.
struct ShadeCase {
  std::uint32_t color;
  int n;
  std::uint32_t expected;
};

class Shade : public testing::TestWithParam<ShadeCase> {};

// Each channel has to be limited by itself: 0x0A - 40 is -30 and must stop at 0, not borrow from
// the green byte above it.
TEST_P(Shade, MovesEachChannelAndKeepsItInRange) {
  EXPECT_EQ(shade(GetParam().color, GetParam().n), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Shade,
                         testing::Values(ShadeCase{0x00805840, 55, 0x00B78F77},   // (119, 143, 183)
                                         ShadeCase{0x00805840, -40, 0x00583018},  // (24, 48, 88)
                                         ShadeCase{0x004242FF, 55, 0x007979FF},   // red capped at 255
                                         ShadeCase{0x00C34D0A, -40, 0x009B2500},  // red floored at 0
                                         ShadeCase{0x10805840, 15, 0x008F674F},   // high byte dropped
                                         ShadeCase{0xFFFFFFFF, 0, 0x00FFFFFF},    // even with n = 0
                                         ShadeCase{0x00FCF8F4, -100, 0x00989490}),
                         [](const auto& i) {
                           // Eight hex digits and the terminating null.
                           char hex[9];
                           std::snprintf(hex, sizeof hex, "%08X", unsigned(i.param.color));
                           // The shift belongs in the name because test names must be unique and
                           // 0x00805840 appears with both 55 and -40.
                           return test::caseName(hex, "by", i.param.n);
                         });

TEST(ToQRgb, SwapsRedAndBlueAndIsOpaque) {
  // qRgb sets alpha to 255, so equality also shows that the high byte 0x10 does not leak into
  // alpha.
  EXPECT_EQ(toQRgb(0x10805840), qRgb(64, 88, 128));
  EXPECT_EQ(toQRgb(0x000A38C2), qRgb(194, 56, 10));
}

TEST(SystemColors, NamesResolveToTheirRgbValueWithZeroHighByte) {
  EXPECT_EQ(resolveColor(clBtnFace), systemColor(15));
  EXPECT_EQ(resolveColor(clInactiveCaption), systemColor(3));
  for (int k = 0; k < kSystemColorCount; ++k) {
    SCOPED_TRACE(k);
    // An unresolved name would keep its 0xFF high byte.
    EXPECT_EQ(resolveColor(0xFF000000u + static_cast<std::uint32_t>(k)) & 0xFF000000u, 0u);
  }
}

TEST(SystemColors, OtherValuesAreKeptUnchanged) {
  // 0xFF000019 carries index 25, just past the table; 0xFE00000F has a valid index but the wrong
  // high byte.
  for (std::uint32_t c : {0x10805840u, 0x01234672u, 0x00FCF8F4u, 0xFF000019u, 0xFE00000Fu})
    EXPECT_EQ(resolveColor(c), c) << std::hex << c;
}

TEST(SystemColors, ClassicButtonColoursAndOutOfRange) {
  EXPECT_EQ(systemColor(15), 0x00C8D0D4u);  // (212, 208, 200)
  EXPECT_EQ(systemColor(16), 0x00808080u);
  EXPECT_EQ(systemColor(20), 0x00FFFFFFu);
  EXPECT_EQ(systemColor(8), 0x00000000u);
  // Out of range gives 0, the same value as black at index 8.
  EXPECT_EQ(systemColor(-1), 0u);
  EXPECT_EQ(systemColor(25), 0u);
}

}  // namespace
}  // namespace zant
