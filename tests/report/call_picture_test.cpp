// The picture of a received call, rendered into an image: the plan's
// frequencies as lines where the axes put them, the measured ones marked
// at the right edge, and the tones' energy (a spectrogram from samples,
// or the record's tone track) at their frequencies and over their time.
#include "plan/Blocks.h"
#include "report/CallPicture.h"
#include "report_support.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace zant::report::test {
namespace {

constexpr int kWidth = 240, kHeight = 72;

struct Drawn {
  QImage image;
  PictureAxes axes;
  QRectF area;
};

Drawn draw(const decode::Record& record, std::span<const std::int16_t> samples) {
  Drawn d{QImage(kWidth, kHeight, QImage::Format_RGB32), pictureAxes(record), QRectF(0, 0, kWidth, kHeight)};
  d.image.fill(Qt::magenta);
  QPainter p(&d.image);
  drawCallPicture(p, d.area, record, samples);
  return d;
}

bool planColoured(QRgb c) { return QColor(c) == kPlanLineColor; }

// The rows a line at y may take.
std::vector<int> rowsNear(double y) {
  std::vector<int> out;
  for (int r = int(std::floor(y)) - 1; r <= int(std::floor(y)) + 1; ++r)
    if (r >= 0 && r < kHeight) out.push_back(r);
  return out;
}

// The share of the row's pixels left of the marks in the plan's colour,
// the best of the rows near y.
double planLineShare(const Drawn& d, double hz) {
  double best = 0;
  const int width = kWidth - int(kMarkWidth) - 2;
  for (int r : rowsNear(frequencyY(d.area, d.axes, hz))) {
    int n = 0;
    for (int x = 0; x < width; ++x) n += planColoured(d.image.pixel(x, r));
    best = std::max(best, double(n) / width);
  }
  return best;
}

// The darkest grey within `rows` of y in column x (the plan's lines aside).
int darkestNear(const Drawn& d, int x, double y, int rows) {
  int darkest = 255;
  for (int r = int(std::lround(y)) - rows; r <= int(std::lround(y)) + rows; ++r) {
    if (r < 0 || r >= kHeight) continue;
    const QRgb c = d.image.pixel(x, r);
    if (!planColoured(c)) darkest = std::min(darkest, qGray(c));
  }
  return darkest;
}

int columnAt(const Drawn& d, double seconds) { return int(seconds / d.axes.seconds * kWidth); }

TEST(CallPicture, SpectrogramShowsTheTonesAtThePlansLines) {
  // Channel 12 measured 0.8 % high, from a recording of exactly that.
  PlanRun r;
  check::StepOutcome o;
  o.record = channelRecord(12, 0.008, 1.0);
  r.outcomes = {o};
  const std::vector<std::int16_t> recording = callsRecording(r);
  const decode::Record& rec = *o.record;
  const PictureAxes axes = pictureAxes(rec);
  const auto first = std::size_t(std::floor(pictureFirstSecond(rec, axes) * kSampleRate));
  const Drawn d = draw(rec, std::span(recording).subspan(first, std::size_t(axes.seconds * kSampleRate)));
  EXPECT_GE(axes.lowHz, 500);
  EXPECT_LE(axes.highHz, 2500);
  const double tone1 = axes.leadS + rec.tones[0].ms / 2000, tone2 = axes.leadS + rec.tones[0].ms / 1000 * 1.5;
  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    const decode::ToneMeasure& m = rec.tones[std::size_t(t)];
    EXPECT_GE(planLineShare(d, m.planHz), 0.95);
    // The measured frequency's mark at the right edge.
    EXPECT_EQ(QColor(d.image.pixel(kWidth - 3, int(std::floor(frequencyY(d.area, axes, m.hz))))), kMeasuredMarkColor);
    // The tone's energy near its line while it sounds, none while the
    // other tone sounds, and none before the call.
    const double y = frequencyY(d.area, axes, m.hz);
    EXPECT_LT(darkestNear(d, columnAt(d, t == 0 ? tone1 : tone2), y, 3), 60);
    EXPECT_GT(darkestNear(d, columnAt(d, t == 0 ? tone2 : tone1), y, 1), 150);
    EXPECT_GT(darkestNear(d, 2, y, 1), 200);
  }
  // Far from both tones: light.
  EXPECT_GT(darkestNear(d, columnAt(d, tone1), 2, 1), 200);
}

TEST(CallPicture, ToneTrackWithoutARecording) {
  const decode::Record rec = channelRecord(5, -0.006, 3.0);
  const Drawn d = draw(rec, {});
  const double tone1 = d.axes.leadS + rec.tones[0].ms / 2000, tone2 = d.axes.leadS + rec.tones[0].ms / 1000 * 1.5;
  for (int t = 0; t < 2; ++t) {
    SCOPED_TRACE(t);
    const decode::ToneMeasure& m = rec.tones[std::size_t(t)];
    EXPECT_GE(planLineShare(d, m.planHz), 0.95);
    const double y = frequencyY(d.area, d.axes, m.hz);
    EXPECT_LT(darkestNear(d, columnAt(d, t == 0 ? tone1 : tone2), y, 2), 100);
    EXPECT_EQ(darkestNear(d, columnAt(d, t == 0 ? tone2 : tone1), y, 1), 255);
  }
}

}  // namespace
}  // namespace zant::report::test
