#pragma once
// Settings of the segment text display (Segments.*, DecimalPoint.*, Indents.*).
#include <QColor>

namespace zant {

// A size of the cell geometry. Proportional sizes are a fraction of a cell
// length (its width, height or smaller side); a value above 100, or a size
// that is not proportional, is in pixels.
struct TSegmentSize {
  double Value = 0;
  bool Proportional = true;

  double pixels(double base) const { return Proportional && Value <= 100.0 ? Value * base : Value; }
  bool operator==(const TSegmentSize&) const = default;
};

struct TInactiveColor {
  bool AutoColor = true;     // unlit = lit colour × 0.22
  QColor Color{0, 0x38, 0};  // used when AutoColor is false
  bool operator==(const TInactiveColor&) const = default;
};

struct TSegmentsSettings {
  TSegmentSize Width{0.13};         // thickness, of the cell's smaller side
  TSegmentSize Gap{0.01};           // between neighbours, of the cell's smaller side
  QColor Color{0, 255, 0};          // rim of a lit segment
  QColor CenterColor{255, 255, 0};  // centre of a lit segment
  TInactiveColor InactiveColor;
  bool ShowGlow = true;
  bool operator==(const TSegmentsSettings&) const = default;
};

struct TDecimalPointOffset {
  TSegmentSize Right{0.04};   // of the cell width
  TSegmentSize Bottom{0.10};  // of the cell height
  bool operator==(const TDecimalPointOffset&) const = default;
};

struct TDecimalPointSettings {
  bool Visible = true;
  TDecimalPointOffset Offset;
  TSegmentSize Size{0.13};  // diameter, of the cell's smaller side
  bool operator==(const TDecimalPointSettings&) const = default;
};

struct TIndents {
  TSegmentSize Left{0.10}, Right{0.10};  // of the cell width
  TSegmentSize Top{0.10}, Bottom{0.10};  // of the cell height
  bool operator==(const TIndents&) const = default;
};

// Colour of unlit segments: with AutoColor, the lit colour with red, green
// and blue × 0.22 rounded and alpha kept (#003800 for #00FF00).
inline QColor unlitColor(const TSegmentsSettings& s) {
  if (!s.InactiveColor.AutoColor) return s.InactiveColor.Color;
  const auto dim = [](int v) { return static_cast<int>(v * 0.22 + 0.5); };
  const QColor& c = s.Color;
  return QColor(dim(c.red()), dim(c.green()), dim(c.blue()), c.alpha());
}

}  // namespace zant
