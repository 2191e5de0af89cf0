// The console window right after start-up, grabbed off screen and checked
// pixel by pixel: the etched frames, the channel buttons in the mode-0
// colour and where they overlap, transmit over receive, the number labels
// and what the two displays read.
#include "console/Bevel.h"
#include "console_fixture.h"
#include "controls/SystemColors.h"
#include "support/segment_decode.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <string>

namespace zant::test {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

Rgb fromValue(std::uint32_t c) { return {int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)}; }
Rgb shade(Rgb c, int n) {
  auto ch = [n](int v) { return std::clamp(v + n, 0, 255); };
  return {ch(c.r), ch(c.g), ch(c.b)};
}
Rgb pixelOf(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return {qRed(p), qGreen(p), qBlue(p)};
}

// Colours every check below is built from.
const Rgb kWindow = fromValue(systemColor(3));      // window background
const Rgb kShadow = fromValue(systemColor(16));     // frame shadow line
const Rgb kHighlight = fromValue(systemColor(20));  // frame highlight line
const Rgb kTile{244, 248, 252};                     // BackColor of every button
const Rgb kModeZero{64, 88, 128};                   // channel face in mode 0

// Up look of a button with face colour f: fill and outer outline.
Rgb upFill(Rgb f) { return shade(f, 15); }
Rgb upOutline(Rgb f) { return shade(f, 55); }

struct Frame {
  int n, x, y, w, h;
};
constexpr Frame kFrames[] = {
    {1, 2, 232, 617, 254},  {2, 2, 168, 311, 57}, {3, 400, 490, 219, 44},
    {4, 184, 490, 213, 44}, {5, 2, 490, 178, 44}, {6, 316, 168, 300, 57},
};

constexpr int kColumnLeft[5] = {36, 158, 280, 400, 520};
constexpr int kRowTop[6] = {288, 320, 352, 384, 416, 448};
constexpr int kLabelLeft[5] = {8, 131, 251, 371, 491};
constexpr int kLabelTop[6] = {293, 326, 358, 390, 422, 454};
QPoint channelAt(int n) { return {kColumnLeft[(n - 1) / 6], kRowTop[(n - 1) % 6]}; }

class WindowImageTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    image = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(621, 537));
  }

  // Whether a child window or lit button other than the frames lies over (x, y).
  bool coveredByControl(int x, int y) const {
    for (QObject* o : form->children()) {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w || isFrame(w)) continue;
      if (w->geometry().contains(x, y)) return true;
    }
    return false;
  }

  bool isFrame(const QWidget* w) const {
    for (int n = 1; n <= 6; ++n)
      if (w == form->Bevel(n)) return true;
    return false;
  }

  QImage image;
};

// Each frame is a highlight outline from (1, 1) to (W − 1, H − 1) with a
// shadow outline from (0, 0) to (W − 2, H − 2) drawn over it, and no fill.
// Where the two cross, (1, H − 2) and (W − 2, 1), the shadow must win.
TEST_F(WindowImageTest, FramesAreEtchedGroovesWithoutFill) {
  for (const Frame& f : kFrames) {
    SCOPED_TRACE("Bevel" + std::to_string(f.n));
    ASSERT_TRUE(form->Bevel(f.n));
    EXPECT_EQ(form->Bevel(f.n)->geometry(), QRect(f.x, f.y, f.w, f.h));
    int checked = 0;
    for (int y = 0; y < f.h; ++y) {
      for (int x = 0; x < f.w; ++x) {
        const bool onShadow = ((x == 0 || x == f.w - 2) && y <= f.h - 2) || ((y == 0 || y == f.h - 2) && x <= f.w - 2);
        const bool onHighlight = ((x == 1 || x == f.w - 1) && y >= 1) || ((y == 1 || y == f.h - 1) && x >= 1);
        const bool inside = x >= 2 && x <= f.w - 3 && y >= 2 && y <= f.h - 3;
        if (!onShadow && !onHighlight && !inside) continue;
        if (coveredByControl(f.x + x, f.y + y)) continue;
        const Rgb want = onShadow ? kShadow : onHighlight ? kHighlight : kWindow;
        ASSERT_EQ(pixelOf(image, f.x + x, f.y + y), want) << "at (" << x << ", " << y << ") of the frame";
        ++checked;
      }
    }
    // The crossings and the far corner are never covered.
    EXPECT_EQ(pixelOf(image, f.x + 1, f.y + f.h - 2), kShadow);
    EXPECT_EQ(pixelOf(image, f.x + f.w - 2, f.y + 1), kShadow);
    EXPECT_EQ(pixelOf(image, f.x + f.w - 1, f.y + f.h - 1), kHighlight);
    EXPECT_EQ(pixelOf(image, f.x + 1, f.y + 1), kHighlight);
    EXPECT_GT(checked, 2 * (f.w + f.h)) << "too much of the frame is covered to check it";
  }
}

