#include "controls/FreeButton.h"

#include "controls/Fonts.h"
#include "controls/SystemColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace zant {

TFreeButton::TFreeButton(QWidget* parent) : QWidget(parent) {
  // The default caption font "Verdana" needs its substitute where it is
  // not installed.
  static const bool substitutesInstalled = (installFontSubstitutes(), true);
  (void)substitutesInstalled;
  state_.font = QFont(QStringLiteral("Verdana"), 10);
  // Every pixel is ours; no keyboard focus, no hover look.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::NoFocus);
}

template <typename T>
void TFreeButton::setShown(T& field, const T& value) {
  if (field == value) return;
  field = value;
  canvasStale_ = true;
  update();
}

void TFreeButton::setDrawColor(std::uint32_t c) { setShown(state_.drawColor, resolveColor(c)); }
void TFreeButton::setBackColor(std::uint32_t c) { setShown(state_.backColor, resolveColor(c)); }
void TFreeButton::setLightColor(std::uint32_t c) { setShown(state_.lightColor, resolveColor(c)); }
void TFreeButton::setAutoLightColor(bool on) { setShown(state_.autoLightColor, on); }
void TFreeButton::setDrawLight(bool on) { setShown(state_.drawLight, on); }
void TFreeButton::setLightSize(int s) { setShown(state_.lightSize, s); }
void TFreeButton::setDrawDropShadow(bool on) { setShown(state_.drawDropShadow, on); }
void TFreeButton::setCaption(const QString& c) { setShown(state_.caption, c); }
void TFreeButton::setButtonFont(const QFont& f) { setShown(state_.font, f); }
void TFreeButton::setFontColor(std::uint32_t c) { setShown(state_.fontColor, resolveColor(c)); }

void TFreeButton::setButtonEnabled(bool on) {
  // The look does not depend on it: nothing to redraw.
  enabled_ = on;
  setAttribute(Qt::WA_TransparentForMouseEvents, !on);
}

// A disabled button lets the pointer through to what lies under it; an event
// delivered to it directly (sent, not routed by position) is passed on too.
bool TFreeButton::ignoredWhileDisabled(QMouseEvent* e) {
  if (enabled_) return false;
  e->ignore();
  return true;
}

void TFreeButton::redrawNow() {
  canvasStale_ = true;
  repaint();
}

void TFreeButton::paintEvent(QPaintEvent*) {
  if (canvasStale_ || canvas_.size() != size()) {
    state_.size = size();
    canvas_ = FreeButtonPainter::render(state_);
    canvasStale_ = false;
  }
  QPainter(this).drawImage(0, 0, canvas_);
}

void TFreeButton::resizeEvent(QResizeEvent*) { canvasStale_ = true; }

void TFreeButton::fire(const MouseEvent& handler, QMouseEvent* e, bool doubleClick) {
  if (handler) handler(this, e->button(), ShiftState{e->modifiers(), doubleClick}, e->position().toPoint());
}

void TFreeButton::mousePressEvent(QMouseEvent* e) {
  if (ignoredWhileDisabled(e)) return;
  e->accept();
  if (e->button() == Qt::LeftButton)
    leftPress(e);
  else
    fire(OnMouseDown, e, false);
}

// Qt delivers the second press of a double click here instead of to
// mousePressEvent.
void TFreeButton::mouseDoubleClickEvent(QMouseEvent* e) {
  if (ignoredWhileDisabled(e)) return;
  e->accept();
  if (e->button() != Qt::LeftButton) {
    fire(OnMouseDown, e, true);
    return;
  }
  // Only a single press arms a click, and the look stays up.
  QPointer<TFreeButton> self(this);
  if (onDblClick) onDblClick(this);
  if (self) fire(OnMouseDown, e, true);
}

void TFreeButton::leftPress(QMouseEvent* e) {
  // Qt's implicit grab already sends the release here wherever it happens.
  clickArmed_ = true;
  QPointer<TFreeButton> self(this);
  fire(OnMouseDown, e, false);
  if (!self) return;
  state_.pressed = true;
  redrawNow();
}

void TFreeButton::mouseReleaseEvent(QMouseEvent* e) {
  if (ignoredWhileDisabled(e)) return;
  e->accept();
  if (e->button() == Qt::LeftButton) {
    leftRelease(e);
    return;
  }
  // Right and middle buttons are not captured: a release away from the
  // button belongs to whatever lies there, not to the button.
  if (rect().contains(e->position().toPoint())) fire(OnMouseUp, e, false);
}

void TFreeButton::leftRelease(QMouseEvent* e) {
  const bool click = clickArmed_ && rect().contains(e->position().toPoint());
  clickArmed_ = false;
  // 1. onClick while the button is still drawn down; a handler that runs
  //    pending events may see a whole nested press and release meanwhile.
  QPointer<TFreeButton> self(this);
  if (click && onClick) onClick(this);
  if (!self) return;
  // 2. OnMouseUp, 3. then the button comes up and the lamp toggles.
  fire(OnMouseUp, e, false);
  if (!self) return;
  state_.pressed = false;
  if (state_.drawLight) state_.lampOn = !state_.lampOn;
  redrawNow();
}

}  // namespace zant
