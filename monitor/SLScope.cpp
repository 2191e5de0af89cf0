#include "monitor/SLScope.h"

#include "controls/ColorValue.h"
#include "controls/SystemColors.h"
#include "monitor/AxisTicks.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zant {

namespace {

const QColor kMoneyGreen = toQColor(clMoneyGreen);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);
const QColor kWhite = toQColor(clWhite);
const QColor kBlack = toQColor(clBlack);

// Least distance between neighbouring major ticks, in pixels: the
// frequency labels ("10.0" is about 21 px wide) need more room than the
// unlabelled horizontal grid lines.
constexpr int kMinTickSpacingX = 40;
constexpr int kMinTickSpacingY = 25;

constexpr int kTickLength = 4;
constexpr int kLabelGap = 6;     // from the axis line to the top of the labels
constexpr int kTrackLength = 5;  // the pointer mark under the axis line
// Room for a whole block so the drop-in buffers never grow in use.
constexpr std::size_t kReserve = 4096;

// Pixel of value t on [0, last] spread over the columns of `plot`.
int columnAt(double t, double last, const QRect& plot) {
  if (!(last > 0.0)) return plot.left();
  return plot.left() + static_cast<int>(std::floor((plot.width() - 1) * t / last + 0.5));
}

}  // namespace

