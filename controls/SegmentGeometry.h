#pragma once
// Cell geometry of the segment text display: the outline of every segment and
// the decimal point of one cell, in cell coordinates (x right, y down).
#include "controls/SegmentGlyphs.h"
#include "controls/SegmentSettings.h"

#include <QPolygonF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <vector>

namespace zant {

struct CellGeometry {
  double W = 0, H = 0, m = 0;             // cell size − 1, smaller of the two
  double L = 0, R = 0, Tp = 0, Bm = 0;    // indents
  double T = 0, G = 0, E = 0;             // thickness, gap, slant
  double BH = 0, yt = 0, ym = 0, yb = 0;  // frame height, bar centre lines
  double xc = 0, A = 0, D = 0;            // frame middle, slant correction, dot
  QRectF decimalPoint;                    // the square the dot is inscribed in
  std::vector<QPolygonF> segments;        // outline of segment n at index n
};

// Size of one cell: the control's width ÷ cols and height ÷ rows, as reals
// (at least one column and one row).
QSizeF cellSizeOf(QSize control, int cols, int rows);

// The geometry of one cell of the given size (pure, no caching).
CellGeometry computeCellGeometry(QSizeF cell, SegmentKind kind, const TSegmentsSettings& segments,
                                 const TDecimalPointSettings& decimalPoint, const TIndents& indents);

// Area centroid of a simple polygon.
QPointF polygonCentroid(const QPolygonF& polygon);

// A convex polygon grown outward by r, its corners rounded by arcs of radius r
// (the arcs as short chords, at most 15 degrees each).
QPolygonF grownOutline(const QPolygonF& convex, double r);

}  // namespace zant
