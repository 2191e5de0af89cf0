#pragma once
// Paints the segment display at a size, grid and text decoded from arbitrary
// bytes, the way the widget paints: cache of the cell images for the setup,
// then the layout's masks. Checks that the segment outlines are finite, that
// the cells lie inside the control in reading order, that every pixel of the
// control comes out opaque (the widget paints opaquely and Qt does not clear
// beneath it), and that glyphs drawn from cached images look exactly as when
// first composed. Shared by the fuzz target and the replay test.
#include "controls/SegmentDisplayCache.h"
#include "controls/SegmentTextLayout.h"
#include "fuzz/ByteReader.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zant::fuzz {

struct PaintInput {
  SegmentDisplaySetup setup;
  QString text;
};

// Width 1..400 and height 1..100 pixels (the widget paints nothing at zero
// size), then columns 1..24, rows 1..8, segment kind, glow and anti-aliasing
// bits; the rest is the text, one character per byte.
inline PaintInput decodePaintInput(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  PaintInput pi;
  const int width = 1 + in.word() % 400;
  const int height = 1 + in.byte() % 100;
  pi.setup.size = QSize(width, height);
  pi.setup.cols = 1 + in.byte() % 24;
  pi.setup.rows = 1 + in.byte() % 8;
  const std::uint8_t flags = in.byte();
  pi.setup.kind = flags & 1 ? SegmentKind::Seven : SegmentKind::Sixteen;
  pi.setup.segments.ShowGlow = !(flags & 2);
  pi.setup.antiAlias = !(flags & 4);
  const std::span<const std::uint8_t> rest = in.take(in.size());
  pi.text = QString::fromLatin1(reinterpret_cast<const char*>(rest.data()), static_cast<qsizetype>(rest.size()));
  return pi;
}

inline QImage paintOnce(SegmentDisplayCache& cache, const std::vector<std::uint32_t>& masks) {
  // Filled with a colour the display never paints, at zero opacity.
  QImage image(cache.setup().size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  cache.paint(p, masks);
  return image;
}

// "" when painting this input kept the rules, else the first fault.
inline std::string checkSegmentPaint(std::span<const std::uint8_t> bytes) {
  const PaintInput pi = decodePaintInput(bytes);
  const SegmentDisplaySetup& s = pi.setup;
  const std::string what = std::to_string(s.size.width()) + "x" + std::to_string(s.size.height()) + " pixels, " +
                           std::to_string(s.cols) + "x" + std::to_string(s.rows) + " cells: ";
  const std::vector<std::uint32_t> masks = layoutSegmentText(pi.text, s.cols, s.rows, s.kind);
  SegmentDisplayCache cache(s);

  // 1. A finite outline for every segment, however small the cell: the
  //    outlines size the images drawn.
  for (const QPolygonF& segment : cache.geometry().segments) {
    for (const QPointF& p : segment) {
      if (!std::isfinite(p.x()) || !std::isfinite(p.y())) return what + "segment outline not finite";
    }
  }
  // 2. Cells inside the control, left to right and top to bottom.
  for (int row = 0; row < s.rows; ++row) {
    for (int col = 0; col < s.cols; ++col) {
      const QPointF o = cache.cellOrigin(col, row);
      if (o.x() < 0 || o.y() < 0 || o.x() >= s.size.width() || o.y() >= s.size.height())
        return what + "cell " + std::to_string(col) + "," + std::to_string(row) + " outside the control";
      if (col > 0 && !(o.x() > cache.cellOrigin(col - 1, row).x()))
        return what + "cells of row " + std::to_string(row) + " out of order";
      if (row > 0 && !(o.y() > cache.cellOrigin(col, row - 1).y()))
        return what + "rows out of order at cell " + std::to_string(col);
    }
  }
  // 3. Every pixel opaque.
  const QImage first = paintOnce(cache, masks);
  for (int y = 0; y < first.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(first.constScanLine(y));
    for (int x = 0; x < first.width(); ++x) {
      if (qAlpha(line[x]) != 255)
        return what + "pixel " + std::to_string(x) + "," + std::to_string(y) + " not painted opaquely";
    }
  }
  // 4. Glyphs from the cache: the same picture again.
  if (paintOnce(cache, masks) != first) return what + "second paint differs from the first";
  return {};
}

}  // namespace zant::fuzz