// The two views cover the top line of the display frames, down to row 168.
TEST_F(WindowImageTest, ViewsCoverTheTopLineOfTheDisplayFrames) {
  for (const Frame& f : {kFrames[1], kFrames[5]}) {
    SCOPED_TRACE("Bevel" + std::to_string(f.n));
    EXPECT_TRUE(coveredByControl(f.x + f.w / 2, 168));
    EXPECT_FALSE(coveredByControl(f.x + f.w / 2, 169));
    EXPECT_EQ(pixelOf(image, f.x + f.w / 2, 169), kHighlight);
  }
}

// Outside every control and frame nothing is drawn but the background.
TEST_F(WindowImageTest, NothingIsDrawnBetweenTheControls) {
  QRegion controls;
  for (QObject* o : form->children())
    if (auto* w = qobject_cast<QWidget*>(o)) controls += w->geometry();
  int checked = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (controls.contains(QPoint(x, y))) continue;
      ASSERT_EQ(pixelOf(image, x, y), kWindow) << "at (" << x << ", " << y << ")";
      ++checked;
    }
  }
  EXPECT_GT(checked, 5000);
}

TEST_F(WindowImageTest, BackgroundIsTheInactiveCaptionColour) {
  for (QPoint p : {QPoint(0, 0 + 300), QPoint(1, 231), QPoint(300, 487), QPoint(620, 536), QPoint(182, 510),
                   QPoint(398, 510), QPoint(313, 200), QPoint(617, 200)})
    EXPECT_EQ(pixelOf(image, p.x(), p.y()), kWindow) << p.x() << "," << p.y();
}

// Every channel button shows the mode-0 face, FreeButton2 (green in the
// layout) and the disabled FreeButton27/28 included; where two buttons of a
// column meet, the lower one's top row (outer outline, then its tile) lies
// over the upper one's drop shadow.
TEST_F(WindowImageTest, ChannelButtonsShowTheModeZeroFaceAndOverlapDownwards) {
  const Rgb fill = upFill(kModeZero), outline = upOutline(kModeZero);
  ASSERT_EQ(fill, (Rgb{79, 103, 143}));
  ASSERT_EQ(outline, (Rgb{119, 143, 183}));
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE("FreeButton" + std::to_string(n));
    const QPoint at = channelAt(n);
    EXPECT_EQ(form->FreeButton(n)->geometry(), QRect(at, QSize(89, 33)));
    const int x = at.x(), y = at.y();
    EXPECT_EQ(pixelOf(image, x + 6, y + 20), fill);
    EXPECT_EQ(pixelOf(image, x + 10, y), outline);
    EXPECT_EQ(pixelOf(image, x + 86, y), kTile);  // right of the face, above the shadow
    // Drop shadow on the right, then the bottom rows (row 32 is the next
    // button's top row unless this is the last of the column).
    EXPECT_EQ(pixelOf(image, x + 85, y + 15), shade(kTile, -100));
    EXPECT_EQ(pixelOf(image, x + 86, y + 15), shade(kTile, -75));
    EXPECT_EQ(pixelOf(image, x + 87, y + 15), shade(kTile, -50));
    EXPECT_EQ(pixelOf(image, x + 88, y + 15), shade(kTile, -25));
    EXPECT_EQ(pixelOf(image, x + 10, y + 29), shade(kTile, -100));
    EXPECT_EQ(pixelOf(image, x + 10, y + 30), shade(kTile, -75));
    EXPECT_EQ(pixelOf(image, x + 10, y + 31), shade(kTile, -50));
    const bool lastOfColumn = n % 6 == 0;
    EXPECT_EQ(pixelOf(image, x + 10, y + 32), lastOfColumn ? shade(kTile, -25) : outline);
    EXPECT_EQ(pixelOf(image, x + 86, y + 32), lastOfColumn ? shade(kTile, -25) : kTile);
  }
}

