/*
 * Draws one received call into a rectangle, as a spectrogram of recorded samples or, without
 * samples, as bars from the measured tones. pictureAxes() derives the span of frequency and time
 * from the record alone, and every drawing step maps through that span, which is what keeps the
 * picture, the plan lines and the measured marks aligned. The spectrogram takes sample 0 as the
 * left edge, so the samples must begin at the time pictureFirstSecond() gives.
 */
#include "report/CallPicture.h"

#include "fft/FftwRealPlan.h"
#include "plan/Blocks.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zant::report {

namespace {

// The spectrogram's raster, scaled to the picture: fine enough for tones
// hundreds of hertz apart, small enough for a hundred of them in a file.
constexpr int kColumns = 240, kRows = 72;
constexpr int kPoints = 1024;              // 21.5 Hz bins at the console's rate
constexpr double kMarginS = 0.15;          // before and after the call
constexpr double kFrequencyMargin = 0.15;  // below the lowest and above the highest tone
constexpr double kFloorDb = 60.0;          // white this far below the strongest

double callSeconds(const decode::Record& r) {
  // The gap counts only between two tones, and a negative one as zero: two tones of 250 ms with a
  // gap of 20 ms give 0.52 s, with -20 ms 0.5 s.
  double s = r.toneCount == 2 ? std::max(0.0, r.gapMs) : 0.0;
  for (int i = 0; i < r.toneCount; ++i) s += r.tones[std::size_t(i)].ms;
  return s / 1000.0;
}

QImage spectrogram(std::span<const std::int16_t> samples, const PictureAxes& axes) {
  QImage image(kColumns, kRows, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  FftwRealPlan fft(kPoints);
  if (!fft.valid() || samples.empty()) return image;
  std::vector<double> window(kPoints);
  // A Hann window, which keeps a strong tone from smearing over distant rows.
  for (int i = 0; i < kPoints; ++i) window[std::size_t(i)] = 0.5 - 0.5 * std::cos(2 * M_PI * (i + 0.5) / kPoints);
  std::vector<float> db(std::size_t(kColumns) * kRows);
  const double binHz = double(kSampleRate) / kPoints;
  // Samples per column: a picture of 0.8 s gives 0.8 * 22050 / 240 = 73.5, so the windows of
  // neighbouring columns overlap widely.
  const double perColumn = axes.seconds * kSampleRate / kColumns;
  for (int x = 0; x < kColumns; ++x) {
    const auto centre = std::int64_t((x + 0.5) * perColumn);
    for (int i = 0; i < kPoints; ++i) {
      // The window is centred on the column, so near the edges it reaches outside the samples;
      // those points read as zero.
      const std::int64_t n = centre - kPoints / 2 + i;
      const double v = n >= 0 && n < std::int64_t(samples.size()) ? samples[std::size_t(n)] : 0.0;
      fft.input()[i] = v * window[std::size_t(i)];
    }
    fft.execute();
    for (int y = 0; y < kRows; ++y) {
      const double hz = axes.highHz - (y + 0.5) / kRows * (axes.highHz - axes.lowHz);
      const double at = hz / binHz;
      // k stops one short of the last bin because k + 1 is read too. 1139 Hz lies at bin 52.9, so
      // it takes a tenth of bin 52 and nine tenths of bin 53.
      const int k = std::clamp(int(at), 0, kPoints / 2 - 1);
      const double f = at - k;
      const auto power = [&](int b) {
        return fft.output()[b][0] * fft.output()[b][0] + fft.output()[b][1] * fft.output()[b][1];
      };
      const double p = (1 - f) * power(k) + f * power(k + 1);
      // The small addend keeps the logarithm finite: zero power gives -30 dB.
      db[std::size_t(y) * kColumns + std::size_t(x)] = float(10 * std::log10(p + 1e-3));
    }
  }
  const float top = *std::max_element(db.begin(), db.end());
  for (int y = 0; y < kRows; ++y) {
    uchar* line = image.scanLine(y);
    for (int x = 0; x < kColumns; ++x) {
      const double below = top - db[std::size_t(y) * kColumns + std::size_t(x)];
      // Black is the picture's own strongest point; 30 dB below it gives grey 128, and 60 dB or
      // more gives white.
      line[x] = uchar(std::lround(255 * std::clamp(below / kFloorDb, 0.0, 1.0)));
    }
  }
  return image;
}

void drawToneTrack(QPainter& p, const QRectF& area, const PictureAxes& axes, const decode::Record& r) {
  p.fillRect(area, Qt::white);
  double at = axes.leadS;
  const double thick = std::max(2.0, area.height() / 24);
  for (int i = 0; i < r.toneCount; ++i) {
    const decode::ToneMeasure& t = r.tones[std::size_t(i)];
    const double x0 = area.left() + at / axes.seconds * area.width();
    const double x1 = area.left() + (at + t.ms / 1000.0) / axes.seconds * area.width();
    const double y = frequencyY(area, axes, t.hz);
    p.fillRect(QRectF(x0, y - thick / 2, x1 - x0, thick), QColor(60, 60, 60));
    at += t.ms / 1000.0 + (i == 0 ? std::max(0.0, r.gapMs) / 1000.0 : 0.0);
  }
}

}  // namespace

PictureAxes pictureAxes(const decode::Record& r) {
  double low = 1e9, high = 0;
  for (int i = 0; i < r.toneCount; ++i) {
    const decode::ToneMeasure& t = r.tones[std::size_t(i)];
    for (const double hz : {t.hz, t.planHz}) {
      if (hz <= 0) continue;
      low = std::min(low, hz);
      high = std::max(high, hz);
    }
  }
  // Without a positive frequency the axes run from 850 to 1150 Hz, so frequencyY() has a span to
  // divide by.
  if (high <= 0) low = high = 1000;
  PictureAxes axes;
  axes.lowHz = low * (1 - kFrequencyMargin);
  axes.highHz = high * (1 + kFrequencyMargin);
  axes.leadS = kMarginS;
  axes.seconds = callSeconds(r) + 2 * kMarginS;
  return axes;
}

double frequencyY(const QRectF& area, const PictureAxes& axes, double hz) {
  return area.top() + (axes.highHz - hz) / (axes.highHz - axes.lowHz) * area.height();
}

double pictureFirstSecond(const decode::Record& record, const PictureAxes& axes) {
  // Negative when the call begins less than 0.15 s into the recording.
  return record.recordingAt.value_or(0.0) - axes.leadS;
}

void drawCallPicture(QPainter& p, const QRectF& area, const decode::Record& r, std::span<const std::int16_t> samples) {
  const PictureAxes axes = pictureAxes(r);
  p.save();
  p.setClipRect(area);
  p.setRenderHint(QPainter::Antialiasing, false);
  if (samples.empty())
    drawToneTrack(p, area, axes, r);
  else
    p.drawImage(area, spectrogram(samples, axes));
  // Thin lines, the same in any resolution: one pixel of an image, a
  // hair line in a PDF.
  for (int i = 0; i < r.toneCount; ++i) {
    const decode::ToneMeasure& t = r.tones[std::size_t(i)];
    if (t.planHz > 0) {
      p.setPen(QPen(kPlanLineColor, 0));
      const double y = frequencyY(area, axes, t.planHz);
      p.drawLine(QPointF(area.left(), y), QPointF(area.right() - kMarkWidth - 1, y));
    }
    const double y = frequencyY(area, axes, t.hz);
    p.fillRect(QRectF(area.right() - kMarkWidth, y - 1, kMarkWidth, 2), kMeasuredMarkColor);
  }
  p.setPen(QPen(Qt::black, 0));
  // The frame's line straddles the edge of the area, so clipping would cut off its outer part.
  p.setClipping(false);
  p.drawRect(area);
  p.restore();
}

}  // namespace zant::report
