#pragma once
// Centre-to-outline shading of convex shapes (lit segments and their glow),
// rendered into small premultiplied images.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPolygonF>

#include <array>
#include <vector>

namespace zant {

// Where a point lies between a centre (0) and a convex outline (1), measured
// along the ray from the centre through the point. Inside the fan triangle
// (centre, v[i], v[i+1]) this is the distance towards edge i, so the shading
// equals a fan of linear gradients, each perpendicular to its outer edge,
// without the seams of separately anti-aliased triangles.
class ConvexGauge {
 public:
  ConvexGauge(const QPolygonF& convex, QPointF centre);
  double operator()(QPointF p) const;

 private:
  struct Edge {
    double ax, ay;  // outward normal ÷ the distance from the centre to the edge
  };
  QPointF centre_;
  std::vector<Edge> edges_;
};

// Premultiplied colours from the centre (entry 0) to the outline (entry 255).
using ColourRamp = std::array<QRgb, 256>;

// A lit segment: centre colour at the centre, rim colour at the outline.
ColourRamp litRamp(const QColor& centre, const QColor& rim);

// A glow: transparent white at the outline, colour at half opacity towards
// the centre, with the centre colour's share 0, 0.32, 1, 1, 1 at positions
// 0, 0.2, 0.5, 0.7, 1 counted from the outline.
ColourRamp glowRamp(const QColor& colour);

// An image placed with its top-left pixel at `offset`.
struct Sprite {
  QImage image;
  QPoint offset;
};

// The convex outline filled with the ramp, shaded about `centre`, clipped to
// the outline's (anti-aliased) coverage. Coordinates are in pixels of the
// target; the sprite covers the outline's bounding box.
Sprite shadeConvex(const QPolygonF& outline, QPointF centre, const ColourRamp& ramp, bool antiAlias);

}  // namespace zant
