// Pictures of the waveform and spectrum views, rendered off screen and
// checked pixel by pixel at the sizes they have on the console window.
#include "scope_test_support.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <set>

namespace zant {
namespace {

using namespace scopetest;

struct Layout {
  TSLScope::Kind kind;
  const char* name;
  QRect plot;                  // plot area at the window size
  QRgb outside;                // view colour around it
  std::vector<int> gridX;      // vertical grid columns before any data
  std::vector<int> rangeRows;  // horizontal grid rows for -1000 … 1000
  int zeroRow;                 // white zero line for -1000 … 1000
};

const Layout kWaveform{TSLScope::Waveform, "Waveform", QRect(6, 6, 288, 155), kBlack, {6, 62, 118, 174, 230, 287},
                       {6, 45, 122, 160},  83};
const Layout kSpectrum{
    TSLScope::Spectrum, "Spectrum", QRect(12, 6, 287, 141), kMoneyGreen, {12, 64, 116, 168, 220, 271},
    {6, 41, 111, 146},  76};

class ScopeViewLayout : public testing::TestWithParam<Layout> {
 protected:
  void SetUp() override { view.resize(windowSize(GetParam().kind)); }
  TSLScope view{GetParam().kind};
};

TEST_P(ScopeViewLayout, PlotAreaWhereDocumented) { EXPECT_EQ(view.plotRect(), GetParam().plot); }

TEST_P(ScopeViewLayout, EmptyViewShowsGridAndZeroLines) {
  const Layout& l = GetParam();
  const QImage image = shot(view);
  EXPECT_EQ(count(image, kRed, image.rect()), 0);
  EXPECT_EQ(view.lowerBound(), -1000);
  EXPECT_EQ(view.upperBound(), 1000);
  const std::set<int> gridX(l.gridX.begin(), l.gridX.end());
  const std::set<int> rows(l.rangeRows.begin(), l.rangeRows.end());
  // 1. Along a row clear of horizontal lines: white X = 0 line at the left
  //    edge, green grid columns, background between.
  const int y = l.plot.top() + 20;
  ASSERT_FALSE(rows.count(y));
  for (int x = l.plot.left(); x <= l.plot.right(); ++x) {
    const QRgb want = x == l.plot.left() ? kWhite : gridX.count(x) ? kGreen : kMoneyGreen;
    EXPECT_EQ(at(image, x, y), want) << "x " << x;
  }
  // 2. Down a column clear of vertical lines: grid rows and the white zero row.
  const int x = l.plot.left() + 20;
  ASSERT_FALSE(gridX.count(x));
  for (int yy = l.plot.top(); yy <= l.plot.bottom(); ++yy) {
    const QRgb want = yy == l.zeroRow ? kWhite : rows.count(yy) ? kGreen : kMoneyGreen;
    EXPECT_EQ(at(image, x, yy), want) << "y " << yy;
  }
}

TEST_P(ScopeViewLayout, ColoursAroundThePlot) {
  const Layout& l = GetParam();
  const QImage image = shot(view);
  EXPECT_EQ(count(image, qRgb(255, 0, 255), image.rect()), 0) << "unpainted pixels";
  for (QPoint p : {QPoint(0, 0), QPoint(image.width() - 1, 0), QPoint(2, image.height() / 2),
                   QPoint(image.width() - 3, l.plot.top() + 30)}) {
    EXPECT_EQ(at(image, p.x(), p.y()), l.outside) << p.x() << "," << p.y();
  }
  const QRect border = l.plot.adjusted(-1, -1, 1, 1);
  const QRgb edge = l.kind == TSLScope::Spectrum ? kGreen : kBlack;
  for (QPoint p : {border.topLeft(), border.bottomRight(), QPoint(border.left(), 70), QPoint(border.right(), 70),
                   QPoint(150, border.top()), QPoint(150, border.bottom())}) {
    EXPECT_EQ(at(image, p.x(), p.y()), edge) << p.x() << "," << p.y();
  }
  EXPECT_EQ(at(image, l.plot.left() + 30, l.plot.top() + 30), kMoneyGreen);
}

TEST_P(ScopeViewLayout, SilenceIsFlatRedLineAcrossTheMiddle) {
  const Layout& l = GetParam();
  if (l.kind == TSLScope::Waveform) {
    view.streamData(std::span<const std::int16_t>(std::vector<std::int16_t>(1024, 0)));
  } else {
    view.streamData(std::span<const double>(std::vector<double>(128, 0.0)));
  }
  ASSERT_TRUE(view.refresh());
  EXPECT_NEAR(view.lowerBound(), -0.6, 1e-12);
  EXPECT_NEAR(view.upperBound(), 0.6, 1e-12);
  const QImage image = shot(view);
  const int middle = l.plot.top() + (l.plot.height() - 1) / 2;
  for (int x = l.plot.left(); x <= l.plot.right(); ++x) EXPECT_EQ(at(image, x, middle), kRed) << x;
  EXPECT_EQ(count(image, kRed, image.rect()), l.plot.width());
}

INSTANTIATE_TEST_SUITE_P(Views, ScopeViewLayout, testing::Values(kWaveform, kSpectrum),
                         [](const testing::TestParamInfo<Layout>& info) { return info.param.name; });

// The waveform view: one whole block across the plot, whatever its width.
TEST(ScopeWaveform, SpansTheWholeBlockAtEveryWidth) {
  TSLScope view(TSLScope::Waveform);
  const auto block = toneBlock();
  for (int width : {300, 200, 90, 1036, 1600}) {
    SCOPED_TRACE(width);
    view.resize(width, 167);
    view.streamData(std::span<const std::int16_t>(block));
    ASSERT_TRUE(view.refresh());
    const QImage image = shot(view);
    const QRect plot = view.plotRect();
    // 1. Each sample lies on the line at its own column and row.
    for (int i = 0; i < 1024; ++i) {
      ASSERT_EQ(at(image, expectedColumn(view, i, 1024), expectedRow(view, block[i])), kRed) << i;
    }
    EXPECT_EQ(expectedColumn(view, 0, 1024), plot.left());
    EXPECT_EQ(expectedColumn(view, 1023, 1024), plot.right());
    // 2. The line has no gaps and stays inside the plot.
    for (int x = plot.left(); x <= plot.right(); ++x) {
      ASSERT_GT(count(image, kRed, QRect(x, plot.top(), 1, plot.height())), 0) << x;
    }
    EXPECT_EQ(count(image, kRed, image.rect()), count(image, kRed, plot));
    // 3. The cached background followed the new size.
    EXPECT_EQ(at(image, plot.right() + 1, plot.center().y()), kBlack);
    EXPECT_NE(at(image, plot.right(), plot.top() + 1), kBlack);
  }
}

// The spectrum view: bins across the plot, zero line near the bottom.
TEST(ScopeSpectrum, BinsAcrossThePlotZeroLineNearTheBottom) {
  TSLScope view(TSLScope::Spectrum);
  view.resize(windowSize(TSLScope::Spectrum));
  const auto spectrum = peakSpectrum(40);
  view.streamData(std::span<const double>(spectrum));
  ASSERT_TRUE(view.refresh());
  EXPECT_NEAR(view.lowerBound(), -200, 1e-9);
  EXPECT_NEAR(view.upperBound(), 2200, 1e-9);
  const QImage image = shot(view);
  const QRect plot = view.plotRect();
  // 1. The white zero line, 10 % of the span above the bottom edge.
  const int zeroRow = 6 + 128;  // 2200 / 2400 of 140 rows down
  ASSERT_EQ(expectedRow(view, 0), zeroRow);
  EXPECT_GT(zeroRow, plot.bottom() - plot.height() / 8);
  for (int x = plot.left() + 5; x <= plot.right(); ++x) EXPECT_EQ(at(image, x, zeroRow), kWhite) << x;
  // 2. Every bin on the line, bin 0 at the left edge, bin 127 at the right.
  for (int k = 0; k < 128; ++k) {
    EXPECT_EQ(at(image, expectedColumn(view, k, 128), expectedRow(view, spectrum[k])), kRed) << k;
  }
  EXPECT_EQ(at(image, plot.left(), zeroRow), kRed);
  EXPECT_EQ(at(image, plot.right(), expectedRow(view, 300)), kRed);
  // 3. The peak stands at bin 40's column, at the top margin.
  const int peakX = expectedColumn(view, 40, 128);
  EXPECT_EQ(at(image, peakX, expectedRow(view, 2000)), kRed);
  EXPECT_EQ(count(image, kRed, QRect(plot.left(), plot.top(), plot.width(), 20)),
            count(image, kRed, QRect(peakX - 2, plot.top(), 5, 20)));
}

// White pixels of a text drawn on its own in the given font.
int inkOf(const QString& text, const QFont& font) {
  QImage scratch(100, 40, QImage::Format_RGB32);
  scratch.fill(kMoneyGreen);
  QPainter p(&scratch);
  p.setFont(font);
  p.setPen(Qt::white);
  p.drawText(QPoint(10, 25), text);
  p.end();
  return count(scratch, kWhite, scratch.rect());
}

// Frequency labels: 0 … 11.025 kHz over the width of bins 0 … 127.
TEST(ScopeSpectrum, KilohertzLabelsWithOneDecimal) {
  TSLScope view(TSLScope::Spectrum);
  view.resize(windowSize(TSLScope::Spectrum));
  const auto labels = view.axisLabels();
  std::vector<QString> texts;
  std::vector<int> xs;
  for (const auto& l : labels) {
    texts.push_back(l.text);
    xs.push_back(l.x);
  }
  EXPECT_EQ(texts, (std::vector<QString>{"0.0", "2.0", "4.0", "6.0", "8.0", "10.0"}));
  EXPECT_EQ(xs, kSpectrum.gridX);
  EXPECT_EQ(view.font().family(), "Arial");
  EXPECT_EQ(view.font().pixelSize(), 11);

  const QImage image = shot(view);
  const QRect plot = view.plotRect();
  const int axisY = view.axisLineY();
  // 1. White axis line under the border, white 4 px ticks under it.
  EXPECT_EQ(axisY, plot.bottom() + 2);
  for (int x = plot.left() - 1; x <= plot.right() + 1; ++x) EXPECT_EQ(at(image, x, axisY), kWhite) << x;
  const std::set<int> tickX(xs.begin(), xs.end());
  for (int x = plot.left() - 1; x <= plot.right() + 1; ++x) {
    for (int dy = 1; dy <= 4; ++dy) {
      EXPECT_EQ(at(image, x, axisY + dy), tickX.count(x) ? kWhite : kMoneyGreen) << x << "+" << dy;
    }
  }
  // 2. White text in each label's box, none beside them; "0.0" starts left
  //    of the plot's left edge, centred on it, inside the view.
  const QRect band(0, axisY + 5, image.width(), image.height() - axisY - 5);
  int inkInBoxes = 0;
  for (const auto& l : labels) {
    // The whole text, unclipped: as many white pixels as the same text
    // drawn alone in the view's font.
    const QRect box = view.axisLabelRect(l);
    const int ink = count(image, kWhite, box.adjusted(-2, 0, 2, 0));
    EXPECT_EQ(ink, inkOf(l.text, view.font())) << l.text.toStdString();
    inkInBoxes += ink;
    EXPECT_NEAR(box.center().x(), l.x, 1) << l.text.toStdString();
    EXPECT_LE(box.bottom(), image.height() - 1);
  }
  EXPECT_EQ(count(image, kWhite, band), inkInBoxes);
  const QRect first = view.axisLabelRect(labels.front());
  EXPECT_GE(first.left(), 0);
  EXPECT_LT(first.left(), plot.left());
  // 3. Digits 11 px high at most.
  int top = image.height(), bottom = -1;
  for (int y = band.top(); y <= band.bottom(); ++y) {
    if (count(image, kWhite, QRect(0, y, image.width(), 1)) > 0) {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  EXPECT_GE(bottom - top + 1, 7);
  EXPECT_LE(bottom - top + 1, 11);
}

TEST(ScopeSpectrum, LabelsFollowTheSampleRate) {
  struct Case {
    int rate;
    std::vector<QString> texts;
  };
  for (const Case& c :
       {Case{8000, {"0.0", "1.0", "2.0", "3.0", "4.0"}}, Case{44100, {"0.0", "5.0", "10.0", "15.0", "20.0"}},
        Case{22050, {"0.0", "2.0", "4.0", "6.0", "8.0", "10.0"}}}) {
    TSLScope view(TSLScope::Spectrum);
    view.resize(windowSize(TSLScope::Spectrum));
    const QImage before = shot(view);
    view.streamStart(StreamFormat{c.rate, 1, 16, true});
    view.refresh();
    std::vector<QString> texts;
    for (const auto& l : view.axisLabels()) texts.push_back(l.text);
    EXPECT_EQ(texts, c.texts) << c.rate;
    EXPECT_TRUE(view.carriesSpectrum());
    // The cached axis is drawn anew for another rate only.
    EXPECT_EQ(shot(view) == before, c.rate == 22050) << c.rate;
  }
}

// Of several hand-offs between two refreshes only the last is drawn.
TEST(ScopeViews, OnlyTheNewestHandOffIsDrawn) {
  TSLScope many(TSLScope::Waveform), last(TSLScope::Waveform);
  for (TSLScope* v : {&many, &last}) v->resize(windowSize(TSLScope::Waveform));
  const auto older = toneBlock(1024, 0.0), newest = toneBlock(1024, 1.3);
  many.streamData(std::span<const std::int16_t>(older));
  many.streamData(std::span<const std::int16_t>(newest));
  last.streamData(std::span<const std::int16_t>(newest));
  many.refresh();
  last.refresh();
  EXPECT_EQ(shot(many), shot(last));

  TSLScope spectra(TSLScope::Spectrum), one(TSLScope::Spectrum);
  for (TSLScope* v : {&spectra, &one}) v->resize(windowSize(TSLScope::Spectrum));
  for (int peak : {10, 20, 30, 40, 50, 60, 70, 80, 90}) {
    spectra.streamData(std::span<const double>(peakSpectrum(peak)));
  }
  one.streamData(std::span<const double>(peakSpectrum(90)));
  spectra.refresh();
  one.refresh();
  EXPECT_EQ(shot(spectra), shot(one));
  EXPECT_NE(shot(one), shot(many));  // the comparison can tell pictures apart
}

}  // namespace
}  // namespace zant
