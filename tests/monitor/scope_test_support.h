#pragma once
// Helpers of the scope view tests: window sizes, colours, data blocks and
// pictures taken off screen.
#include "monitor/SLScope.h"

#include <QColor>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

// Readable failure messages for label texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zant::scopetest {

inline const QRgb kMoneyGreen = qRgb(192, 220, 192);
inline const QRgb kRed = qRgb(255, 0, 0);
inline const QRgb kGreen = qRgb(0, 128, 0);
inline const QRgb kWhite = qRgb(255, 255, 255);
inline const QRgb kBlack = qRgb(0, 0, 0);

// Sizes on the console window.
inline QSize windowSize(TSLScope::Kind kind) { return kind == TSLScope::Waveform ? QSize(300, 167) : QSize(311, 169); }

inline QImage shot(TSLScope& view) {
  QImage image(view.size(), QImage::Format_RGB32);
  image.fill(Qt::magenta);  // anything left unpainted shows up
  view.render(&image);
  return image;
}

inline QRgb at(const QImage& image, int x, int y) { return image.pixel(x, y); }

inline int count(const QImage& image, QRgb colour, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += at(image, x, y) == colour;
  return n;
}

// One captured block: a tone plus a slower wave, peak about ±1000.
inline std::vector<std::int16_t> toneBlock(int n = 1024, double phase = 0) {
  std::vector<std::int16_t> v(n);
  for (int i = 0; i < n; ++i)
    v[i] = static_cast<std::int16_t>(std::lround(800 * std::sin(i * 0.11 + phase) + 200 * std::sin(i * 0.013)));
  return v;
}

// A spectrum: bin 0 zero, a floor of 300 and a peak of 2000 at `peak`.
inline std::vector<double> peakSpectrum(int peak) {
  std::vector<double> v(128, 300.0);
  v[0] = 0.0;
  v[peak] = 2000.0;
  return v;
}

// Row and column where the design puts a value and a sample.
inline int expectedRow(const TSLScope& view, double v) {
  const QRect p = view.plotRect();
  const double span = view.upperBound() - view.lowerBound();
  return p.top() + static_cast<int>(std::lround((view.upperBound() - v) * (p.height() - 1) / span));
}
inline int expectedColumn(const TSLScope& view, int i, int n) {
  const QRect p = view.plotRect();
  return p.left() + static_cast<int>(std::lround((p.width() - 1) * double(i) / (n - 1)));
}

}  // namespace zant::scopetest
