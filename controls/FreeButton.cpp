#include "controls/FreeButton.h"

#include <QMouseEvent>
#include <QPainter>

namespace zant {

TFreeButton::TFreeButton(QWidget* parent) : QWidget(parent) {
  backColor_ = 0xD8E9EC;
  font_ = QFont("Verdana", 10);
}

void TFreeButton::setDrawColor(std::uint32_t c) { drawColor_ = c; update(); }
void TFreeButton::setBackColor(std::uint32_t c) { backColor_ = c; update(); }
void TFreeButton::setLightColor(std::uint32_t c) { lightColor_ = c; update(); }
void TFreeButton::setAutoLightColor(bool on) { autoLightColor_ = on; update(); }
void TFreeButton::setDrawLight(bool on) { drawLight_ = on; update(); }
void TFreeButton::setLightSize(int s) { lightSize_ = s; update(); }
void TFreeButton::setDrawDropShadow(bool on) { drawDropShadow_ = on; update(); }
void TFreeButton::setCaption(const QString& c) { caption_ = c; update(); }
void TFreeButton::setButtonFont(const QFont& f) { font_ = f; update(); }
void TFreeButton::setButtonEnabled(bool on) { setEnabled(on); update(); }

void TFreeButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor face(drawColor_ & 0xFF, (drawColor_ >> 8) & 0xFF, (drawColor_ >> 16) & 0xFF);
  p.fillRect(rect(), face);
  p.setPen(Qt::white);
  p.setFont(font_);
  p.drawText(rect(), Qt::AlignCenter, caption_);
}

void TFreeButton::mousePressEvent(QMouseEvent* e) {
  if (OnMouseDown) OnMouseDown(this, e->button(), {e->modifiers(), false}, e->pos());
  if (e->button() == Qt::LeftButton) { pressed_ = true; repaint(); }
}

void TFreeButton::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && onClick) onClick(this);
  if (OnMouseUp) OnMouseUp(this, e->button(), {e->modifiers(), false}, e->pos());
  if (e->button() == Qt::LeftButton) { pressed_ = false; lampOn_ = !lampOn_; repaint(); }
}

void TFreeButton::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

}  // namespace zant
