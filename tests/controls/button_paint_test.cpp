// The lit button's picture, pixel by pixel: both looks of the face, the lamp,
// the drop shadow and the caption, for the console's own colours.
#include "controls/Fonts.h"
#include "controls/FreeButtonPainter.h"
#include "controls/SystemColors.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

#include <vector>

namespace zant {
namespace {

// Red sits in the lowest byte: 0xF4 is 244, 0xF8 is 248 and 0xFC is 252. QRgb has the opposite
// order, hence the separate constant below.
constexpr std::uint32_t kBack = 0xFCF8F4;  // (244, 248, 252), every button's BackColor
const QRgb B = qRgb(244, 248, 252);
// The number in each name is what is taken from every channel of B, for example 244 - 100 = 144 in
// B100. These are the shades of the drop shadow from the face outwards.
const QRgb B100 = qRgb(144, 148, 152), B75 = qRgb(169, 173, 177), B50 = qRgb(194, 198, 202), B25 = qRgb(219, 223, 227);

// The substitutes must be in place before the font is used, and repeated calls are harmless, so
// each state can fetch its font here.
QFont captionFont() {
  installFontSubstitutes();
  return fontFromHeight("Verdana", -13);
}

// Fields not set keep their defaults, and the tests rely on them: lamp off, lamp drawn, its colour
// taken from the face colour, and drop shadow on.
FreeButtonState button(int W, int H, std::uint32_t face, bool pressed = false) {
  FreeButtonState s;
  s.size = QSize(W, H);
  s.drawColor = face;
  s.backColor = kBack;
  s.font = captionFont();
  s.pressed = pressed;
  return s;
}

// The face image is 4 pixels smaller than the canvas each way, and the down look places it 2
// pixels further right and down. Adding this offset lets one table of face points serve both
// looks.
QPoint faceOffset(bool pressed) { return pressed ? QPoint(2, 2) : QPoint(0, 0); }

// ---- The worked example: F = (64, 88, 128), B = (244, 248, 252), 89 x 33 ----

struct Probe {
  const char* element;
  std::vector<QPoint> facePoints;  // in face coordinates, w = 85, h = 29
  QRgb up, down;
};

// Each colour is F plus a fixed step per channel, up and then down: outer outline +55 and +40,
// fill +15 and 0, inner outline +5 and -40, top-left bevel +45 and +30, bottom-right bevel -5 and
// -30. The lamp starts from L = F + 20 = (84, 108, 148): outline L - 60 and L - 80, unlit fill L -
// 20 and L - 40. The fourth face corner, (84, 28), is left out because a shadow pixel covers it.
const std::vector<Probe> kExampleProbes = {
    {"outer outline", {{1, 0}, {83, 0}, {0, 1}, {84, 10}, {10, 28}}, qRgb(119, 143, 183), qRgb(104, 128, 168)},
    // Fill, including the inner rectangle's cut corner and the pixels just
    // past the bevel lines' end points.
    {"fill", {{10, 10}, {1, 1}, {83, 27}, {82, 3}, {82, 2}, {3, 26}, {2, 26}}, qRgb(79, 103, 143), qRgb(64, 88, 128)},
    {"inner outline", {{5, 1}, {1, 5}, {83, 10}, {10, 27}, {2, 1}, {83, 26}}, qRgb(69, 93, 133), qRgb(24, 48, 88)},
    {"top-left bevel",
     {{10, 2}, {10, 3}, {2, 10}, {3, 10}, {2, 2}, {81, 3}, {2, 25}},
     qRgb(109, 133, 173),
     qRgb(94, 118, 158)},
    {"bottom-right bevel", {{10, 26}, {82, 10}, {82, 26}, {4, 26}, {82, 4}}, qRgb(59, 83, 123), qRgb(34, 58, 98)},
    {"lamp outline", {{77, 21}, {77, 13}, {69, 21}, {73, 17}, {77, 16}, {72, 21}}, qRgb(24, 48, 88), qRgb(4, 28, 68)},
    {"lamp fill, off", {{76, 20}, {71, 20}, {76, 15}}, qRgb(64, 88, 128), qRgb(44, 68, 108)},
    {"face corners", {{0, 0}, {84, 0}, {0, 28}}, B, B},
};

TEST(WorkedExample, EveryElementInBothLooks) {
  for (bool pressed : {false, true}) {
    const QImage img = FreeButtonPainter::render(button(89, 33, 8411200, pressed));
    for (const Probe& p : kExampleProbes) {
      for (QPoint f : p.facePoints) {
        const QPoint c = f + faceOffset(pressed);
        SCOPED_TRACE(testing::Message() << p.element << (pressed ? " down" : " up") << " at face (" << f.x() << ", "
                                        << f.y() << ")");
        EXPECT_EQ(img.pixel(c), pressed ? p.down : p.up);
      }
    }
  }
}

// Lighting the lamp changes just its fill, to L + 20 in the up look and L itself in the down look,
// with L = (84, 108, 148). The outline has the same colours as when the lamp is off.
TEST(WorkedExample, LampOnAndCaptionShadowColours) {
  for (bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "down" : "up");
    FreeButtonState s = button(89, 33, 8411200, pressed);
    s.lampOn = true;
    const QImage img = FreeButtonPainter::render(s);
    EXPECT_EQ(img.pixel(QPoint(76, 20) + faceOffset(pressed)), pressed ? qRgb(84, 108, 148) : qRgb(104, 128, 168));
    EXPECT_EQ(img.pixel(QPoint(77, 21) + faceOffset(pressed)), pressed ? qRgb(4, 28, 68) : qRgb(24, 48, 88));
  }
}

// In hexadecimal the two colours are 0x10805840 and 0x00805840, so they differ in the high byte
// alone. The caption is included because its shadow is derived from the face colour as well.
TEST(FaceColour, HighByteNeverChangesTheLook) {
  // The channel buttons' mode-0 colour and the layout colour share R, G, B.
  for (bool pressed : {false, true}) {
    FreeButtonState a = button(89, 33, 276846656, pressed), b = button(89, 33, 8411200, pressed);
    a.caption = b.caption = "01";
    EXPECT_EQ(FreeButtonPainter::render(a), FreeButtonPainter::render(b)) << (pressed ? "down" : "up");
  }
}

// A state can be filled without going through the widget's setters, so the painter has to resolve
// system colours by itself.
TEST(FaceColour, SystemColourIsResolvedAtPaint) {
  EXPECT_EQ(FreeButtonPainter::render(button(49, 33, clBtnFace)),
            FreeButtonPainter::render(button(49, 33, systemColor(15))));
}

// Each channel is capped separately: the outer outline is F + 55, so red 310 becomes 255 while
// green and blue reach 121. Darkening starts from the plain value, as in the down look's inner
// outline, where 255 - 40 = 215.
TEST(FaceColour, TransmitButtonCapsAt255) {
  // "ПРД": F = (255, 66, 66).
  const QImage up = FreeButtonPainter::render(button(49, 33, 4342527));
  EXPECT_EQ(up.pixel(1, 0), qRgb(255, 121, 121));
  EXPECT_EQ(up.pixel(10, 10), qRgb(255, 81, 81));
  const QImage down = FreeButtonPainter::render(button(49, 33, 4342527, true));
  EXPECT_EQ(down.pixel(3, 2), qRgb(255, 106, 106));
  EXPECT_EQ(down.pixel(12, 12), qRgb(255, 66, 66));
  EXPECT_EQ(down.pixel(5, 3), qRgb(215, 26, 26));
}

// ---- The lamp ----

TEST(Lamp, SmallLampCornersOfA49x33Button) {
  // "ПРД" with LightSize 3: L = (255, 86, 86); corners at (37, 21), (37, 18),
  // (34, 21) of the face, one fill pixel inside, the face fill around it.
  for (bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "down" : "up");
    FreeButtonState s = button(49, 33, 4342527, pressed);
    s.lightSize = 3;
    const QImage img = FreeButtonPainter::render(s);
    const QPoint o = faceOffset(pressed);
    // L is capped before the darker shades are taken from it: F + 20 gives red 255, not 275, so
    // the up outline is 255 - 60 = 195. Working from 275 would give 215.
    const QRgb outline = pressed ? qRgb(175, 6, 6) : qRgb(195, 26, 26);
    const QRgb faceFill = pressed ? qRgb(255, 66, 66) : qRgb(255, 81, 81);
    // The last two points lie on the slanted side between the outer corners; the first three are
    // the corners.
    for (QPoint p : {QPoint(37, 21), QPoint(37, 18), QPoint(34, 21), QPoint(36, 19), QPoint(35, 20)})
      EXPECT_EQ(img.pixel(p + o), outline) << p.x() << "," << p.y();
    EXPECT_EQ(img.pixel(QPoint(36, 20) + o), pressed ? qRgb(215, 46, 46) : qRgb(235, 66, 66));
    // These points lie directly outside the outline, including (35, 19) just beyond the slanted
    // side, so a lamp one pixel too large would be caught.
    for (QPoint p : {QPoint(38, 21), QPoint(37, 17), QPoint(33, 21), QPoint(35, 19), QPoint(37, 22)})
      EXPECT_EQ(img.pixel(p + o), faceFill) << p.x() << "," << p.y();
  }
}

