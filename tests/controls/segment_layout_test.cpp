// Text layout of the segment text display: which cell shows which character.
#include "controls/SegmentTextLayout.h"

#include <gtest/gtest.h>

namespace zant {
namespace {

// The cells expected, written as a string: one character per cell, '_' for a
// dark cell.
struct LayoutCase {
  // Becomes part of the gtest test name, so it must be unique and use letters, digits and
  // underscores alone.
  const char* name;
  QString text;
  int cols, rows;
  QString cells;
};

std::vector<std::uint32_t> expected(const QString& cells) {
  std::vector<std::uint32_t> masks;
  // Masks come from the real glyph table, so a failure here points to the placing of characters
  // and not to their shapes.
  for (QChar c : cells) masks.push_back(c == u'_' ? 0 : glyphMask(SegmentKind::Sixteen, c));
  return masks;
}

class SegmentLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(SegmentLayout, FillsCellsAsExpected) {
  const LayoutCase& c = GetParam();
  // Comparing vectors compares their lengths too, so missing or surplus cells also fail.
  EXPECT_EQ(layoutSegmentText(c.text, c.cols, c.rows, SegmentKind::Sixteen), expected(c.cells));
}

// After a full row the position is already at the start of the next one. In "ABC\rDE" the return
// therefore ends that still empty row, and DE lands in the third.
INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentLayout,
    testing::Values(LayoutCase{"ShortTextLeftAligned", "861", 5, 1, "861__"}, LayoutCase{"EmptyText", "", 4, 1, "____"},
                    LayoutCase{"SpaceIsADarkCell", "Mode ZANT", 13, 1, "Mode_ZANT____"},
                    LayoutCase{"LongTextCut", "PRD-2227/22951", 13, 1, "PRD-2227/2295"},
                    LayoutCase{"UnknownCharacterKeepsPositions", QString::fromUtf16(u"A\u00e9B\u0416C"), 6, 1,
                               "A_B_C_"},
                    LayoutCase{"PointAndCommaTakeTheirOwnCells", "1.5,2", 6, 1, "1.5,2_"},
                    LayoutCase{"LineFeedTakesNoCell", "AB\nCD", 5, 1, "ABCD_"},
                    LayoutCase{"CarriageReturnEndsTheRow", "AB\rCD", 4, 2, "AB__CD__"},
                    LayoutCase{"CarriageReturnLineFeed", "AB\r\nCD\r\nEF", 3, 3, "AB_CD_EF_"},
                    LayoutCase{"FullRowRunsOn", "ABCDEF", 3, 2, "ABCDEF"},
                    LayoutCase{"CarriageReturnAfterFullRowDarkensTheNextRow", "ABC\rDE", 3, 3, "ABC___DE_"},
                    LayoutCase{"CarriageReturnInLastRowEndsTheText", "AB\rCD", 4, 1, "AB__"},
                    LayoutCase{"MoreRowsThanText", "A\rB", 2, 4, "A_B_____"}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(SegmentLayoutSize, AlwaysExactlyOneMaskPerCell) {
  const QString text = QString::fromUtf16(u"\r\n\rX\u0416\n\n12345678901234567890\r");
  for (int cols = -1; cols <= 6; ++cols) {
    for (int rows = -1; rows <= 4; ++rows) {
      // Negative counts are clamped before the multiplication; converted to size_t, −1 would
      // become a huge number. Zero or fewer columns or rows must give an empty result.
      const std::size_t cells = std::size_t(std::max(cols, 0)) * std::max(rows, 0);
      // Tries each prefix, so the text also ends right after a return, a line feed or an unknown
      // character.
      for (qsizetype len = 0; len <= text.size(); ++len) {
        EXPECT_EQ(layoutSegmentText(text.left(len), cols, rows, SegmentKind::Seven).size(), cells);
      }
    }
  }
}

}  // namespace
}  // namespace zant
