#pragma once
// Where a second window of the console goes: within the screen's available
// area, beside the console window where it fits, else below or above it,
// else over it.
#include <QRect>
#include <QSize>

namespace zant {

struct Placement {
  int gap = 16;           // between the console's frame and the window's
  QSize least{480, 160};  // the window may shrink to this to fit beside, below or above
};

// The frame rectangle of a window of frame size `wanted` next to the
// console's frame `console`, on a screen whose available area is
// `available`: to the right, to the left, below, above (each at least
// `least` large, and no larger than `wanted`), else over the console's
// right part. Always within `available`, and never larger than it.
QRect placeBeside(const QRect& console, const QSize& wanted, const QRect& available, const Placement& how = {});

}  // namespace zant