// The outline and fill use the same steps from L as with the automatic colour, here 255 - 60 = 195
// and 255 - 20 = 235 in green. Without a lamp the pixel shows the face fill.
TEST(Lamp, OwnLightColourAndNoLamp) {
  FreeButtonState s = button(89, 33, 8411200);
  s.autoLightColor = false;  // L = LightColor (136, 255, 136)
  EXPECT_EQ(FreeButtonPainter::render(s).pixel(77, 21), qRgb(76, 195, 76));
  EXPECT_EQ(FreeButtonPainter::render(s).pixel(76, 20), qRgb(116, 235, 116));
  s.drawLight = false;
  EXPECT_EQ(FreeButtonPainter::render(s).pixel(77, 21), qRgb(79, 103, 143));
}

// ---- The drop shadow of an 89 x 33 button ----

struct Run {
  QRgb color;
  // Built from two points, a QRect includes both of them, so a run from (85, 4) to (85, 28) is 25
  // pixels high. The four-number form takes width and height instead.
  QRect pixels;  // inclusive
};

void expectRuns(const QImage& img, const std::vector<Run>& runs) {
  for (const Run& r : runs)
    for (int y = r.pixels.top(); y <= r.pixels.bottom(); ++y)
      for (int x = r.pixels.left(); x <= r.pixels.right(); ++x)
        EXPECT_EQ(img.pixel(x, y), r.color) << "(" << x << ", " << y << ")";
}

