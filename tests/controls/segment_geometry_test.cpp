// Cell geometry of the segment text display.
#include "controls/SegmentGeometry.h"
#include "support/CaseName.h"

#include <QLineF>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <cmath>

namespace zant {
namespace {

// Checks the computed cell geometry as plain numbers, without a widget or a picture. The first
// tests pin the values for the console's two displays and the rules for sizes; the SegmentShapes
// tests then check properties that must hold for any of the listed cells: convex outlines,
// indents, gaps and symmetry. The distances come from small helpers that build on one another,
// from point to segment up to whole outlines, and share no code with the geometry under test.
// geometry() fills in default decimal point and indent settings.
CellGeometry geometry(QSizeF cell, SegmentKind kind, TSegmentsSettings s = {}) {
  return computeCellGeometry(cell, kind, s, TDecimalPointSettings{}, TIndents{});
}

TEST(SegmentGeometry, StatusDisplayNumbers) {
  // 281 / 13 = 21.615: cells keep their fractional width and are not rounded to pixels. The
  // lengths below are taken from W = 20.615 and H = 39, one less than the cell, so T is 0.13 ×
  // 20.615 = 2.68.
  const QSizeF cell = cellSizeOf(QSize(281, 40), 13, 1);
  EXPECT_NEAR(cell.width(), 21.615, 0.001);
  EXPECT_DOUBLE_EQ(cell.height(), 40.0);
  const CellGeometry g = geometry(cell, SegmentKind::Sixteen);
  EXPECT_NEAR(g.T, 2.68, 0.01);
  EXPECT_NEAR(g.D, 2.68, 0.01);
  EXPECT_NEAR(g.G, 0.206, 0.001);
  EXPECT_NEAR(g.E, 2.062, 0.001);
  EXPECT_NEAR(g.L, 2.062, 0.001);
  EXPECT_NEAR(g.R, 2.062, 0.001);
  EXPECT_NEAR(g.Tp, 3.9, 0.001);
  EXPECT_NEAR(g.Bm, 3.9, 0.001);
  EXPECT_NEAR(g.decimalPoint.left(), 17.11, 0.01);
  // The point's lower edge lies at 32.42 + 2.68 = 35.1, which is H − Bm = 39 − 3.9, level with the
  // bottom of the character.
  EXPECT_NEAR(g.decimalPoint.top(), 32.42, 0.01);
  EXPECT_NEAR(g.decimalPoint.width(), g.D, 1e-9);
}

TEST(SegmentGeometry, FrequencyDisplayCell) {
  const QSizeF cell = cellSizeOf(QSize(108, 40), 5, 1);
  EXPECT_NEAR(cell.width(), 21.6, 1e-9);
  EXPECT_DOUBLE_EQ(cell.height(), 40.0);
}

struct SizeCase {
  TSegmentSize size;
  double base;
  double pixels;
};

TEST(SegmentGeometry, SizesAreFractionsUnlessAbsolute) {
  const SizeCase cases[] = {
      {{0.13}, 20.0, 2.6},        // a fraction of the base
      {{100.0}, 2.0, 200.0},      // 100 is still a fraction
      {{101.0}, 2.0, 101.0},      // above 100: pixels
      {{3.0, false}, 20.0, 3.0},  // not proportional: pixels
  };
  // The base matters for fractions alone: read as a fraction, 101 on a base of 2 would give 202
  // instead of 101.
  for (const SizeCase& c : cases) EXPECT_DOUBLE_EQ(c.size.pixels(c.base), c.pixels) << c.size.Value;
}

TEST(SegmentGeometry, ThicknessFollowsTheSmallerSide) {
  // A tall cell takes its width, a wide cell its height.
  EXPECT_NEAR(geometry({21, 40}, SegmentKind::Sixteen).T, 0.13 * 20, 1e-9);
  EXPECT_NEAR(geometry({61, 31}, SegmentKind::Sixteen).T, 0.13 * 30, 1e-9);
  TSegmentsSettings absolute;
  // The false flag makes this 4 pixels whatever the cell measures; as a fraction of 30 it would be
  // 120.
  absolute.Width = {4.0, false};
  EXPECT_NEAR(geometry({61, 31}, SegmentKind::Seven, absolute).T, 4.0, 1e-9);
}

// --- Shape checks over several cell sizes and both kinds. ---

double cross(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }

// Compares the turn at successive corners: all must go the same way, clockwise or not. Corners
// that are nearly straight are passed over, and a polygon without any real turn, such as an empty
// or flattened one, counts as not convex.
bool isConvex(const QPolygonF& p) {
  int sign = 0;
  for (qsizetype i = 0; i < p.size(); ++i) {
    const double c = cross(p[(i + 1) % p.size()] - p[i], p[(i + 2) % p.size()] - p[(i + 1) % p.size()]);
    if (std::abs(c) < 1e-9) continue;
    const int s = c > 0 ? 1 : -1;
    if (sign != 0 && s != sign) return false;
    sign = s;
  }
  return sign != 0;
}

// Projects p onto the line through a and b and clamps the result to the segment. For p = (4, 4), a
// = (0, 0), b = (1, 0), t is 4 and becomes 1, so the distance is taken to b and is 5. If a equals
// b, t stays 0, which avoids a division by zero and measures to a.
double pointToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF ab = b - a;
  const double len2 = QPointF::dotProduct(ab, ab);
  const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0) : 0.0;
  return QLineF(p, a + ab * t).length();
}

