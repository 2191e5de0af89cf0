#include "controls/ILSegmentText.h"

#include <QPainter>

namespace zant {

TILSegmentText::TILSegmentText(QWidget* parent) : QWidget(parent) {}

void TILSegmentText::setText(const QString& t) {
  if (t == text_) return;
  text_ = t;
  update();
}
void TILSegmentText::setCols(int c) { cols_ = c; update(); }
void TILSegmentText::setRows(int r) { rows_ = r; update(); }
void TILSegmentText::setSegmentsType(SegmentsType t) { type_ = t; update(); }

void TILSegmentText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  p.setPen(QColor(0, 255, 0));
  p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace zant