// The face ends at column 84 and row 28, leaving four columns and four rows for the shadow, one
// shade each from B100 to B25. The two outer lines start at 5 rather than 4. The table also lists
// pixels that must keep the background, so lines that run too far fail as well.
TEST(DropShadow, UpLookLinesAndCornerPixels) {
  expectRuns(FreeButtonPainter::render(button(89, 33, 8411200)),
             {
                 {B100, QRect(QPoint(85, 4), QPoint(85, 28))},
                 {B100, QRect(QPoint(4, 29), QPoint(84, 29))},
                 {B75, QRect(QPoint(86, 4), QPoint(86, 29))},
                 {B75, QRect(QPoint(4, 30), QPoint(85, 30))},
                 {B50, QRect(QPoint(87, 5), QPoint(87, 30))},
                 {B50, QRect(QPoint(5, 31), QPoint(86, 31))},
                 {B25, QRect(QPoint(88, 5), QPoint(88, 31))},
                 {B25, QRect(QPoint(5, 32), QPoint(87, 32))},
                 // Corner pixels, each over the joint of the line before.
                 {B100, QRect(84, 28, 1, 1)},
                 {B75, QRect(85, 29, 1, 1)},
                 {B50, QRect(86, 30, 1, 1)},
                 {B25, QRect(87, 31, 1, 1)},
                 {B, QRect(88, 32, 1, 1)},
                 // Untouched tile: above the lines, left of them, past their ends.
                 {B, QRect(QPoint(85, 0), QPoint(88, 3))},
                 {B, QRect(87, 4, 2, 1)},
                 {B, QRect(QPoint(0, 29), QPoint(3, 32))},
                 {B, QRect(4, 31, 1, 2)},
             });
}

