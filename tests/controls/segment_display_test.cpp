// The segment text display as drawn: rendered off screen and read back at
// each segment's middle pixel.
#include "controls/SegmentGeometry.h"
#include "support/segment_decode.h"

#include <QApplication>
#include <QEvent>
#include <QPainterPath>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace zant {
namespace {

using namespace segtest;

// The display tests send a text to a TILSegmentText, render it into a QImage and turn the pixels
// back into segment masks or characters, so that what was drawn is compared with what was asked
// for. gtest builds a new fixture for each test, so a resize or a setting does not carry over to
// the next one. Shading and glow need one large cell, whose outline is computed separately to aim
// at exact points. Later tests also count cache builds and paint events.
constexpr QRgb kUnlit = qRgb(0, 0x38, 0);
constexpr QRgb kFace = qRgb(0, 0, 0);

// The unlit colour, at most brightened a little by a neighbour's glow.
bool nearUnlit(QRgb p) { return qGreen(p) >= 0x38 - 2 && qGreen(p) <= 0x38 + 32 && qRed(p) <= 24 && qBlue(p) <= 24; }

// Every text the console writes to the status display.
QStringList statusTexts() {
  QStringList texts = {"2-1071 1-1240", "Mode ZANT",     "Mode SR34sip1", "Mode SR34sip2", "DSP-1400",
                       "DNC-700",       "LOK-1000",      "REM-2100",      "OTB-1139",      "OTB-1071/1207",
                       "PRD-3300",      "PRD-2227/2295", "PRM- - - -",    "PRM-2295/2227"};
  const QStringList freqs = {"1071", "1207", "1241", "1309", "1411", "1479", "1547", "1581", "1649", "1683"};
  for (int n = 1; n <= 30; ++n) {  // the console has 30 channels
    for (const QString& f1 : freqs) {
      for (const QString& f2 : freqs) {
        // Ordered pairs of different values: 30 channels × 10 × 9 gives 2700 texts. The longest,
        // such as " 30 1683/1649", have 1 + 2 + 1 + 4 + 1 + 4 = 13 characters and fill the display
        // to its last cell.
        if (f1 != f2) texts << QString(" %1 %2/%3").arg(n).arg(f1, f2);
      }
    }
  }
  return texts;
}

// Every text the console writes to the frequency display: the readouts
// round(k × 86.1328125), ties to even, and the start text.
QStringList frequencyTexts() {
  QStringList texts = {"00000"};
  // lrint follows the current rounding mode, by default to nearest with ties to even; std::round
  // would take 5512.5 (k = 64) up to 5513. The largest value, k = 127, is 10938.87 and gives
  // "10939", so five cells are enough.
  for (int k = 0; k < 128; ++k) texts << QString::number(std::lrint(k * 86.1328125));
  return texts;
}

class StatusDisplay : public testing::Test {
 protected:
  void SetUp() override { setUpStatus(display); }
  // Leaves the text set, so a test can render the display again afterwards without passing it once
  // more.
  QImage show(const QString& text) {
    display.setText(text);
    return render(display);
  }
  // Per cell '#' where any segment is lit, '_' where none is.
  QString litCells(const QImage& image) {
    QString out;
    for (std::uint32_t m : readMasks(image, display)) out += m ? u'#' : u'_';
    return out;
  }
  TILSegmentText display;
};

class FrequencyDisplay : public StatusDisplay {
 protected:
  // Replaces the base SetUp instead of adding to it: setUpStatus does not run for this fixture,
  // while show() and litCells() are inherited.
  void SetUp() override { setUpFrequency(display); }
};

TEST_F(StatusDisplay, EveryStatusTextReadsBack) {
  for (const QString& text : statusTexts()) {
    ASSERT_LE(text.size(), 13) << text.toStdString();
    // Dark cells decode as spaces, so the expected text is padded: "DNC-700" needs six spaces
    // after it to reach 13 characters.
    EXPECT_EQ(decode(show(text), display), text.leftJustified(13)) << text.toStdString();
  }
}

TEST_F(FrequencyDisplay, EveryFrequencyTextReadsBack) {
  const QStringList texts = frequencyTexts();
  EXPECT_TRUE(texts.contains("5512"));  // 5512.5 rounds to even
  EXPECT_TRUE(texts.contains("10939"));
  for (const QString& text : texts) {
    EXPECT_EQ(decode(show(text), display), text.leftJustified(5)) << text.toStdString();
  }
}

struct LitCase {
  QString text;
  QString cells;  // '#' lit, '_' dark
};

TEST_F(StatusDisplay, WhichCellsLight) {
  // A character without a glyph darkens its own cell, just as a space does, and those after it
  // keep their places: in the fifth case cells 1 and 3 stay dark while B and C light cells 2 and
  // 4. The text of 14 characters stops at the 13th cell.
  const LitCase cases[] = {
      {"Mode ZANT", "####_####____"},
      {" 1 1071/1241", "_#_#########_"},
      {"PRM- - - -", "####_#_#_#___"},
      {"PRD-2227/22951", "#############"},
      {QString::fromUtf16(u"A\u0416B\u00e9C"), "#_#_#________"},
      {"", "_____________"},
  };
  for (const LitCase& c : cases) EXPECT_EQ(litCells(show(c.text)), c.cells) << c.text.toStdString();
}

TEST_F(StatusDisplay, DashesLightTheMiddleBarOnly) {
  const std::vector<std::uint32_t> masks = readMasks(show("PRM- - - -"), display);
  // The dashes stand at positions 3, 5, 7 and 9 with spaces between them. Exact equality also
  // proves that the glow of g1 and g2 does not make a neighbouring segment count as lit.
  for (int cell : {3, 5, 7, 9}) EXPECT_EQ(masks[cell], seg16::g1 | seg16::g2) << cell;
}

TEST_F(StatusDisplay, FourteenthCharacterIsNotShown) {
  EXPECT_EQ(decode(show("PRD-2227/22951"), display), "PRD-2227/2295");
  EXPECT_EQ(decode(show("Mode SR34sip12"), display), "Mode SR34sip1");
}

TEST_F(StatusDisplay, CapitalAndSmallSDiffer) {
  const std::vector<std::uint32_t> masks = readMasks(show("Ss"), display);
  EXPECT_EQ(masks[0], seg16::a1 | seg16::a2 | seg16::c | seg16::d1 | seg16::d2 | seg16::f | seg16::g1 | seg16::g2);
  EXPECT_EQ(masks[1], seg16::d2 | seg16::g2 | seg16::k);
}

TEST_F(FrequencyDisplay, ZeroLightsTheFirstCellOnly) {
  const QImage image = show("0");
  // The text is neither right aligned nor filled up with zeros: "0" takes the first cell and the
  // other four stay dark.
  EXPECT_EQ(litCells(image), "#____");
  EXPECT_EQ(readMasks(image, display)[0], seg7::a | seg7::b | seg7::c | seg7::d | seg7::e | seg7::f);
  EXPECT_EQ(litCells(show("10939")), "#####");
}

TEST_F(StatusDisplay, TwoRowsStartEachRowAtTheLeft) {
  display.resize(120, 80);
  display.setCols(4);
  display.setRows(2);
  // The carriage return ends the first row early, which leaves two dark cells before CD. Without
  // one the text runs on, so E and F of "ABCDEF" open the second row.
  EXPECT_EQ(decode(show("AB\rCD"), display), "AB  CD  ");
  EXPECT_EQ(decode(show("ABCDEF"), display), "ABCDEF  ");
}

// --- Colours ---

TEST_F(StatusDisplay, DarkDisplayShowsEverySegmentAndPointInTheUnlitColour) {
  for (const char* text : {"", "8888888888888", "PRM- - - -"}) {
    const QImage image = show(text);
    const std::vector<std::uint32_t> masks = readMasks(image, display);
    for (int col = 0; col < 13; ++col) {
      // The glow of the character's lower right may reach its dot.
      EXPECT_TRUE(nearUnlit(image.pixel(decimalPointMiddle(display, col, 0)))) << text << " " << col;
      // In a cell with lit segments the unlit ones lie close beside them, so the check for the
      // plain unlit colour is made in wholly dark cells.
      if (masks[col] != 0) continue;
      for (int bit = 0; bit < 16; ++bit) {
        EXPECT_TRUE(nearUnlit(image.pixel(segmentMiddle(display, col, 0, bit)))) << text << " " << col;
      }
    }
  }
  const QImage blank = show("");
  for (int col = 0; col < 13; ++col) {
    // With nothing lit there is no glow, so the colour must match exactly, without the tolerance
    // of nearUnlit.
    EXPECT_EQ(blank.pixel(decimalPointMiddle(display, col, 0)), kUnlit) << col;
    for (int bit = 0; bit < 16; ++bit) EXPECT_EQ(blank.pixel(segmentMiddle(display, col, 0, bit)), kUnlit);
  }
}

TEST_F(FrequencyDisplay, EveryCellShowsADimDecimalPoint) {
  for (const char* text : {"", "88888", "10939"}) {
    const QImage image = show(text);
    for (int col = 0; col < 5; ++col) {
      const QRgb p = image.pixel(decimalPointMiddle(display, col, 0));
      // For the empty string *text is the terminating zero, which selects the exact comparison;
      // the other texts light segments whose glow may reach a point.
      EXPECT_TRUE(*text ? nearUnlit(p) : p == kUnlit) << text << " " << col;
    }
  }
}

TEST_F(StatusDisplay, FaceIsBlackOutsideTheSegments) {
  const QImage image = show("8888888888888");
  // The corners and the top middle of the 281 × 40 picture. The top bars begin 3.9 pixels down and
  // the glow reaches about one bar thickness, 2.68, so it ends near 1.2, below the first pixel
  // row.
  for (QPoint p : {QPoint(0, 0), QPoint(280, 0), QPoint(0, 39), QPoint(280, 39), QPoint(140, 0)}) {
    EXPECT_EQ(image.pixel(p), kFace) << p.x() << "," << p.y();
  }
}

TEST(SegmentColours, UnlitIsTheLitColourDimmedWithAlphaKept) {
  struct Case {
    QColor lit, unlit;
  };
  // Red, green and blue shrink to about 56/255 of their value: 255 becomes 56, and 128 becomes
  // 28.1, held as 28.
  const Case cases[] = {{QColor(0, 255, 0), QColor(0, 0x38, 0)},
                        {QColor(0, 255, 0, 100), QColor(0, 0x38, 0, 100)},
                        {QColor(255, 128, 0), QColor(56, 28, 0)},
                        {QColor(255, 255, 255), QColor(56, 56, 56)}};
  for (const Case& c : cases) {
    TSegmentsSettings s;
    s.Color = c.lit;
    // Compared as 8-bit values, because QColor's == looks at 16-bit channels and could tell apart
    // two colours that draw the same.
    EXPECT_EQ(unlitColor(s).rgba(), c.unlit.rgba()) << c.lit.name(QColor::HexArgb).toStdString();
  }
  TSegmentsSettings fixed;
  // With the flag false the given colour is used as it stands, and the lit colour has no influence
  // on it.
  fixed.InactiveColor = {false, QColor(10, 20, 30)};
  EXPECT_EQ(unlitColor(fixed), QColor(10, 20, 30));
}

TEST_F(StatusDisplay, SettingsReachThePicture) {
  TSegmentsSettings s;
  s.Color = QColor(255, 0, 0);
  display.setSegments(s);
  display.setFaceColor(QColor(0, 0, 80));
  const QImage image = show("");
  EXPECT_EQ(image.pixel(segmentMiddle(display, 0, 0, 0)), qRgb(56, 0, 0));
  EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 80));
}

