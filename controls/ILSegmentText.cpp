/*
 * Holds the text, grid and look of a segment display and paints them through a
 * SegmentDisplayCache. Setters that affect the look drop the cache and request a paint, while
 * setText only requests the paint, as the cached images do not depend on the text. paintEvent
 * builds the cache when it is missing or its setup differs, turns the text into one segment mask
 * per cell and lets the cache draw them.
 */
#include "controls/ILSegmentText.h"

#include "controls/SegmentTextLayout.h"

#include <QPainter>

#include <algorithm>

namespace zant {

TILSegmentText::TILSegmentText(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

TILSegmentText::~TILSegmentText() = default;

void TILSegmentText::setText(const QString& t) {
  // The frequency display is set up to 86 times a second, mostly to the same
  // text: only a real change costs a paint.
  if (t == text_) return;
  text_ = t;
  update();
}

void TILSegmentText::setCols(int c) {
  // Clamped before the comparison, so 0 on a one-column display changes nothing. The cache clamps
  // its own copy too: an unclamped 0 here would never equal it, and each paint would rebuild.
  c = std::max(c, 1);
  if (c == cols_) return;
  cols_ = c;
  settingsChanged();
}

void TILSegmentText::setRows(int r) {
  r = std::max(r, 1);
  if (r == rows_) return;
  rows_ = r;
  settingsChanged();
}

void TILSegmentText::setSegmentsType(SegmentsType t) {
  if (t == type_) return;
  type_ = t;
  settingsChanged();
}

void TILSegmentText::setSegments(const TSegmentsSettings& s) {
  if (s == segments_) return;
  segments_ = s;
  settingsChanged();
}

void TILSegmentText::setDecimalPoint(const TDecimalPointSettings& d) {
  if (d == decimalPoint_) return;
  decimalPoint_ = d;
  settingsChanged();
}

void TILSegmentText::setIndents(const TIndents& i) {
  if (i == indents_) return;
  indents_ = i;
  settingsChanged();
}

void TILSegmentText::setFaceColor(const QColor& c) {
  if (c == faceColor_) return;
  faceColor_ = c;
  // A translucent face does not cover every pixel, so Qt must then paint what lies behind first.
  setAttribute(Qt::WA_OpaquePaintEvent, c.alpha() == 255);
  settingsChanged();
}

void TILSegmentText::setAntiAlias(bool on) {
  if (on == antiAlias_) return;
  antiAlias_ = on;
  settingsChanged();
}

SegmentKind TILSegmentText::segmentKind() const {
  return type_ == stSixteen ? SegmentKind::Sixteen : SegmentKind::Seven;
}

SegmentDisplaySetup TILSegmentText::displaySetup() const {
  return SegmentDisplaySetup{size(),        cols_,    rows_,      segmentKind(), segments_,
                             decimalPoint_, indents_, faceColor_, antiAlias_};
}

void TILSegmentText::settingsChanged() {
  // The rebuild waits for the next paint, so several settings changed in a row cost one build.
  cache_.reset();
  update();
}

void TILSegmentText::paintEvent(QPaintEvent*) {
  if (width() <= 0 || height() <= 0) return;
  // The cache follows the size on its own: a resize shows here as a new setup.
  const SegmentDisplaySetup setup = displaySetup();
  if (!cache_ || !(cache_->setup() == setup)) {
    cache_ = std::make_unique<SegmentDisplayCache>(setup);
    ++cacheBuilds_;
  }
  QPainter p(this);
  cache_->paint(p, layoutSegmentText(text_, cols_, rows_, segmentKind()));
}

}  // namespace zant