// The face now reaches column 86 and row 30, so only two shadow lines fit, in B100 and B50. The
// two rows above the face and the two columns to its left show plain background.
TEST(DropShadow, DownLookLinesAndCornerPixels) {
  expectRuns(FreeButtonPainter::render(button(89, 33, 8411200, true)), {
                                                                           {B100, QRect(QPoint(87, 4), QPoint(87, 30))},
                                                                           {B100, QRect(QPoint(4, 31), QPoint(86, 31))},
                                                                           {B50, QRect(QPoint(88, 5), QPoint(88, 31))},
                                                                           {B50, QRect(QPoint(5, 32), QPoint(87, 32))},
                                                                           {B100, QRect(86, 30, 1, 1)},
                                                                           {B50, QRect(87, 31, 1, 1)},
                                                                           {B, QRect(88, 32, 1, 1)},
                                                                           {B, QRect(QPoint(0, 0), QPoint(88, 1))},
                                                                           {B, QRect(QPoint(0, 0), QPoint(1, 32))},
                                                                           {B, QRect(QPoint(87, 2), QPoint(87, 3))},
                                                                           {B, QRect(QPoint(88, 2), QPoint(88, 4))},
                                                                           {B, QRect(QPoint(2, 31), QPoint(3, 32))},
                                                                           {B, QRect(4, 32, 1, 1)},
                                                                       });
}

// ---- The caption ----

struct OriginCase {
  QSize face, text;
  QPoint expected;
};

// The origin is ((face width - 4 - text width) / 2, (face height - text height) / 2) in integer
// division. For face 45 x 10 and text 60 x 15 that is -19 / 2 = -9 and -5 / 2 = -2; rounding down
// would give -10 and -3. Text larger than the face thus gets a negative origin.
TEST(Caption, OriginIsTruncatedTowardZero) {
  for (const OriginCase& c : std::vector<OriginCase>{{{85, 29}, {14, 16}, {33, 6}},
                                                     {{85, 29}, {15, 15}, {33, 7}},
                                                     {{45, 29}, {50, 16}, {-4, 6}},
                                                     {{45, 10}, {60, 15}, {-9, -2}}}) {
    EXPECT_EQ(FreeButtonPainter::captionOrigin(c.face, c.text), c.expected)
        << c.face.width() << "x" << c.face.height() << " text " << c.text.width() << "x" << c.text.height();
  }
}

// Bounding box of the pixels of one colour.
QRect inkOf(const QImage& img, QRgb color) {
  // Uniting with an empty rectangle yields the other one, so the first match starts the box.
  // Without a match it stays empty, which callers check with isEmpty().
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == color) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(Caption, InkLiesInTheTextCellCentredTwoPixelsLeft) {
  FreeButtonState s = button(89, 33, 8411200);
  s.caption = "01";
  s.drawDropShadow = false;
  // The metrics must come from the painter's own version of the font, since the cell is compared
  // with what the painter drew.
  const QFontMetrics fm(FreeButtonPainter::captionFont(s.font));
  const QRect cell(FreeButtonPainter::captionOrigin({85, 29}, {fm.horizontalAdvance("01"), fm.height()}),
                   QSize(fm.horizontalAdvance("01"), fm.height()));
  const QRect ink = inkOf(FreeButtonPainter::renderFace(s), qRgb(255, 255, 255));
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_TRUE(cell.contains(ink)) << "cell " << cell.x() << "," << cell.y() << " " << cell.width() << "x"
                                  << cell.height() << " ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x"
                                  << ink.height();
  // left + right is twice the centre of the cell. Centring in 85 - 4 = 81 columns gives 80, or 79
  // when the halved width was truncated, hence the tolerance of 1.
  EXPECT_LE(std::abs((cell.left() + cell.right()) - (85 - 4 - 1)), 1);
  // Digits stand on the baseline, which lies ascent pixels below the cell top.
  EXPECT_EQ(ink.bottom(), cell.top() + fm.ascent() - 1);
  EXPECT_LE(ink.left() - cell.left(), 2);
}