// --- Shading and glow, on a large cell where they span many pixels. ---

class LargeCell : public testing::Test {
 protected:
  void SetUp() override {
    display.resize(101, 161);  // one cell, W = 100, H = 160
    display.setCols(1);
    // Must describe the same cell the display draws. A test that changes the size, indents or
    // segment width has to compute it again, or its sample points miss the bars.
    g = computeCellGeometry(QSizeF(101, 161), SegmentKind::Sixteen, {}, {}, {});
  }
  QRgb at(const QImage& image, QPointF p) {
    // Pixel n covers the range from n up to n + 1, so rounding down finds the pixel that holds the
    // point: 42.7 lies in pixel 42.
    return image.pixel(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
  }
  TILSegmentText display;
  CellGeometry g;
};

TEST_F(LargeCell, LitBarShadesFromYellowCentreToGreenRim) {
  display.setText("-");
  const QImage image = render(display);
  // Along g1 from its middle to its left tip: red falls, green stays full.
  const QPolygonF& bar = g.segments[8];
  const QPointF centre = polygonCentroid(bar);
  const double tip = bar[0].x();
  int lastRed = 256;
  // Stops 1.5 pixels short of the tip, before the edge pixels that blend with what lies outside
  // the bar.
  for (double x = centre.x(); x > tip + 1.5; x -= 1.0) {
    const QRgb p = at(image, {x, centre.y()});
    // Red may rise by 2 from one pixel to the next, which allows for rounding in the gradient. The
    // start value of 256 lets the first sample pass.
    EXPECT_LE(qRed(p), lastRed + 2) << x;
    EXPECT_GE(qGreen(p), 250) << x;
    lastRed = qRed(p);
  }
  EXPECT_GE(qRed(at(image, centre)), 225);
  EXPECT_LE(lastRed, 60);
  // Across the bar the rim is green as well.
  EXPECT_LE(qRed(at(image, centre + QPointF(0, g.T / 2 - 0.8))), 80);
}

TEST_F(LargeCell, GlowFadesToNothingAtItsOuterEdge) {
  display.setText("_");  // d1 d2 lit; below them lies the bare face
  const QImage image = render(display);
  const double x = polygonCentroid(g.segments[4]).x();
  const double edge = g.H - g.Bm;  // lower edge of the bottom bar
  int last = 256;
  // T is 0.13 × 100 = 13 here, so d runs from 0.5 to 12.5 in one-pixel steps, and green must not
  // rise at any of them.
  for (double d = 0.5; d < g.T; d += 1.0) {
    const QRgb p = at(image, {x, edge + d});
    EXPECT_LE(qGreen(p), last) << d;
    last = qGreen(p);
  }
  EXPECT_GE(qGreen(at(image, {x, edge + 0.5})), 60);
  EXPECT_LE(qGreen(at(image, {x, edge + g.T - 0.5})), 8);
  // Rounding up starts the loop at the first row that lies wholly beyond the glow; from there to
  // the cell's lower end the face must be untouched.
  for (double y = std::ceil(edge + g.T); y < g.H; y += 1.0) EXPECT_EQ(at(image, {x, y}), kFace) << y;
}

TEST_F(LargeCell, NoGlowWhenSwitchedOff) {
  TSegmentsSettings s;
  s.ShowGlow = false;
  display.setSegments(s);
  display.setText("_");
  const QImage image = render(display);
  const double x = polygonCentroid(g.segments[4]).x();
  EXPECT_EQ(at(image, {x, g.H - g.Bm + 1.5}), kFace);
  // The bar itself keeps its yellow centre, so switching the glow off changes the surroundings and
  // not the segment.
  EXPECT_GE(qRed(at(image, polygonCentroid(g.segments[4]))), 240);
}

TEST_F(LargeCell, WithoutAntiAliasingEdgesAreHard) {
  display.setAntiAlias(false);
  const QImage image = render(display);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // No text is set, so just two colours can occur; a blended edge pixel would be a third.
      // ASSERT stops at the first bad pixel instead of reporting thousands.
      ASSERT_TRUE(p == kFace || p == kUnlit) << x << "," << y;
    }
  }
}