double segmentToSegment(QPointF a, QPointF b, QPointF c, QPointF d) {
  QPointF crossing;
  if (QLineF(a, b).intersects(QLineF(c, d), &crossing) == QLineF::BoundedIntersection) return 0;
  // Two segments that do not cross are closest at an end of one of them, so four point distances
  // suffice. This also covers parallel segments, for which QLineF reports no crossing.
  return std::min({pointToSegment(a, c, d), pointToSegment(b, c, d), pointToSegment(c, a, b), pointToSegment(d, a, b)});
}

// Distance between two polygon outlines; 0 if they cross or one holds the other.
double outlineDistance(const QPolygonF& p, const QPolygonF& q) {
  // An outline lying wholly inside the other crosses none of its edges, so the edge distances
  // alone would report a gap. One corner is enough to test, since a partial overlap shows up as a
  // crossing.
  if (p.containsPoint(q[0], Qt::OddEvenFill) || q.containsPoint(p[0], Qt::OddEvenFill)) return 0;
  double best = 1e9;
  for (qsizetype i = 0; i < p.size(); ++i) {
    for (qsizetype j = 0; j < q.size(); ++j) {
      best = std::min(best, segmentToSegment(p[i], p[(i + 1) % p.size()], q[j], q[(j + 1) % q.size()]));
    }
  }
  return best;
}

struct ShapeCase {
  QSizeF cell;
  SegmentKind kind;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.cell.width() << "x" << c.cell.height() << (c.kind == SegmentKind::Sixteen ? " sixteen" : " seven");
}

class SegmentShapes : public testing::TestWithParam<ShapeCase> {
 protected:
  // gtest sets the parameter before it constructs the fixture, so GetParam() can be used in a
  // member initialiser.
  CellGeometry g = geometry(GetParam().cell, GetParam().kind);
};

TEST_P(SegmentShapes, EverySegmentIsAConvexHexagon) {
  // ASSERT rather than EXPECT: with a wrong number of segments the checks by index below would
  // mean little.
  ASSERT_EQ(g.segments.size(), GetParam().kind == SegmentKind::Sixteen ? 16u : 7u);
  for (std::size_t n = 0; n < g.segments.size(); ++n) {
    EXPECT_EQ(g.segments[n].size(), 6) << n;
    EXPECT_TRUE(isConvex(g.segments[n])) << n;
  }
}

TEST_P(SegmentShapes, SegmentsStayInsideTheIndents) {
  const double eps = 1e-9;
  for (std::size_t n = 0; n < g.segments.size(); ++n) {
    const QRectF box = g.segments[n].boundingRect();
    EXPECT_GE(box.left(), g.L - eps) << n;
    EXPECT_LE(box.right(), g.W - g.R + eps) << n;
    EXPECT_GE(box.top(), g.Tp - eps) << n;
    EXPECT_LE(box.bottom(), g.H - g.Bm + eps) << n;
  }
}

bool isDiagonal(SegmentKind kind, std::size_t n) {
  // Bits 10, 12, 13 and 15 are h, j, k and m; 11 and 14, i and l, are the upright middle segments.
  return kind == SegmentKind::Sixteen && (n == 10 || n == 12 || n == 13 || n == 15);
}

// The diagonals are fitted between their neighbours, G away from each.
TEST_P(SegmentShapes, DiagonalsKeepTheGapFromEverySegment) {
  for (std::size_t a = 0; a < g.segments.size(); ++a) {
    for (std::size_t b = 0; b < g.segments.size(); ++b) {
      if (a == b || !isDiagonal(GetParam().kind, a)) continue;
      // The factor 0.999 absorbs rounding, because a diagonal fitted exactly G away may measure
      // slightly less.
      EXPECT_GE(outlineDistance(g.segments[a], g.segments[b]), g.G * 0.999) << a << " " << b;
    }
  }
}

// Bars and verticals come from their tips alone; near the middle bar the
// slant brings them closer than G (on wide cells they would touch), but on
// the console's cells no two segments meet.
TEST(SegmentGeometry, ConsoleCellsHaveNoTouchingSegments) {
  const ShapeCase cases[] = {{cellSizeOf(QSize(281, 40), 13, 1), SegmentKind::Sixteen},
                             {cellSizeOf(QSize(108, 40), 5, 1), SegmentKind::Seven}};
  for (const ShapeCase& c : cases) {
    const CellGeometry g = geometry(c.cell, c.kind);
    for (std::size_t a = 0; a < g.segments.size(); ++a) {
      for (std::size_t b = a + 1; b < g.segments.size(); ++b) {
        EXPECT_GT(outlineDistance(g.segments[a], g.segments[b]), 0.5 * g.G) << a << " " << b;
      }
    }
  }
}

