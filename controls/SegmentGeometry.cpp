#include "controls/SegmentGeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zant {
namespace {

// Half-plane n·p <= c.
struct HalfPlane {
  QPointF n;
  double c;
  double side(QPointF p) const { return n.x() * p.x() + n.y() * p.y() - c; }
};

double signedArea(const QPolygonF& poly) {
  double sum = 0;
  for (qsizetype i = 0; i < poly.size(); ++i) {
    const QPointF& p = poly[i];
    const QPointF& q = poly[(i + 1) % poly.size()];
    sum += p.x() * q.y() - q.x() * p.y();
  }
  return sum / 2;
}

QPointF unit(QPointF v) {
  const double len = std::hypot(v.x(), v.y());
  return len > 0 ? v / len : QPointF();
}

// One step of polygon clipping: the part of poly inside the half-plane.
QPolygonF clip(const QPolygonF& poly, const HalfPlane& hp) {
  QPolygonF out;
  for (qsizetype i = 0; i < poly.size(); ++i) {
    const QPointF& p = poly[i];
    const QPointF& q = poly[(i + 1) % poly.size()];
    const double sp = hp.side(p);
    const double sq = hp.side(q);
    if (sp <= 0) out << p;
    if ((sp < 0 && sq > 0) || (sp > 0 && sq < 0)) out << p + (q - p) * (sp / (sp - sq));
  }
  return out;
}

// Point of the line through a and b at height y.
QPointF atHeight(QPointF a, QPointF b, double y) {
  const double t = (y - a.y()) / (b.y() - a.y());
  return a + (b - a) * t;
}

// The line a-b moved by distance d along its normal towards `towards`.
QLineF shifted(QPointF a, QPointF b, double d, QPointF towards) {
  QPointF n = unit(QPointF(b.y() - a.y(), a.x() - b.x()));
  if ((towards - a).x() * n.x() + (towards - a).y() * n.y() < 0) n = -n;
  return QLineF(a + n * d, b + n * d);
}

QPolygonF horizontal(QPointF p1, QPointF p2, double T) {
  const double h = T / 2;
  return QPolygonF(
      {p1, {p1.x() + h, p1.y() - h}, {p2.x() - h, p2.y() - h}, p2, {p2.x() - h, p2.y() + h}, {p1.x() + h, p1.y() + h}});
}

QPolygonF vertical(QPointF P, QPointF Q, double T) {
  const double h = T / 2;
  return QPolygonF({P, P + QPointF(h, h), Q + QPointF(h, -h), Q, Q + QPointF(-h, -h), P + QPointF(-h, h)});
}

// Right or left side of a vertical hexagon (the two long sides).
QLineF rightSide(const QPolygonF& v) { return QLineF(v[1], v[2]); }
QLineF leftSide(const QPolygonF& v) { return QLineF(v[5], v[4]); }

// A diagonal: the band of width T from one corner of its free space to the
// opposite corner. The free space lies between the outer and the centre
// vertical (each kept G away) and between two horizontal bar edges.
QPolygonF diagonal(QLineF leftBound, QLineF rightBound, double yTop, double yBottom, bool fromTopLeft, double T) {
  const QPointF tl = atHeight(leftBound.p1(), leftBound.p2(), yTop);
  const QPointF tr = atHeight(rightBound.p1(), rightBound.p2(), yTop);
  const QPointF br = atHeight(rightBound.p1(), rightBound.p2(), yBottom);
  const QPointF bl = atHeight(leftBound.p1(), leftBound.p2(), yBottom);
  const QPolygonF space({tl, tr, br, bl});
  const QPointF from = fromTopLeft ? tl : tr;
  const QPointF to = fromTopLeft ? br : bl;
  const QPointF n = unit(QPointF(to.y() - from.y(), from.x() - to.x()));
  const double c = n.x() * from.x() + n.y() * from.y();
  // Keep |n·p − c| <= T/2: two half-planes cut the band out of the space.
  return clip(clip(space, {n, c + T / 2}), {-n, -c + T / 2});
}

void addSixteen(CellGeometry& g, double W, std::vector<QPolygonF>& s) {
  const double T = g.T, G = g.G, E = g.E, L = g.L, R = g.R, A = g.A;
  const double yt = g.yt, ym = g.ym, yb = g.yb, xc = g.xc;
  s[0] = horizontal({L + E + G + T / 2, yt}, {xc + E / 2 - G, yt}, T);
  s[1] = horizontal({xc + E / 2 + G, yt}, {W - R - G - T / 2, yt}, T);
  s[2] = vertical({W - R - T / 2, yt + G}, {W - R - T / 2 - E / 2 + A, ym - G}, T);
  s[3] = vertical({W - R - T / 2 - E / 2 - A, ym + G}, {W - R - T / 2 - E, yb - G}, T);
  s[4] = horizontal({L + G + T / 2, yb}, {xc - E / 2 - G, yb}, T);
  s[5] = horizontal({xc - E / 2 + G, yb}, {W - R - E - G - T / 2, yb}, T);
  s[6] = vertical({L + T / 2 + E / 2 - A, ym + G}, {L + T / 2, yb - G}, T);
  s[7] = vertical({L + E + T / 2, yt + G}, {L + T / 2 + E / 2 + A, ym - G}, T);
  s[8] = horizontal({L + E / 2 + G + T / 2, ym}, {xc - G, ym}, T);
  s[9] = horizontal({xc + G, ym}, {W - R - E / 2 - G - T / 2, ym}, T);
  s[11] = vertical({xc + E / 2, yt + G}, {xc + A, ym - G}, T);
  s[14] = vertical({xc - A, ym + G}, {xc - E / 2, yb - G}, T);
  // Diagonals h, j, k, m between their outer vertical, the centre vertical
  // and the bar edges, all kept G away.
  const double upperTop = g.Tp + T + G, upperBottom = ym - T / 2 - G;
  const double lowerTop = ym + T / 2 + G, lowerBottom = g.H - g.Bm - T - G;
  const QPointF cellMiddle(xc, ym);
  const auto inward = [&](QLineF side) { return shifted(side.p1(), side.p2(), G, cellMiddle); };
  const auto toward = [&](QLineF side, QPointF p) { return shifted(side.p1(), side.p2(), G, p); };
  const QPointF leftOfI = s[11][5] - QPointF(T, 0), rightOfI = s[11][1] + QPointF(T, 0);
  const QPointF leftOfL = s[14][5] - QPointF(T, 0), rightOfL = s[14][1] + QPointF(T, 0);
  s[10] = diagonal(inward(rightSide(s[7])), toward(leftSide(s[11]), leftOfI), upperTop, upperBottom, true, T);
  s[12] = diagonal(toward(rightSide(s[11]), rightOfI), inward(leftSide(s[2])), upperTop, upperBottom, false, T);
  s[13] = diagonal(toward(rightSide(s[14]), rightOfL), inward(leftSide(s[3])), lowerTop, lowerBottom, true, T);
  s[15] = diagonal(inward(rightSide(s[6])), toward(leftSide(s[14]), leftOfL), lowerTop, lowerBottom, false, T);
}

void addSeven(CellGeometry& g, double W, std::vector<QPolygonF>& s) {
  const double T = g.T, G = g.G, E = g.E, L = g.L, R = g.R, A = g.A;
  const double yt = g.yt, ym = g.ym, yb = g.yb;
  s[0] = horizontal({L + E + G + T / 2, yt}, {W - R - G - T / 2, yt}, T);
  s[1] = vertical({W - R - T / 2, yt + G}, {W - R - T / 2 - E / 2 + A, ym - G}, T);
  s[2] = vertical({W - R - T / 2 - E / 2 - A, ym + G}, {W - R - T / 2 - E, yb - G}, T);
  s[3] = horizontal({L + G + T / 2, yb}, {W - R - E - G - T / 2, yb}, T);
  s[4] = vertical({L + T / 2 + E / 2 - A, ym + G}, {L + T / 2, yb - G}, T);
  s[5] = vertical({L + E + T / 2, yt + G}, {L + T / 2 + E / 2 + A, ym - G}, T);
  s[6] = horizontal({L + E / 2 + G + T / 2, ym}, {W - R - E / 2 - G - T / 2, ym}, T);
}

}  // namespace