// --- Size, cache and repaint ---

double litThicknessAcrossMiddleBar(TILSegmentText& display) {
  display.setText("-");
  const QImage image = render(display);
  const QPoint middle = segmentMiddle(display, 0, 0, 8);
  int lit = 0;
  // Counts the bright pixels in the column through the middle of g1 (bit 8). The limit of 200
  // leaves out dim pixels such as faint glow, so the result is the bar's thickness in whole
  // pixels.
  for (int y = 0; y < image.height(); ++y) lit += qGreen(image.pixel(middle.x(), y)) >= 200;
  return lit;
}

TEST_F(StatusDisplay, ThicknessFollowsTheSmallerSideOfTheCell) {
  struct Case {
    QSize size;
    double thickness;  // 0.13 × the smaller of cell width − 1 and height − 1
  };
  // 562 / 13 − 1 = 42.23. At height 40 the smaller side is 39, giving 5.07; at height 80 it is the
  // width, giving 5.49. Doubling the height alone leaves 2.68 as it was.
  const Case cases[] = {{{281, 40}, 2.68}, {{562, 40}, 5.07}, {{281, 80}, 2.68}, {{562, 80}, 5.49}};
  for (const Case& c : cases) {
    display.resize(c.size);
    // A count of whole pixels can miss a fractional thickness by about one, hence the tolerance.
    EXPECT_NEAR(litThicknessAcrossMiddleBar(display), c.thickness, 1.2) << c.size.width();
  }
}