TSLScope::TSLScope(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {
  incoming_.reserve(kReserve);
  shown_.reserve(kReserve);
  // We paint every pixel ourselves; no erase before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(kind_ == Spectrum);
  // Arial, which the window maps to Liberation Sans, 11 px high.
  QFont labels(QStringLiteral("Arial"));
  labels.setPixelSize(11);
  // Plain white pixels, as the small labels of a measuring view used to be.
  labels.setStyleStrategy(QFont::NoAntialias);
  setFont(labels);
  timer_.setInterval(kRefreshMs);
  connect(&timer_, &QTimer::timeout, this, [this] { refresh(); });
}

void TSLScope::streamStart(const StreamFormat& format) {
  std::lock_guard guard(lock_);
  incomingRate_ = format.sampleRate;
  incomingSpectrum_ = format.spectrum;
  accepting_ = true;
  restarted_ = true;
  ended_ = false;
  newData_ = false;
}

void TSLScope::streamData(std::span<const std::int16_t> samples) { store(samples); }
void TSLScope::streamData(std::span<const double> magnitudes) { store(magnitudes); }

void TSLScope::streamEnd() {
  std::lock_guard guard(lock_);
  accepting_ = false;
  ended_ = true;
}

template <typename T>
void TSLScope::store(std::span<const T> values) {
  std::lock_guard guard(lock_);
  if (!accepting_) return;
  incoming_.resize(values.size());  // within the reserve: no allocation
  std::copy(values.begin(), values.end(), incoming_.begin());
  newData_ = true;
}

bool TSLScope::refresh() {
  // 1. Take the newest hand-off and the stream events under the lock.
  bool fresh = false;
  bool restarted = false;
  bool ended = false;
  int rate = 0;
  {
    std::lock_guard guard(lock_);
    restarted = std::exchange(restarted_, false);
    ended = std::exchange(ended_, false);
    rate = incomingRate_;
    spectrumChannel_ = incomingSpectrum_;
    if (newData_) {
      newData_ = false;
      shown_.swap(incoming_);
      fresh = true;
    }
  }
  // 2. A stream start empties the view and its history.
  bool changed = false;
  if (restarted) {
    range_.clearHistory();
    if (!fresh && !shown_.empty()) {
      shown_.clear();
      changed = true;
    }
  }
  // 3. The frequency labels follow the sample rate.
  if (rate != rate_) {
    rate_ = rate;
    cacheValid_ = false;
    changed = changed || kind_ == Spectrum;
  }
  // 4. New data move the vertical range.
  if (fresh) {
    if (!shown_.empty()) {
      const auto extent = ScopeRange::extentOf(shown_);
      range_.add(extent.min, extent.max);
    }
    const int n = static_cast<int>(shown_.size());
    if (n >= 2 && n != lastCount_) {
      lastCount_ = n;
      cacheValid_ = false;
    }
    changed = true;
  }
  if (ended) range_.clearHistory();
  if (!changed) return false;
  ++repaintRequests_;
  update();
  return true;
}

QSize TSLScope::sizeHint() const { return kind_ == Waveform ? QSize(300, 167) : QSize(311, 169); }

QRect TSLScope::plotRect() const {
  if (kind_ == Waveform) return rect().adjusted(6, 6, -6, -6);
  return rect().adjusted(12, 6, -12, -22);
}

int TSLScope::xCount() const {
  if (lastCount_ >= 2) return lastCount_;
  return kind_ == Waveform ? kCaptureBlockSamples : 128;  // before data: one whole block
}

double TSLScope::labelMax() const { return rate_ / 2.0 / std::pow(10.0, AxisTicks::unitExponent(rate_)); }

std::vector<TSLScope::AxisLabel> TSLScope::axisLabels() const {
  std::vector<AxisLabel> labels;
  if (kind_ != Spectrum) return labels;
  const QRect plot = plotRect();
  const double last = labelMax();
  const double step = AxisTicks::roundStep(last, plot.width() - 1, kMinTickSpacingX);
  AxisTicks::forEach(0.0, last, step, [&](double f) {
    labels.push_back({columnAt(f, last, plot), QString::number(f, 'f', 1)});
  });
  return labels;
}

QRect TSLScope::axisLabelRect(const AxisLabel& label) const {
  const QFontMetrics fm(font());
  const int w = fm.horizontalAdvance(label.text);
  // Centred under its tick, but kept inside the view.
  const int x = std::clamp(label.x - w / 2, 0, std::max(0, width() - w));
  return QRect(x, axisLineY() + kLabelGap, w, fm.height());
}

void TSLScope::paintLabel(QPainter& p, const AxisLabel& label) const {
  // Drawn from its baseline, unclipped: a glyph may reach a pixel past
  // its advance.
  const QRect box = axisLabelRect(label);
  p.drawText(QPoint(box.left(), box.top() + QFontMetrics(font()).ascent()), label.text);
}

void TSLScope::paintCache() {
  const qreal dpr = devicePixelRatioF();
  cache_ = QPixmap(size() * dpr);
  cache_.setDevicePixelRatio(dpr);
  cache_.fill(kind_ == Waveform ? kBlack : kMoneyGreen);
  cacheValid_ = true;
  const QRect plot = plotRect();
  if (plot.width() < 1 || plot.height() < 1) return;

  QPainter p(&cache_);
  // 1. Plot background, and the spectrum view's border just outside it.
  p.fillRect(plot, kMoneyGreen);
  if (kind_ == Spectrum) {
    const QRect b = plot.adjusted(-1, -1, 1, 1);
    p.fillRect(b.left(), b.top(), b.width(), 1, kGreen);
    p.fillRect(b.left(), b.bottom(), b.width(), 1, kGreen);
    p.fillRect(b.left(), b.top(), 1, b.height(), kGreen);
    p.fillRect(b.right(), b.top(), 1, b.height(), kGreen);
  }
  // 2. Vertical grid lines at the major ticks of the horizontal axis.
  const double last = kind_ == Spectrum ? labelMax() : xCount() - 1.0;
  const double step = AxisTicks::roundStep(last, plot.width() - 1, kMinTickSpacingX);
  AxisTicks::forEach(0.0, last, step,
                     [&](double t) { p.fillRect(columnAt(t, last, plot), plot.top(), 1, plot.height(), kGreen); });
  if (kind_ != Spectrum) return;

  // 3. Frequency axis: line, ticks and labels in white.
  const int axisY = axisLineY();
  p.fillRect(plot.left() - 1, axisY, plot.width() + 2, 1, kWhite);
  p.setPen(kWhite);
  p.setFont(font());
  for (const AxisLabel& label : axisLabels()) {
    p.fillRect(label.x, axisY + 1, 1, kTickLength, kWhite);
    paintLabel(p, label);
  }
}

void TSLScope::paintRangeLines(QPainter& p, const QRect& plot) {
  const double lower = range_.lower();
  const double upper = range_.upper();
  // 1. Grid lines at the major ticks of the (hidden) vertical axis.
  const double step = AxisTicks::roundStep(upper - lower, plot.height() - 1, kMinTickSpacingY);
  AxisTicks::forEach(lower, upper, step, [&](double t) {
    p.fillRect(plot.left(), ScopeTrace::rowOf(t, plot, lower, upper), plot.width(), 1, kGreen);
  });
  // 2. Zero lines: value 0, and X = 0, which is always the left end.
  if (lower <= 0.0 && 0.0 <= upper) {
    p.fillRect(plot.left(), ScopeTrace::rowOf(0.0, plot, lower, upper), plot.width(), 1, kWhite);
  }
  p.fillRect(plot.left(), plot.top(), 1, plot.height(), kWhite);
}

void TSLScope::paintTrace(QPainter& p, const QRect& plot) {
  trace_.build(shown_, plot, range_.lower(), range_.upper());
  // One batch of 1-pixel-wide runs; the buffer keeps its capacity.
  runs_.clear();
  for (int c = 0; c < trace_.columns(); ++c) {
    if (!trace_.hasColumn(c)) continue;
    runs_.emplace_back(plot.left() + c, trace_.lo(c), 1, trace_.hi(c) - trace_.lo(c) + 1);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kRed);
  p.drawRects(runs_.data(), static_cast<int>(runs_.size()));
}

void TSLScope::paintEvent(QPaintEvent*) {
  ++paintCount_;
  if (!cacheValid_ || cache_.size() != size() * devicePixelRatioF()) paintCache();
  QPainter p(this);
  p.drawPixmap(0, 0, cache_);
  const QRect plot = plotRect();
  if (plot.width() < 1 || plot.height() < 1) return;
  paintRangeLines(p, plot);
  paintTrace(p, plot);
  if (trackX_ >= 0) p.fillRect(trackRect(), kBlack);
}

void TSLScope::resizeEvent(QResizeEvent*) {
  cacheValid_ = false;
  trackX_ = -1;
}

void TSLScope::showEvent(QShowEvent*) { timer_.start(); }
void TSLScope::hideEvent(QHideEvent*) { timer_.stop(); }

QRect TSLScope::trackRect() const { return QRect(trackX_, axisLineY() + 1, 1, kTrackLength); }

void TSLScope::setTrackX(int x) {
  if (x == trackX_) return;
  if (trackX_ >= 0) update(trackRect());
  trackX_ = x;
  if (trackX_ >= 0) update(trackRect());
}

void TSLScope::mouseMoveEvent(QMouseEvent* e) {
  if (kind_ != Spectrum) return QWidget::mouseMoveEvent(e);
  const QPoint pos = e->position().toPoint();
  setTrackX(plotRect().contains(pos) ? pos.x() : -1);
}

void TSLScope::leaveEvent(QEvent*) { setTrackX(-1); }

}  // namespace zant
