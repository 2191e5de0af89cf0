#include "controls/SegmentDisplayCache.h"

#include <algorithm>
#include <cmath>

namespace zant {
namespace {

// Cells are rarely a whole number of pixels wide (21.615 on the status
// display). Each is drawn at its own offset, kept in 1/64 pixel, so the
// spacing stays even; cells whose offsets share a fraction share images.
constexpr int kSubpixel = 64;
constexpr qsizetype kMaxGlyphsPerPhase = 512;

// Splits a length in 1/64 pixel into whole pixels (rounded down) and the rest.
std::pair<int, int> splitSubpixel(long long q) {
  long long whole = q / kSubpixel;
  long long rest = q % kSubpixel;
  if (rest < 0) {
    rest += kSubpixel;
    --whole;
  }
  return {static_cast<int>(whole), static_cast<int>(rest)};
}

// The sprites composed into one image, in their drawing order.
Sprite compose(const std::vector<const Sprite*>& parts) {
  if (parts.empty()) return {};
  QRect box;
  for (const Sprite* s : parts) box |= QRect(s->offset, s->image.size());
  Sprite out{QImage(box.size(), QImage::Format_ARGB32_Premultiplied), box.topLeft()};
  out.image.fill(Qt::transparent);
  QPainter p(&out.image);
  for (const Sprite* s : parts) p.drawImage(s->offset - box.topLeft(), s->image);
  return out;
}

}  // namespace

SegmentDisplayCache::SegmentDisplayCache(const SegmentDisplaySetup& setup) : setup_(setup) {
  setup_.cols = std::max(setup_.cols, 1);
  setup_.rows = std::max(setup_.rows, 1);
  cell_ = cellSizeOf(setup_.size, setup_.cols, setup_.rows);
  geometry_ = computeCellGeometry(cell_, setup_.kind, setup_.segments, setup_.decimalPoint, setup_.indents);
  for (const QPolygonF& s : geometry_.segments) centres_.push_back(polygonCentroid(s));
  litRamp_ = litRamp(setup_.segments.CenterColor, setup_.segments.Color);
  glowRamp_ = glowRamp(setup_.segments.Color);
  buildPlacements();
  buildBackground();
  for (Phase& phase : phases_) buildPhase(phase);
}

QPointF SegmentDisplayCache::cellOrigin(int col, int row) const {
  const Placement& at = placements_[static_cast<std::size_t>(row) * setup_.cols + col];
  return QPointF(at.pixel) + phases_[at.phase].fraction;
}

void SegmentDisplayCache::buildPlacements() {
  QHash<int, int> phaseByKey;
  for (int row = 0; row < setup_.rows; ++row) {
    for (int col = 0; col < setup_.cols; ++col) {
      const auto [px, fx] = splitSubpixel(std::llround(col * cell_.width() * kSubpixel));
      const auto [py, fy] = splitSubpixel(std::llround(row * cell_.height() * kSubpixel));
      const int key = fy * kSubpixel + fx;
      auto it = phaseByKey.find(key);
      if (it == phaseByKey.end()) {
        it = phaseByKey.insert(key, static_cast<int>(phases_.size()));
        phases_.push_back(Phase{QPointF(double(fx) / kSubpixel, double(fy) / kSubpixel), {}, {}, {}});
      }
      placements_.push_back({it.value(), QPoint(px, py)});
    }
  }
}

void SegmentDisplayCache::buildBackground() {
  // An opaque face lets the background be copied rather than blended.
  const bool opaque = setup_.face.alpha() == 255;
  background_ = QImage(setup_.size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  background_.fill(setup_.face);
  QPainter p(&background_);
  p.setRenderHint(QPainter::Antialiasing, setup_.antiAlias);
  p.setPen(Qt::NoPen);
  p.setBrush(unlitColor(setup_.segments));
  for (int row = 0; row < setup_.rows; ++row) {
    for (int col = 0; col < setup_.cols; ++col) {
      p.save();
      p.translate(cellOrigin(col, row));
      for (const QPolygonF& s : geometry_.segments) p.drawPolygon(s);
      if (setup_.decimalPoint.Visible) p.drawEllipse(geometry_.decimalPoint);
      p.restore();
    }
  }
}

void SegmentDisplayCache::buildPhase(Phase& phase) const {
  const bool glow = setup_.segments.ShowGlow;
  for (std::size_t bit = 0; bit < geometry_.segments.size(); ++bit) {
    const QPolygonF outline = geometry_.segments[bit].translated(phase.fraction);
    const QPointF centre = centres_[bit] + phase.fraction;
    phase.lit.push_back(shadeConvex(outline, centre, litRamp_, setup_.antiAlias));
    if (glow) {
      const QPolygonF halo = grownOutline(outline, geometry_.T);
      phase.glow.push_back(shadeConvex(halo, centre, glowRamp_, setup_.antiAlias));
    }
  }
}

const SegmentDisplayCache::GlyphSprites& SegmentDisplayCache::glyph(Phase& phase, std::uint32_t mask) {
  auto it = phase.glyphs.find(mask);
  if (it != phase.glyphs.end()) return it.value();
  // Odd masks (not from the glyph table) must not grow the cache without end.
  if (phase.glyphs.size() >= kMaxGlyphsPerPhase) phase.glyphs.clear();
  std::vector<const Sprite*> glows, lits;
  for (std::size_t bit = 0; bit < phase.lit.size(); ++bit) {
    if (!(mask & (1u << bit))) continue;
    lits.push_back(&phase.lit[bit]);
    if (!phase.glow.empty()) glows.push_back(&phase.glow[bit]);
  }
  return phase.glyphs.insert(mask, GlyphSprites{compose(glows), compose(lits)}).value();
}

void SegmentDisplayCache::paint(QPainter& p, const std::vector<std::uint32_t>& masks) {
  p.drawImage(0, 0, background_);
  const std::size_t cells = std::min(masks.size(), placements_.size());
  // 1. Every glow first, so that no glow lies over a lit segment.
  // 2. Then every lit segment.
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < cells; ++k) {
      const std::uint32_t mask = masks[k] & ((1u << geometry_.segments.size()) - 1);
      if (mask == 0) continue;
      const Placement& at = placements_[k];
      const GlyphSprites& g = glyph(phases_[at.phase], mask);
      const Sprite& s = pass == 0 ? g.glow : g.lit;
      if (!s.image.isNull()) p.drawImage(at.pixel + s.offset, s.image);
    }
  }
}

}  // namespace zant