// The other buttons: their face fill from their own colours (red capped at
// 255 on transmit), transmit and receive sharing column 128 with receive on top.
TEST_F(WindowImageTest, OtherButtonsShowTheirFacesAndReceiveLiesOverTransmit) {
  struct Case {
    int n;
    QRect rect;
    Rgb face;
  };
  const Case cases[] = {
      {31, {406, 496, 209, 33}, {68, 68, 68}},  {32, {10, 496, 69, 33}, {194, 56, 10}},
      {33, {190, 496, 49, 33}, {37, 120, 52}},  {34, {241, 496, 49, 33}, {10, 77, 195}},
      {35, {293, 496, 49, 33}, {191, 96, 0}},   {36, {344, 496, 49, 33}, {128, 64, 64}},
      {37, {36, 240, 181, 33}, {64, 88, 128}},  {38, {232, 240, 181, 33}, {64, 88, 48}},
      {39, {428, 240, 181, 33}, {114, 70, 35}}, {40, {80, 496, 49, 33}, {255, 66, 66}},
      {41, {128, 496, 49, 33}, {68, 68, 68}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("FreeButton" + std::to_string(c.n));
    EXPECT_EQ(form->FreeButton(c.n)->geometry(), c.rect);
    const int x = c.rect.x(), y = c.rect.y();
    EXPECT_EQ(pixelOf(image, x + 5, y + 25), upFill(c.face));
    EXPECT_EQ(pixelOf(image, x + 10, y), upOutline(c.face));
  }
  EXPECT_EQ(upFill({255, 66, 66}), (Rgb{255, 81, 81}));
  for (int y = 496 + 5; y <= 496 + 24; ++y) {
    EXPECT_EQ(pixelOf(image, 127, y), shade(kTile, -50)) << "transmit's shadow, row " << y;
    EXPECT_EQ(pixelOf(image, 128, y), (Rgb{123, 123, 123})) << "receive's outline, row " << y;
  }
}

// Labels "01" to "30": black bold Arial-like digits, 19 pixels, 2 pixels in
// from the label's top-left corner, on the window's background.
TEST_F(WindowImageTest, NumberLabelsShowTheirChannelNumbers) {
  QFont font("Arial");
  font.setPixelSize(19);
  font.setBold(true);
  for (int n = 1; n <= 30; ++n) {
    SCOPED_TRACE("StaticText" + std::to_string(n));
    const QString text = QString("%1").arg(n, 2, 10, QChar('0'));
    QLabel* label = form->StaticText(n);
    ASSERT_TRUE(label);
    const QRect r = label->geometry();
    EXPECT_EQ(r.topLeft(), QPoint(kLabelLeft[(n - 1) / 6], kLabelTop[(n - 1) % 6]));
    EXPECT_EQ(r.size(), QSize(26, 26));

    QImage want(r.size(), QImage::Format_RGB32);
    want.fill(QColor(kWindow.r, kWindow.g, kWindow.b));
    {
      QPainter p(&want);
      p.setFont(font);
      p.setPen(Qt::black);
      p.drawText(want.rect().adjusted(2, 2, -2, -2), Qt::AlignLeft | Qt::AlignTop, text);
    }
    const QImage got = image.copy(r);
    int black = 0, mismatched = 0;
    for (int y = 0; y < r.height(); ++y) {
      for (int x = 0; x < r.width(); ++x) {
        if (pixelOf(got, x, y) == Rgb{0, 0, 0}) ++black;
        if (got.pixel(x, y) != want.pixel(x, y)) ++mismatched;
      }
    }
    EXPECT_GT(black, 40) << "too little ink";
    EXPECT_EQ(mismatched, 0);
    // The 2-pixel margin is background all round.
    for (int i = 0; i < r.width(); ++i) {
      EXPECT_EQ(pixelOf(got, i, 0), kWindow);
      EXPECT_EQ(pixelOf(got, 0, i), kWindow);
    }
  }
}

TEST_F(WindowImageTest, DisplaysReadModeZantAndZeroes) {
  auto* status = form->ILSegmentText1;
  auto* frequency = form->ILSegmentText2;
  EXPECT_EQ(status->geometry(), QRect(16, 176, 281, 40));
  EXPECT_EQ(frequency->geometry(), QRect(326, 176, 108, 40));
  EXPECT_EQ(segtest::decode(image.copy(status->geometry()), *status), "Mode ZANT    ");
  EXPECT_EQ(segtest::decode(image.copy(frequency->geometry()), *frequency), "00000");
}

}  // namespace
}  // namespace zant::test
