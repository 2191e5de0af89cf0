#pragma once
// Everything the segment text display draws that depends only on its size
// and settings: the face with every segment unlit, and per cell position the
// glow and lit images of each segment and of each glyph shown so far.
#include "controls/SegmentGeometry.h"
#include "controls/SegmentShading.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QSize>

#include <cstdint>
#include <vector>

namespace zant {

struct SegmentDisplaySetup {
  QSize size;
  int cols = 1;
  int rows = 1;
  SegmentKind kind = SegmentKind::Sixteen;
  TSegmentsSettings segments;
  TDecimalPointSettings decimalPoint;
  TIndents indents;
  QColor face{Qt::black};
  bool antiAlias = true;
  bool operator==(const SegmentDisplaySetup&) const = default;
};

class SegmentDisplayCache {
 public:
  explicit SegmentDisplayCache(const SegmentDisplaySetup& setup);

  const SegmentDisplaySetup& setup() const { return setup_; }
  const CellGeometry& geometry() const { return geometry_; }
  QSizeF cellSize() const { return cell_; }
  // Top-left corner of a cell, in pixels of the control (1/64 pixel steps).
  QPointF cellOrigin(int col, int row) const;

  // Draws the whole control; masks are the cells row by row (cols × rows).
  void paint(QPainter& p, const std::vector<std::uint32_t>& masks);

 private:
  struct GlyphSprites {
    Sprite glow, lit;
  };
  // Cells whose origins share the same fraction of a pixel share their images.
  struct Phase {
    QPointF fraction;
    std::vector<Sprite> glow, lit;  // by segment bit
    QHash<std::uint32_t, GlyphSprites> glyphs;
  };
  struct Placement {
    int phase;
    QPoint pixel;  // whole-pixel part of the cell origin
  };

  void buildPlacements();
  void buildBackground();
  void buildPhase(Phase& phase) const;
  // The glyph's images, composed from its segments at first use.
  static const GlyphSprites& glyph(Phase& phase, std::uint32_t mask);

  SegmentDisplaySetup setup_;
  QSizeF cell_;
  CellGeometry geometry_;
  std::vector<QPointF> centres_;  // segment centres, by bit
  ColourRamp litRamp_{}, glowRamp_{};
  QImage background_;
  std::vector<Phase> phases_;
  std::vector<Placement> placements_;  // by cell, row by row
};

}  // namespace zant