// The slanted character turned half a turn about the frame's middle is
// itself: a1↔d2, a2↔d1, b↔e, c↔f, g1↔g2, h↔k, i↔l, j↔m (a↔d, b↔e, c↔f for
// seven segments). This checks every tip and every diagonal corner against
// its partner.
TEST_P(SegmentShapes, HalfTurnMapsEachSegmentOntoItsPartner) {
  // Indexed by segment bit, the entry being the partner's bit. The relation is mutual (0 → 5 and 5
  // → 0), and the seven-segment middle bar, 6, is its own partner.
  const std::vector<int> partner16 = {5, 4, 6, 7, 1, 0, 2, 3, 9, 8, 13, 14, 15, 10, 11, 12};
  const std::vector<int> partner7 = {3, 4, 5, 0, 1, 2, 6};
  const auto& partner = GetParam().kind == SegmentKind::Sixteen ? partner16 : partner7;
  const QPointF middle(g.xc, g.ym);
  for (std::size_t n = 0; n < g.segments.size(); ++n) {
    const QPolygonF& other = g.segments[partner[n]];
    for (QPointF v : g.segments[n]) {
      // A half turn about the middle: with middle (10, 20) the corner (12, 5) lands on (8, 35).
      const QPointF turned = 2 * middle - v;
      double nearest = 1e9;
      // Corners are matched by nearness, not by index, since the partner may list them in another
      // order.
      for (QPointF w : other) nearest = std::min(nearest, QLineF(turned, w).length());
      EXPECT_LT(nearest, 1e-9) << n << " -> " << partner[n];
    }
  }
}

TEST_P(SegmentShapes, DecimalPointRightOfTheCharacterBottom) {
  const QRectF box = g.decimalPoint;
  EXPECT_GT(box.left(), g.W - g.R - g.E);
  // The point may use the right indent, which the segments must leave free, but may not pass the
  // frame.
  EXPECT_LE(box.right(), g.W + 1e-9);
  EXPECT_LE(box.bottom(), g.H + 1e-9);
  QPainterPath dot;
  dot.addEllipse(box);
  const QPolygonF circle = dot.toFillPolygon();
  for (const QPolygonF& s : g.segments) EXPECT_GT(outlineDistance(s, circle), 0.0);
}

// The first two are the console's cells. At 100 × 160 the width is the smaller side, at 60 × 30
// and 43.23 × 40 the height, so both ways of choosing the thickness are covered.
INSTANTIATE_TEST_SUITE_P(
    Cells, SegmentShapes,
    testing::Values(ShapeCase{{21.615, 40}, SegmentKind::Sixteen}, ShapeCase{{21.6, 40}, SegmentKind::Seven},
                    ShapeCase{{100, 160}, SegmentKind::Sixteen}, ShapeCase{{60, 30}, SegmentKind::Sixteen},
                    ShapeCase{{60, 30}, SegmentKind::Seven}, ShapeCase{{43.23, 40}, SegmentKind::Sixteen}),
    [](const auto& i) {
      return test::caseName(i.param.kind == SegmentKind::Seven ? "seven" : "sixteen", i.param.cell.width(), "x",
                            i.param.cell.height());
    });

TEST(SegmentGeometry, GrownOutlineKeepsDistanceR) {
  const QPolygonF hexagon({{0, 5}, {5, 0}, {20, 0}, {25, 5}, {20, 10}, {5, 10}});
  const double r = 3;
  const QPolygonF grown = grownOutline(hexagon, r);
  EXPECT_TRUE(isConvex(grown));
  for (QPointF p : grown) {
    double nearest = 1e9;
    for (qsizetype i = 0; i < hexagon.size(); ++i) {
      nearest = std::min(nearest, pointToSegment(p, hexagon[i], hexagon[(i + 1) % hexagon.size()]));
    }
    // Holds for corners too, so the grown outline must be rounded there: extending the edges to a
    // sharp point at the right-angled tip (0, 5) would put it 3 × √2 = 4.24 away. The box checks
    // below show that it grew outwards.
    EXPECT_NEAR(nearest, r, 1e-9);
  }
  EXPECT_NEAR(grown.boundingRect().left(), -r, 1e-9);
  EXPECT_NEAR(grown.boundingRect().bottom(), 10 + r, 1e-9);
}

TEST(SegmentGeometry, CentroidOfASymmetricHexagonIsItsMiddle) {
  const QPolygonF hexagon({{0, 5}, {5, 0}, {20, 0}, {25, 5}, {20, 10}, {5, 10}});
  const QPointF c = polygonCentroid(hexagon);
  EXPECT_NEAR(c.x(), 12.5, 1e-9);
  EXPECT_NEAR(c.y(), 5.0, 1e-9);
}

}  // namespace
}  // namespace zant