TEST_F(StatusDisplay, CacheIsBuiltOncePerSizeAndKind) {
  show("Mode ZANT");
  show("Mode ZANT");
  show("DSP-1400");
  // Neither the repeated text nor a different one causes a new build; what is cached does not
  // depend on the text.
  EXPECT_EQ(display.cacheBuilds(), 1);
  display.resize(300, 40);
  show("DSP-1400");
  EXPECT_EQ(display.cacheBuilds(), 2);
  // Reading the text back shows that the rebuilt cache fits the new size, not merely that a build
  // was counted.
  EXPECT_EQ(decode(render(display), display), "DSP-1400     ");
  display.setSegmentsType(TILSegmentText::stSeven);
  show("1400");
  EXPECT_EQ(display.cacheBuilds(), 3);
  EXPECT_EQ(decode(render(display), display), "1400         ");
  display.setIndents(TIndents{{0.2}, {0.1}, {0.1}, {0.1}});
  show("1400");
  EXPECT_EQ(display.cacheBuilds(), 4);
}

TEST_F(StatusDisplay, TinyAndOddSizesStillPaint) {
  // Five pixels shared by 13 columns leave 0.38 per cell, so the cell width less one, from which
  // sizes are derived, is below zero.
  for (QSize size : {QSize(1, 1), QSize(5, 5), QSize(13, 3), QSize(281, 2), QSize(2, 40)}) {
    display.resize(size);
    const QImage image = show("8888888888888");
    EXPECT_EQ(image.size(), size);
    // The top byte of a QRgb is its alpha: the corner must be opaque, which shows that the face
    // was painted.
    EXPECT_EQ(image.pixel(0, 0) >> 24, 0xFFu) << size.width() << "x" << size.height();
  }
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // False passes the event on, so the widget still paints; true would swallow it.
    return false;
  }
};

TEST_F(FrequencyDisplay, OnlyARealTextChangeRepaints) {
  display.setText("00000");
  display.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&display));
  // Works off the paints caused by showing the window before the counter is installed, so that
  // they are not counted.
  QApplication::processEvents();
  PaintCounter counter;
  display.installEventFilter(&counter);
  for (int k = 0; k < 20; ++k) display.setText("00000");
  QApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);
  display.setText("861");
  display.setText("862");
  QApplication::processEvents();
  // Qt may merge the updates of both changes into a single paint, so one is enough.
  EXPECT_GE(counter.paints, 1);
  EXPECT_EQ(display.Text(), "862");
}

}  // namespace
}  // namespace zant
