/*
 * Fills a convex outline with colours that run from a centre point to its edge. shadeConvex first
 * has the painter draw the shape in white, so that each pixel's alpha holds its coverage, then
 * replaces the covered pixels with ramp colours scaled by that coverage. ConvexGauge gives the
 * position in the ramp, which litRamp or glowRamp can build beforehand.
 */
#include "controls/SegmentShading.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zant {
namespace {

struct Rgba {
  double r, g, b, a;
};

Rgba mix(const Rgba& from, const Rgba& to, double t) {
  return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
          from.a + (to.a - from.a) * t};
}

QRgb premultiplied(const Rgba& c) {
  // The sprite format stores channels already multiplied by alpha: red 200 at alpha 128 becomes
  // 100.
  const auto v = [&](double x) { return static_cast<int>(std::lround(x * c.a / 255.0)); };
  return qRgba(v(c.r), v(c.g), v(c.b), static_cast<int>(std::lround(c.a)));
}

Rgba rgba(const QColor& c, int alpha) { return {double(c.red()), double(c.green()), double(c.blue()), double(alpha)}; }

// Share of the glow colour at a position counted from the outline (0) to the
// centre (1), linear between the points of the blend.
double glowShare(double pos) {
  static constexpr double kPos[] = {0.0, 0.2, 0.5, 0.7, 1.0};
  static constexpr double kShare[] = {0.0, 0.32, 1.0, 1.0, 1.0};
  for (int k = 1; k < 5; ++k) {
    if (pos <= kPos[k]) {
      const double t = (pos - kPos[k - 1]) / (kPos[k] - kPos[k - 1]);
      return kShare[k - 1] + (kShare[k] - kShare[k - 1]) * std::clamp(t, 0.0, 1.0);
    }
  }
  return 1.0;
}

QRgb scaled(QRgb c, int coverage) {
  // Adding 127 rounds to the nearest value, and coverage 255 leaves a channel unchanged.
  const auto v = [&](int x) { return (x * coverage + 127) / 255; };
  return qRgba(v(qRed(c)), v(qGreen(c)), v(qBlue(c)), v(qAlpha(c)));
}

}  // namespace

ConvexGauge::ConvexGauge(const QPolygonF& convex, QPointF centre) : centre_(centre) {
  const qsizetype n = convex.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QPointF a = convex[i];
    const QPointF d = convex[(i + 1) % n] - a;
    const double len = std::hypot(d.x(), d.y());
    if (len <= 1e-12) continue;
    double nx = d.y() / len, ny = -d.x() / len;
    double reach = nx * (a.x() - centre.x()) + ny * (a.y() - centre.y());
    // A negative reach means the normal points inward, so flipping it lets the outline wind either
    // way, provided the centre lies inside.
    if (reach < 0) {
      nx = -nx;
      ny = -ny;
      reach = -reach;
    }
    // Dividing by reach makes the gauge 1 on the edge: with the edge 4 away, a point 2 towards it
    // gives 0.5. An edge through the centre is left out, as its reach is about 0.
    if (reach > 1e-12) edges_.push_back({nx / reach, ny / reach});
  }
}

double ConvexGauge::operator()(QPointF p) const {
  const double dx = p.x() - centre_.x(), dy = p.y() - centre_.y();
  double g = 0;
  for (const Edge& e : edges_) g = std::max(g, e.ax * dx + e.ay * dy);
  return g;
}

ColourRamp litRamp(const QColor& centre, const QColor& rim) {
  ColourRamp ramp;
  const Rgba from = rgba(centre, centre.alpha()), to = rgba(rim, rim.alpha());
  for (int k = 0; k < 256; ++k) ramp[k] = premultiplied(mix(from, to, k / 255.0));
  return ramp;
}

ColourRamp glowRamp(const QColor& colour) {
  ColourRamp ramp;
  const Rgba outline{255, 255, 255, 0}, centre = rgba(colour, 128);
  for (int k = 0; k < 256; ++k) {
    // Ramp entries count from the centre but glowShare counts from the outline. Entry 204 is at
    // 0.2, so its share is 0.32 and its alpha 41.
    const double fromOutline = 1.0 - k / 255.0;
    ramp[k] = premultiplied(mix(outline, centre, glowShare(fromOutline)));
  }
  return ramp;
}

Sprite shadeConvex(const QPolygonF& outline, QPointF centre, const ColourRamp& ramp, bool antiAlias) {
  // 1. The sprite covers the outline with one spare pixel on each side.
  const QRectF box = outline.boundingRect();
  const QPoint topLeft(static_cast<int>(std::floor(box.left())) - 1, static_cast<int>(std::floor(box.top())) - 1);
  const QPoint bottomRight(static_cast<int>(std::ceil(box.right())) + 1, static_cast<int>(std::ceil(box.bottom())) + 1);
  Sprite sprite{
      QImage(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y(), QImage::Format_ARGB32_Premultiplied),
      topLeft};
  // 2. Coverage of the outline, anti-aliased by the raster engine.
  sprite.image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the pixels are read and rewritten below.
    QPainter p(&sprite.image);
    p.setRenderHint(QPainter::Antialiasing, antiAlias);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.translate(-topLeft);
    p.drawPolygon(outline);
  }
  // 3. Each covered pixel takes the ramp colour at its centre's gauge.
  const ConvexGauge gauge(outline, centre);
  for (int y = 0; y < sprite.image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(sprite.image.scanLine(y));
    for (int x = 0; x < sprite.image.width(); ++x) {
      const int coverage = qAlpha(line[x]);
      if (coverage == 0) continue;
      const QPointF at(topLeft.x() + x + 0.5, topLeft.y() + y + 0.5);
      // A partly covered pixel can have its centre outside the outline, where the gauge exceeds 1
      // and would index past the ramp.
      const double g = std::clamp(gauge(at), 0.0, 1.0);
      line[x] = scaled(ramp[static_cast<int>(std::lround(g * 255))], coverage);
    }
  }
  return sprite;
}

}  // namespace zant
