#include "console/Bevel.h"

#include "controls/ColorValue.h"

#include <QPainter>

namespace zant {

namespace {
// Outline of the pixels (x1, y1)..(x2 − 1, y2 − 1): the four edges, one pixel wide.
void outline(QPainter& p, int x1, int y1, int x2, int y2, const QColor& c) {
  p.fillRect(x1, y1, x2 - x1, 1, c);
  p.fillRect(x1, y2 - 1, x2 - x1, 1, c);
  p.fillRect(x1, y1, 1, y2 - y1, c);
  p.fillRect(x2 - 1, y1, 1, y2 - y1, c);
}
}  // namespace

TBevel::TBevel(QWidget* parent, std::uint32_t highlight, std::uint32_t shadow)
    : QWidget(parent), highlight_(toQColor(highlight)), shadow_(toQColor(shadow)) {
  // A frame takes no pointer input: presses reach the window beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBevel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width(), h = height();
  outline(p, 1, 1, w, h, highlight_);
  outline(p, 0, 0, w - 1, h - 1, shadow_);
}

}  // namespace zant
