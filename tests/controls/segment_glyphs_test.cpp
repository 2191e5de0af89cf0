// Glyph tables of the segment text display.
#include "controls/SegmentGlyphs.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <set>

namespace zant {
namespace {

// Checks glyphMask first against written lists of segments and then by rules that hold over whole
// ranges of codes. sixteen() and seven() turn segment names into a mask, the place of a name in
// the list being its bit, so "g1 g2" becomes bits 8 and 9, or 0x300. The lists can thus be read as
// shapes and are independent of the tables under test. The EveryKind tests apply the same rules to
// both kinds of segment.
std::uint32_t sixteen(const QString& names) {
  static const QStringList kNames = {"a1", "a2", "b", "c", "d1", "d2", "e", "f",
                                     "g1", "g2", "h", "i", "j",  "k",  "l", "m"};
  std::uint32_t mask = 0;
  for (const QString& n : names.split(' ', Qt::SkipEmptyParts)) {
    const qsizetype bit = kNames.indexOf(n);
    EXPECT_GE(bit, 0) << n.toStdString();
    mask |= 1u << bit;
  }
  return mask;
}

std::uint32_t seven(const QString& names) {
  std::uint32_t mask = 0;
  for (QChar n : names) {
    // The letter's distance from 'a' is its bit: "bc" gives 2 + 4 = 6.
    if (n != ' ') mask |= 1u << (n.unicode() - u'a');
  }
  return mask;
}

struct GlyphCase {
  char ch;
  const char* segments;
};

// The characters of the status texts, with their lit segments.
constexpr GlyphCase kStatusGlyphs[] = {
    {'-', "g1 g2"},
    {'/', "j m"},
    {'0', "a1 a2 b c d1 d2 e f j m"},
    {'1', "b c j"},
    {'2', "a1 a2 b d1 d2 e g1 g2"},
    {'3', "a1 a2 b c d1 d2 g1 g2"},
    {'4', "b c f g1 g2"},
    {'5', "a1 a2 d1 d2 f g1 k"},
    {'6', "a1 a2 c d1 d2 e f g1 g2"},
    {'7', "a1 a2 b c"},
    {'8', "a1 a2 b c d1 d2 e f g1 g2"},
    {'9', "a1 a2 b c d1 d2 f g1 g2"},
    {'A', "a1 a2 b c e f g1 g2"},
    {'B', "a1 a2 b c d1 d2 g2 i l"},
    {'C', "a1 a2 d1 d2 e f"},
    {'D', "a1 a2 b c d1 d2 i l"},
    {'E', "a1 a2 d1 d2 e f g1"},
    {'K', "e f g1 j k"},
    {'L', "d1 d2 e f"},
    {'M', "b c e f h j"},
    {'N', "b c e f h k"},
    {'O', "a1 a2 b c d1 d2 e f"},
    {'P', "a1 a2 b e f g1 g2"},
    {'R', "a1 a2 b e f g1 g2 k"},
    {'S', "a1 a2 c d1 d2 f g1 g2"},
    {'T', "a1 a2 i l"},
    {'Z', "a1 a2 d1 d2 j m"},
    {'d', "d1 d2 e g1 i l"},
    {'e', "d1 e g1 m"},
    {'i', "e"},
    {'o', "d1 e g1 l"},
    {'p', "e g1 m"},
    {'s', "d2 g2 k"},
};

TEST(SegmentGlyphs, StatusCharactersLightExactlyTheirSegments) {
  for (const GlyphCase& c : kStatusGlyphs) {
    // The whole mask is compared, so a segment too many fails just as a missing one does.
    EXPECT_EQ(glyphMask(SegmentKind::Sixteen, QChar(c.ch)), sixteen(c.segments)) << c.ch;
  }
}

TEST(SegmentGlyphs, SevenSegmentDigits) {
  // The position in the list is the digit: entry 1 is "bc", the two right-hand segments.
  const char* kDigits[] = {"abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"};
  for (int d = 0; d < 10; ++d) {
    EXPECT_EQ(glyphMask(SegmentKind::Seven, QChar(u'0' + d)), seven(kDigits[d])) << d;
  }
}

class EveryKind : public testing::TestWithParam<SegmentKind> {};

TEST_P(EveryKind, NoCodeLightsTheDecimalPointOrAnUnknownSegment) {
  const SegmentKind kind = GetParam();
  // One bit for each real segment: 0xFFFF for sixteen, 0x7F for seven. A glyph with a bit above
  // these would name a segment that is not there.
  const std::uint32_t segments = (1u << segmentCount(kind)) - 1;
  // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would never
  // end.
  for (int code = 0; code < 0x10000; ++code) {
    const std::uint32_t mask = glyphMask(kind, QChar(char16_t(code)));
    EXPECT_EQ(mask & ~segments, 0u) << code;
    EXPECT_EQ(mask & decimalPointBit(kind), 0u) << code;
  }
}

TEST_P(EveryKind, SpaceControlsAndWideCodesHaveNoGlyph) {
  const SegmentKind kind = GetParam();
  // Beside the space and controls, these are codes just past the printable ASCII range and well
  // beyond it. The long dash 0x2014 is among them: it is not shown as a hyphen but leaves the cell
  // dark.
  for (char16_t code : {u' ', u'\0', u'\t', u'\n', u'\r', char16_t(0x7F), char16_t(0xA0), char16_t(0xE9),
                        char16_t(0x0416), char16_t(0x2014)}) {
    EXPECT_EQ(glyphMask(kind, QChar(code)), 0u) << int(code);
  }
}

TEST_P(EveryKind, EveryPrintableCharacterHasAGlyph) {
  // 33 to 126 is '!' to '~'. The space, 32, is left out because its cell has to stay dark.
  for (char16_t code = 33; code < 127; ++code) {
    EXPECT_NE(glyphMask(GetParam(), QChar(code)), 0u) << char(code);
  }
}

TEST_P(EveryKind, CapitalsAndSmallLettersDiffer) {
  for (char16_t c = u'A'; c <= u'Z'; ++c) {
    // In ASCII a small letter lies 32 above its capital: 'A' is 65 and 'a' is 97.
    EXPECT_NE(glyphMask(GetParam(), QChar(c)), glyphMask(GetParam(), QChar(char16_t(c + 32)))) << char(c);
  }
}

TEST_P(EveryKind, DigitsAreDistinct) {
  std::set<std::uint32_t> seen;
  for (char16_t c = u'0'; c <= u'9'; ++c) seen.insert(glyphMask(GetParam(), QChar(c)));
  // A set keeps equal masks once, so two digits of the same shape would leave fewer than ten
  // entries.
  EXPECT_EQ(seen.size(), 10u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKind, testing::Values(SegmentKind::Sixteen, SegmentKind::Seven),
                         [](const auto& i) {
                           return std::string(i.param == SegmentKind::Seven ? "seven" : "sixteen");
                         });

// Sixteen segments give every printable character a shape of its own, so a
// rendered status text always reads back unambiguously.
TEST(SegmentGlyphs, SixteenSegmentGlyphsAreAllDistinct) {
  QMap<std::uint32_t, char> owner;
  for (char c = 33; c < 127; ++c) {
    const std::uint32_t mask = glyphMask(SegmentKind::Sixteen, QChar(c));
    // The map remembers which character last had a mask, so the message names both characters of a
    // clash, and the loop goes on to find others.
    EXPECT_FALSE(owner.contains(mask)) << c << " looks like " << owner.value(mask);
    owner.insert(mask, c);
  }
}

}  // namespace
}  // namespace zant
