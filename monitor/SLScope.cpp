#include "monitor/SLScope.h"

#include <QPainter>

namespace zant {

TSLScope::TSLScope(Kind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}
void TSLScope::streamStart(const StreamFormat&) {}
void TSLScope::streamData(std::span<const std::int16_t>) {}
void TSLScope::streamData(std::span<const double>) {}
void TSLScope::streamEnd() {}
void TSLScope::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kind_ == Waveform ? QColor(0, 0, 0) : QColor(192, 220, 192));
}

}  // namespace zant
