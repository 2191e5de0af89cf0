// Cell geometry of flat cells: a control as many pixels high as it has rows
// leaves cells whose bars meet, and the geometry must still be finite (it
// feeds the sizes of the images the display draws).
#include "controls/SegmentGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zant {
namespace {

struct FlatCell {
  const char* name;
  QSize control;
  int cols, rows;
};

void PrintTo(const FlatCell& c, std::ostream* os) { *os << c.name; }

class FlatCells : public testing::TestWithParam<FlatCell> {};

TEST_P(FlatCells, GeometryIsFinite) {
  const FlatCell& c = GetParam();
  for (SegmentKind kind : {SegmentKind::Sixteen, SegmentKind::Seven}) {
    const CellGeometry g = computeCellGeometry(cellSizeOf(c.control, c.cols, c.rows), kind, TSegmentsSettings{},
                                               TDecimalPointSettings{}, TIndents{});
    EXPECT_TRUE(std::isfinite(g.A)) << "slant correction " << g.A;
    for (std::size_t n = 0; n < g.segments.size(); ++n) {
      for (const QPointF& p : g.segments[n]) {
        ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << "segment " << n;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlatCells,
                         testing::Values(FlatCell{"OnePixel", QSize(1, 1), 1, 1},
                                         FlatCell{"FrequencyDisplayOnePixelHigh", QSize(108, 1), 5, 1},
                                         FlatCell{"StatusDisplayOnePixelHigh", QSize(281, 1), 13, 1},
                                         FlatCell{"TwoRowsTwoPixelsHigh", QSize(40, 2), 2, 2},
                                         FlatCell{"NarrowerThanItsColumns", QSize(3, 1), 13, 1}),
                         [](const testing::TestParamInfo<FlatCell>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zant
