#include "monitor/ScopeTrace.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zant {

int ScopeTrace::columnOf(long long i, long long n, int w) {
  if (n <= 1 || w <= 1) return 0;
  // Integer form of round((w − 1) × i / (n − 1)), halves rounded up.
  const long long den = 2 * (n - 1);
  return static_cast<int>((2 * static_cast<long long>(w - 1) * i + (n - 1)) / den);
}

namespace {
// Exact vertical position of v; a degenerate range puts everything mid-height.
double yOf(double v, const QRect& plot, double lower, double upper) {
  const double span = upper - lower;
  return span > 0.0 ? plot.top() + (upper - v) * (plot.height() - 1) / span : plot.top() + (plot.height() - 1) / 2.0;
}
}  // namespace

int ScopeTrace::rowOf(double v, const QRect& plot, double lower, double upper) {
  const double row = std::floor(yOf(v, plot, lower, upper) + 0.5);
  return static_cast<int>(std::clamp(row, double(plot.top()), double(plot.bottom())));
}

void ScopeTrace::build(std::span<const double> values, const QRect& plot, double lower, double upper) {
  const int w = std::max(plot.width(), 0);
  // assign() keeps the capacity, so a steady width allocates nothing.
  lo_.assign(w, INT_MAX);
  hi_.assign(w, INT_MIN);
  top_ = plot.top();
  bottom_ = plot.bottom();
  const long long n = static_cast<long long>(values.size());
  if (w == 0 || n == 0) return;

  int xa = 0;
  double ya = yOf(values[0], plot, lower, upper);
  mark(0, ya);
  for (long long i = 1; i < n; ++i) {
    const int xb = columnOf(i, n, w);
    const double yb = yOf(values[i], plot, lower, upper);
    addJoin(xa, ya, xb, yb);
    xa = xb;
    ya = yb;
  }
}

void ScopeTrace::addJoin(int xa, double ya, int xb, double yb) {
  if (xb == xa) {
    mark(xa, ya);
    mark(xa, yb);
    return;
  }
  // Each column gets the part of the segment within half a pixel of its
  // centre; the shared boundary gives neighbouring columns a common row.
  // The end columns take the samples themselves, unrounded by the slope.
  const double slope = (yb - ya) / (xb - xa);
  mark(xa, ya);
  mark(xa, ya + slope * 0.5);
  for (int c = xa + 1; c < xb; ++c) {
    mark(c, ya + slope * (c - 0.5 - xa));
    mark(c, ya + slope * (c + 0.5 - xa));
  }
  mark(xb, ya + slope * (xb - 0.5 - xa));
  mark(xb, yb);
}

void ScopeTrace::mark(int c, double y) {
  // Clamped before the cast, so truncation rounds like floor (rows are >= 0)
  // without a library call on the hot path.
  const double r = std::clamp(y + 0.5, double(top_), double(bottom_));
  const int row = static_cast<int>(r);
  lo_[c] = std::min(lo_[c], row);
  hi_[c] = std::max(hi_[c], row);
}

}  // namespace zant