QSizeF cellSizeOf(QSize control, int cols, int rows) {
  return QSizeF(double(control.width()) / std::max(cols, 1), double(control.height()) / std::max(rows, 1));
}

CellGeometry computeCellGeometry(QSizeF cell, SegmentKind kind, const TSegmentsSettings& segments,
                                 const TDecimalPointSettings& decimalPoint, const TIndents& indents) {
  CellGeometry g;
  // 1. Cell and frame.
  g.W = cell.width() - 1;
  g.H = cell.height() - 1;
  g.m = std::min(g.W, g.H);
  g.L = indents.Left.pixels(g.W);
  g.R = indents.Right.pixels(g.W);
  g.Tp = indents.Top.pixels(g.H);
  g.Bm = indents.Bottom.pixels(g.H);
  g.T = segments.Width.pixels(g.m);
  g.G = segments.Gap.pixels(g.m);
  g.E = 0.1 * g.W;
  // 2. Bar centre lines, frame middle, slant correction.
  g.BH = g.H - g.Tp - g.Bm;
  g.yt = g.Tp + g.T / 2;
  g.ym = g.Tp + g.BH / 2;
  g.yb = g.H - g.Bm - g.T / 2;
  g.xc = (g.W + g.L - g.R) / 2;
  // Only a frame taller than a bar has verticals to correct; a cell whose
  // bars meet (a control one pixel per row high) would divide 0 by 0 here.
  g.A = g.BH > g.T ? g.E * (2 * g.G + g.T) / (2 * (g.BH - g.T)) : 0.0;
  // 3. Decimal point.
  g.D = decimalPoint.Size.pixels(g.m);
  g.decimalPoint = QRectF(g.W - g.D - decimalPoint.Offset.Right.pixels(g.W),
                          g.H - g.D - decimalPoint.Offset.Bottom.pixels(g.H), g.D, g.D);
  // 4. Segments.
  g.segments.assign(segmentCount(kind), QPolygonF());
  if (kind == SegmentKind::Sixteen) {
    addSixteen(g, g.W, g.segments);
  } else {
    addSeven(g, g.W, g.segments);
  }
  return g;
}

