/*
 * Reads a segment display back from its picture. The display is drawn into an image, one pixel at
 * the centroid of each segment tells whether it is lit, and the lit bits of a cell are matched
 * against the glyph table. The sampling points are computed from the display's present setup, so
 * an image must be read with the size, grid and segment type it was drawn with.
 */
#include "support/segment_decode.h"

#include "controls/SegmentGeometry.h"

#include <cmath>

namespace zant::segtest {
namespace {

CellGeometry geometryOf(const TILSegmentText& d) {
  const SegmentDisplaySetup s = d.displaySetup();
  return computeCellGeometry(cellSizeOf(s.size, s.cols, s.rows), s.kind, s.segments, s.decimalPoint, s.indents);
}

// Rounds down only after the cell's offset is added, so fractional cell sizes do not build up an
// error across columns.
QPoint pixelAt(const TILSegmentText& d, int col, int row, QPointF inCell) {
  const QSizeF cell = cellSizeOf(d.size(), d.Cols(), d.Rows());
  const QPointF p = QPointF(col * cell.width(), row * cell.height()) + inCell;
  return QPoint(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
}

}  // namespace

QImage render(TILSegmentText& display) {
  QImage image(display.size(), QImage::Format_ARGB32_Premultiplied);
  // Magenta has no green, so a pixel the display leaves unpainted never passes looksLit().
  image.fill(Qt::magenta);
  display.render(&image);
  return image;
}

QPoint segmentMiddle(const TILSegmentText& d, int col, int row, int bit) {
  return pixelAt(d, col, row, polygonCentroid(geometryOf(d).segments[bit]));
}

QPoint decimalPointMiddle(const TILSegmentText& d, int col, int row) {
  return pixelAt(d, col, row, geometryOf(d).decimalPoint.center());
}

bool looksLit(QRgb pixel) { return qRed(pixel) >= 110 && qGreen(pixel) >= 200; }

std::vector<std::uint32_t> readMasks(const QImage& image, const TILSegmentText& d) {
  const CellGeometry g = geometryOf(d);
  std::vector<std::uint32_t> masks;
  for (int row = 0; row < d.Rows(); ++row) {
    for (int col = 0; col < d.Cols(); ++col) {
      std::uint32_t mask = 0;
      for (std::size_t bit = 0; bit < g.segments.size(); ++bit) {
        const QPoint at = pixelAt(d, col, row, polygonCentroid(g.segments[bit]));
        // The bit number is the segment's index in the geometry: segments 0 and 2 lit give mask 5.
        if (looksLit(image.pixel(at))) mask |= 1u << bit;
      }
      masks.push_back(mask);
    }
  }
  return masks;
}

QChar characterOf(SegmentKind kind, std::uint32_t mask) {
  if (mask == 0) return QChar(u' ');
  // The scan below starts at '!' and would meet punctuation before a digit of the same shape.
  // Among other shared shapes the lowest code wins.
  for (char16_t c = u'0'; c <= u'9'; ++c) {
    if (glyphMask(kind, QChar(c)) == mask) return QChar(c);
  }
  for (char16_t c = 33; c < 127; ++c) {
    if (glyphMask(kind, QChar(c)) == mask) return QChar(c);
  }
  return QChar(0xFFFD);
}

QString decode(const QImage& image, const TILSegmentText& d) {
  QString text;
  // Rows follow one another without a separator, so the text has Cols() times Rows() characters.
  for (std::uint32_t mask : readMasks(image, d)) text += characterOf(d.segmentKind(), mask);
  return text;
}

void setUpStatus(TILSegmentText& d) {
  d.resize(281, 40);
  d.setCols(13);
  d.setRows(1);
  d.setSegmentsType(TILSegmentText::stSixteen);
}

void setUpFrequency(TILSegmentText& d) {
  d.resize(108, 40);
  d.setCols(5);
  d.setRows(1);
  d.setSegmentsType(TILSegmentText::stSeven);
}

}  // namespace zant::segtest
