// Pixel conventions of the lit button's drawing: lines cover their start and
// not their end, rectangles cover x1..x2-1, 4 x 4 corner ellipses cut one
// pixel, wide pens reach up and left, everything is clipped to the image.
#include "controls/PixelPainter.h"

#include <gtest/gtest.h>

#include <functional>

namespace zant {
namespace {

// QRgb is laid out as alpha, red, green, blue. Alpha must be 0xFF because pixels of a Format_RGB32
// image read back as opaque, and art() compares the whole value.
constexpr QRgb kBack = 0xFF000000, kPen = 0xFFFF0000, kBrush = 0xFF00FF00;

// The image as rows of characters: '.' back, '#' pen, 'o' brush, '?' other.
std::string art(const QImage& img) {
  std::string s;
  for (int y = 0; y < img.height(); ++y) {
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      s += p == kBack ? '.' : p == kPen ? '#' : p == kBrush ? 'o' : '?';
    }
    s += '\n';
  }
  return s;
}

// Each drawing starts on a fresh background image, so every '.' in the result is a pixel the
// painter left alone.
std::string draw(int w, int h, const std::function<void(PixelPainter&)>& paint) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(kBack);
  PixelPainter pp(img);
  paint(pp);
  return art(img);
}

struct LineCase {
  // Also used as the test's name, which allows letters, digits and underscores but no spaces.
  const char* name;
  QPoint from, to;
  int width;
  const char* expected;
};

class Line : public testing::TestWithParam<LineCase> {};

TEST_P(Line, CoversStartNotEnd) {
  const LineCase& c = GetParam();
  EXPECT_EQ(draw(7, 5, [&](PixelPainter& pp) { pp.line(c.from, c.to, c.width, kPen); }), c.expected) << c.name;
}