// The same face is drawn with and without the shadow, and the pixels that differ are the visible
// part of the caption's shadow. Each must have exactly the shadow colour, F - 25 up or F - 40
// down, so blended edge shades would fail, and each must have a caption pixel two up and two left
// of it.
TEST(Caption, ShadowIsTheCaptionMovedTwoPixelsInTheShadowColour) {
  for (bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "down" : "up");
    FreeButtonState s = button(89, 33, 8411200, pressed);
    s.caption = "ДСП 1";
    const QImage with = FreeButtonPainter::renderFace(s);
    s.drawDropShadow = false;
    const QImage without = FreeButtonPainter::renderFace(s);
    const QRgb shadow = pressed ? qRgb(24, 48, 88) : qRgb(39, 63, 103);
    int shadowPixels = 0;
    for (int y = 0; y < with.height(); ++y) {
      for (int x = 0; x < with.width(); ++x) {
        if (with.pixel(x, y) == without.pixel(x, y)) continue;
        ++shadowPixels;
        ASSERT_EQ(with.pixel(x, y), shadow) << x << "," << y;
        ASSERT_EQ(without.pixel(x - 2, y - 2), qRgb(255, 255, 255)) << x << "," << y;
      }
    }
    // Keeps the test from passing with nothing compared, as it would if both pictures were equal.
    EXPECT_GT(shadowPixels, 20);
  }
}

TEST(Caption, WiderThanTheFaceIsClippedAtBothFaceEdges) {
  // Full blocks have ink in every column of their cell.
  const QString wide(12, QChar(0x2588));
  for (bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "down" : "up");
    FreeButtonState s = button(49, 33, 4342527, pressed);
    s.caption = wide;
    s.drawLight = false;
    // The face is 49 - 4 = 45 pixels wide. The text has to be wider for its origin to fall left of
    // the face and its end to pass the right edge.
    ASSERT_GT(QFontMetrics(FreeButtonPainter::captionFont(s.font)).horizontalAdvance(wide), 45);
    const QImage face = FreeButtonPainter::renderFace(s);
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_EQ(face.pixel(0, 14), white);
    EXPECT_EQ(face.pixel(44, 14), white);
    // On the canvas the caption stays inside the face image.
    const QImage canvas = FreeButtonPainter::render(s);
    // Intersecting the ink box with the face rectangle leaves it unchanged only if the box lies
    // wholly inside.
    EXPECT_EQ(inkOf(canvas, white), QRect(faceOffset(pressed), QSize(45, 29)) & inkOf(canvas, white));
    EXPECT_EQ(canvas.pixel(QPoint(0, 14) + faceOffset(pressed)), white);
    if (pressed) {
      // In the down look the face starts at column 2, so column 1 would show any caption pixels
      // that spilled onto the canvas.
      EXPECT_EQ(canvas.pixel(1, 14), B);
    }
  }
}

TEST(Caption, DrawnInTheFontColour) {
  FreeButtonState s = button(89, 33, 8411200);
  s.caption = "01";
  // Red is the low byte, so 0x0000FFFF has red and green at 255 and blue at 0.
  s.fontColor = 0x0000FFFF;  // yellow
  const QImage face = FreeButtonPainter::renderFace(s);
  // No white may remain, which shows that the colour replaces the default instead of being drawn
  // in addition to it.
  EXPECT_TRUE(inkOf(face, qRgb(255, 255, 255)).isEmpty());
  EXPECT_FALSE(inkOf(face, qRgb(255, 255, 0)).isEmpty());
}

}  // namespace
}  // namespace zant
