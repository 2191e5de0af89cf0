#include "console/WindowPlacement.h"

#include <algorithm>
#include <array>

namespace zant {

namespace {

// `v` moved into [low, high]; `low` wins where the range is empty.
int within(int v, int low, int high) { return std::max(low, std::min(v, high)); }

int area(const QRect& r) { return r.width() * r.height(); }

}  // namespace

QRect placeBeside(const QRect& console, const QSize& wanted, const QRect& available, const Placement& how) {
  const int w = std::min(wanted.width(), available.width());
  const int h = std::min(wanted.height(), available.height());
  // Beside: along the console's top edge; below and above: along its left
  // edge; each as far as the area allows.
  const int besideY = within(console.top(), available.top(), available.bottom() + 1 - h);
  const int underX = within(console.left(), available.left(), available.right() + 1 - w);
  const int rightRoom = available.right() - (console.right() + how.gap);
  const int leftRoom = console.left() - how.gap - available.left();
  const int belowRoom = available.bottom() - (console.bottom() + how.gap);
  const int aboveRoom = console.top() - how.gap - available.top();
  const int leftWidth = std::min(w, leftRoom), aboveHeight = std::min(h, aboveRoom);
  // In order of preference; the rooms too small for `least` are left out.
  const std::array<QRect, 4> candidates = {
      rightRoom >= how.least.width() ? QRect(console.right() + 1 + how.gap, besideY, std::min(w, rightRoom), h)
                                     : QRect(),
      leftRoom >= how.least.width() ? QRect(console.left() - how.gap - leftWidth, besideY, leftWidth, h) : QRect(),
      belowRoom >= how.least.height() ? QRect(underX, console.bottom() + 1 + how.gap, w, std::min(h, belowRoom))
                                      : QRect(),
      aboveRoom >= how.least.height() ? QRect(underX, console.top() - how.gap - aboveHeight, w, aboveHeight) : QRect(),
  };
  // The first where the whole window fits, else the one that shows most of it.
  const QRect* best = nullptr;
  for (const QRect& c : candidates) {
    if (c.isEmpty()) continue;
    if (c.size() == QSize(w, h)) return c;
    if (!best || area(c) > area(*best)) best = &c;
  }
  if (best) return *best;
  // No room anywhere: over the console, as far right as the area allows.
  return QRect(within(console.right() + 1 + how.gap, available.left(), available.right() + 1 - w), besideY, w, h);
}

}  // namespace zant