// From (1, 1) to (5, 1) the line covers x 1 to 4, and in reverse 5 to 2, so direction matters.
// Width 2 adds a pixel above and to the left: (2, 2) to (5, 2) fills x 1 to 4 in rows 1 and 2.
// Equal end points draw nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, Line,
    testing::Values(LineCase{"right", {1, 1}, {5, 1}, 1, ".......\n.####..\n.......\n.......\n.......\n"},
                    LineCase{"left", {5, 1}, {1, 1}, 1, ".......\n..####.\n.......\n.......\n.......\n"},
                    LineCase{"down", {2, 0}, {2, 3}, 1, "..#....\n..#....\n..#....\n.......\n.......\n"},
                    LineCase{"diagonal", {4, 1}, {1, 4}, 1, ".......\n....#..\n...#...\n..#....\n.......\n"},
                    LineCase{"empty", {3, 3}, {3, 3}, 1, ".......\n.......\n.......\n.......\n.......\n"},
                    LineCase{"wide_right", {2, 2}, {5, 2}, 2, ".......\n.####..\n.####..\n.......\n.......\n"},
                    LineCase{"wide_down", {2, 2}, {2, 4}, 2, ".......\n.##....\n.##....\n.##....\n.......\n"},
                    LineCase{"clipped", {-3, 4}, {9, 4}, 1, ".......\n.......\n.......\n.......\n#######\n"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(Polyline, EachJointBelongsToTheLineStartingThere) {
  // Two colours show which line covers the joint (4, 3).
  QImage img(6, 5, QImage::Format_RGB32);
  img.fill(kBack);
  PixelPainter pp(img);
  // The first line stops at (4, 2) and the second starts at (4, 3), so the corner has no gap. The
  // final point (1, 3) stays background.
  pp.polyline({{4, 0}, {4, 3}, {1, 3}}, 1, kPen);
  EXPECT_EQ(art(img), "....#.\n....#.\n....#.\n..###.\n......\n");
  pp.polyline({{5, 1}, {5, 4}, {1, 4}}, 1, kBrush);
  // Drawn last, a single pixel replaces the joint, as the corner pixels of the drop shadow do.
  pp.pixel(5, 4, kPen);
  EXPECT_EQ(art(img), "....#.\n....#o\n....#o\n..###o\n..ooo#\n");
}

// With x2 = 6 and y2 = 5 the shape covers columns 1 to 5 and rows 1 to 4. The four cut corner
// pixels are left untouched, neither outlined nor filled.
TEST(RoundRect, CornerEllipseCutsOnePixelPerCorner) {
  EXPECT_EQ(draw(7, 6, [](PixelPainter& pp) { pp.roundRect(1, 1, 6, 5, kPen, kBrush); }),
            ".......\n"
            "..###..\n"
            ".#ooo#.\n"
            ".#ooo#.\n"
            "..###..\n"
            ".......\n");
}

// Because the inner rectangle skips its corners, (1, 1) still shows the outer brush. The button's
// face relies on this when its inner outline is drawn over the fill.
TEST(RoundRect, NestedRectangleCornersKeepTheOuterFill) {
  EXPECT_EQ(draw(6, 6,
                 [](PixelPainter& pp) {
                   pp.roundRect(0, 0, 6, 6, kPen, kBrush);
                   pp.roundRect(1, 1, 5, 5, kPen, kBrush);
                 }),
            ".####.\n"
            "#o##o#\n"
            "##oo##\n"
            "##oo##\n"
            "#o##o#\n"
            ".####.\n");
}

// Clipping hides parts without moving the outline: the left side at x = -2 is lost, and the cut
// edge at x = 0 gets no new border.
TEST(RoundRect, ClippedAtTheImageEdges) {
  EXPECT_EQ(draw(4, 3, [](PixelPainter& pp) { pp.roundRect(-2, 1, 3, 6, kPen, kBrush); }),
            "....\n"
            "##..\n"
            "oo#.\n");
}

// Unlike a line, the outline includes all three corners. Legs of 3 leave one fill pixel and legs
// of 5 leave 1 + 2 + 3 = 6.
TEST(Triangle, OutlineThroughAllCornersAndFillStrictlyInside) {
  // The lamp of a button with LightSize 3 and with LightSize 5.
  EXPECT_EQ(draw(6, 6,
                 [](PixelPainter& pp) {
                   pp.triangle({4, 4}, {4, 1}, {1, 4}, kPen, kBrush);
                 }),
            "......\n"
            "....#.\n"
            "...##.\n"
            "..#o#.\n"
            ".####.\n"
            "......\n");
  EXPECT_EQ(draw(7, 7,
                 [](PixelPainter& pp) {
                   pp.triangle({5, 5}, {5, 0}, {0, 5}, kPen, kBrush);
                 }),
            ".....#.\n"
            "....##.\n"
            "...#o#.\n"
            "..#oo#.\n"
            ".#ooo#.\n"
            "######.\n"
            ".......\n");
}

// The first point is the right-angled corner; here the legs run down and right from it, and the
// same outline and fill rules must hold.
TEST(Triangle, NegativeLegsMirrorTheShape) {
  EXPECT_EQ(draw(6, 6,
                 [](PixelPainter& pp) {
                   pp.triangle({1, 1}, {1, 4}, {4, 1}, kPen, kBrush);
                 }),
            "......\n"
            ".####.\n"
            ".#o#..\n"
            ".##...\n"
            ".#....\n"
            "......\n");
}

TEST(Copy, IsOpaqueAndClipped) {
  QImage src(3, 2, QImage::Format_RGB32);
  src.fill(kBrush);
  src.setPixel(0, 0, kPen);
  // At x = -1 the source's first column, with the pen pixel, falls outside, and its second row
  // lies below the image.
  EXPECT_EQ(draw(4, 3, [&](PixelPainter& pp) { pp.copy(src, {-1, 2}); }), "....\n....\noo..\n");
  EXPECT_EQ(draw(4, 3, [&](PixelPainter& pp) { pp.copy(src, {2, 0}); }), "..#o\n..oo\n....\n");
}

}  // namespace
}  // namespace zant
