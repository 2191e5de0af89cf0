#include "controls/FreeButtonPainter.h"

#include "controls/ButtonLook.h"
#include "controls/ColorValue.h"
#include "controls/PixelPainter.h"
#include "controls/SystemColors.h"

#include <QFontMetrics>
#include <QPainter>

#include <array>

namespace zant {

namespace {

// One line of the drop shadow: in B - darken, from (W - inset, top) down to
// (W - inset, H - inset), then left to (left, H - inset); then its corner
// pixel (W - inset - 1, H - inset - 1). inset 0 is the corner pixel alone.
struct ShadowStep {
  int darken;
  int inset;
  int top;
  int left;
};

constexpr std::array<ShadowStep, 5> kUpShadow = {
    {{100, 4, 4, 3}, {75, 3, 4, 3}, {50, 2, 5, 4}, {25, 1, 5, 4}, {0, 0, 0, 0}}};
constexpr std::array<ShadowStep, 3> kDownShadow = {{{100, 2, 4, 3}, {50, 1, 5, 4}, {0, 0, 0, 0}}};

template <std::size_t N>
void drawShadowSteps(PixelPainter& pp, const std::array<ShadowStep, N>& steps, int W, int H, std::uint32_t back) {
  for (const ShadowStep& s : steps) {
    if (s.inset == 0) continue;
    pp.polyline({{W - s.inset, s.top}, {W - s.inset, H - s.inset}, {s.left, H - s.inset}}, 1,
                toQRgb(shade(back, -s.darken)));
  }
  for (const ShadowStep& s : steps) pp.pixel(W - s.inset - 1, H - s.inset - 1, toQRgb(shade(back, -s.darken)));
}

}  // namespace

// Captions are drawn without smoothing: every caption pixel is either the
// font colour or the shadow colour, crisp like the face's unsmoothed shapes,
// and the same on every desktop whatever its smoothing settings.
QFont FreeButtonPainter::captionFont(const QFont& font) {
  QFont f(font);
  f.setStyleStrategy(QFont::NoAntialias);
  return f;
}

QPoint FreeButtonPainter::captionOrigin(QSize face, QSize text) {
  // (a/2 - b/2) = (a - b)/2, and integer division truncates toward zero.
  return {(face.width() - 4 - text.width()) / 2, (face.height() - text.height()) / 2};
}

ButtonLook FreeButtonPainter::look(const FreeButtonState& s) {
  const std::uint32_t f = resolveColor(s.drawColor);
  const std::uint32_t l = s.autoLightColor ? shade(f, 20) : s.lightColor;
  return s.pressed ? ButtonLook::down(f, l) : ButtonLook::up(f, l);
}

void FreeButtonPainter::drawCaption(QImage& face, const FreeButtonState& s, const ButtonLook& look) {
  const QFont font = captionFont(s.font);
  const QFontMetrics fm(font, &face);
  const QPoint cell = captionOrigin(face.size(), QSize(fm.horizontalAdvance(s.caption), fm.height()));
  const QPoint baseline = cell + QPoint(0, fm.ascent());
  QPainter p(&face);
  p.setFont(font);
  if (s.drawDropShadow) {
    p.setPen(QColor::fromRgb(look.captionShadow));
    p.drawText(baseline + QPoint(2, 2), s.caption);
  }
  p.setPen(QColor::fromRgb(toQRgb(s.fontColor)));
  p.drawText(baseline, s.caption);
}

QImage FreeButtonPainter::renderFace(const FreeButtonState& s) {
  const int w = s.size.width() - 4, h = s.size.height() - 4;
  if (w <= 0 || h <= 0) return {};
  const ButtonLook lk = look(s);
  QImage face(w, h, QImage::Format_RGB32);
  face.fill(toQRgb(s.backColor));
  {
    // The outer and the inner rounded rectangle, then the bevel lines:
    // two pixels wide at the top and left, one at the bottom and right.
    PixelPainter pp(face);
    pp.roundRect(0, 0, w, h, lk.outerOutline, lk.fill);
    pp.roundRect(1, 1, w - 1, h - 1, lk.innerOutline, lk.fill);
    pp.line({3, 3}, {w - 3, 3}, 2, lk.bevelTopLeft);
    pp.line({3, 3}, {3, h - 3}, 2, lk.bevelTopLeft);
    pp.line({w - 3, h - 3}, {3, h - 3}, 1, lk.bevelBottomRight);
    pp.line({w - 3, h - 3}, {w - 3, 3}, 1, lk.bevelBottomRight);
  }
  // The caption's shadow and the caption (QPainter clips them to the face).
  if (!s.caption.isEmpty()) drawCaption(face, s, lk);
  // The lamp, over everything else.
  if (s.drawLight) {
    PixelPainter pp(face);
    const int n = s.lightSize;
    pp.triangle({w - 8, h - 8}, {w - 8, h - 8 - n}, {w - 8 - n, h - 8}, lk.lampOutline,
                s.lampOn ? lk.lampOn : lk.lampOff);
  }
  return face;
}

void FreeButtonPainter::drawDropShadow(QImage& canvas, bool pressed, std::uint32_t back) {
  PixelPainter pp(canvas);
  const int W = canvas.width(), H = canvas.height();
  if (pressed)
    drawShadowSteps(pp, kDownShadow, W, H, back);
  else
    drawShadowSteps(pp, kUpShadow, W, H, back);
}

QImage FreeButtonPainter::render(const FreeButtonState& s) {
  if (s.size.isEmpty()) return {};
  // The canvas in the back colour, the face drawn apart and copied onto it
  // at the look's offset (further right and down while pressed), then the
  // drop shadow around it.
  QImage canvas(s.size, QImage::Format_RGB32);
  canvas.fill(toQRgb(s.backColor));
  const QImage face = renderFace(s);
  if (!face.isNull()) PixelPainter(canvas).copy(face, look(s).faceOffset);
  drawDropShadow(canvas, s.pressed, s.backColor);
  return canvas;
}

}  // namespace zant