QPointF polygonCentroid(const QPolygonF& poly) {
  const double area = signedArea(poly);
  if (poly.isEmpty()) return {};
  if (std::abs(area) < 1e-12) return poly.boundingRect().center();
  double cx = 0, cy = 0;
  for (qsizetype i = 0; i < poly.size(); ++i) {
    const QPointF& p = poly[i];
    const QPointF& q = poly[(i + 1) % poly.size()];
    const double cross = p.x() * q.y() - q.x() * p.y();
    cx += (p.x() + q.x()) * cross;
    cy += (p.y() + q.y()) * cross;
  }
  return QPointF(cx, cy) / (6 * area);
}

QPolygonF grownOutline(const QPolygonF& convex, double r) {
  const qsizetype n = convex.size();
  if (n < 3) return convex;
  const double orient = signedArea(convex) >= 0 ? 1.0 : -1.0;
  // Outward normal of edge i (from corner i to corner i + 1).
  std::vector<double> normalAngle(n);
  for (qsizetype i = 0; i < n; ++i) {
    const QPointF d = convex[(i + 1) % n] - convex[i];
    normalAngle[i] = std::atan2(-d.x() * orient, d.y() * orient);
  }
  constexpr double kMaxStep = std::numbers::pi / 12;
  QPolygonF out;
  for (qsizetype i = 0; i < n; ++i) {
    // The arc about corner i turns from the normal of the edge before it to
    // the normal of the edge after it.
    const double from = normalAngle[(i + n - 1) % n];
    double turn = (normalAngle[i] - from) * orient;
    while (turn < 0) turn += 2 * std::numbers::pi;
    if (turn >= std::numbers::pi) turn = 0;  // a reflex corner: no arc
    const int steps = std::max(1, static_cast<int>(std::ceil(turn / kMaxStep)));
    for (int k = 0; k <= steps; ++k) {
      const double a = from + orient * turn * k / steps;
      const QPointF p = convex[i] + QPointF(std::cos(a), std::sin(a)) * r;
      if (out.isEmpty() || QLineF(out.last(), p).length() > 1e-9) out << p;
    }
  }
  if (out.size() > 1 && QLineF(out.first(), out.last()).length() <= 1e-9) out.removeLast();
  return out;
}

}  // namespace zant
