#pragma once
// ScopeTrace: turns one block of values into the pixels of a 1-pixel line
// through them, as one vertical run of rows per column of the plot area.
//
// Sample i of n stands in column round((w − 1) × i / (n − 1)); consecutive
// samples are joined by the straight line between them, and each column gets
// the rows that line passes through inside that column (half a pixel either
// side of its centre). With more samples than columns a column therefore
// holds the run from its lowest to its highest sample plus the joins to its
// neighbours, so every sample is on the line and the line has no gaps.
#include <QRect>

#include <span>
#include <vector>

namespace zant {

class ScopeTrace {
 public:
  // Column offset (0 … w − 1) of sample i of n across w columns.
  static int columnOf(long long i, long long n, int w);
  // Row of value v with `upper` at plot.top() and `lower` at plot.bottom().
  static int rowOf(double v, const QRect& plot, double lower, double upper);

  void build(std::span<const double> values, const QRect& plot, double lower, double upper);

  // Runs of the last build, per column offset; empty columns have lo > hi.
  int columns() const { return static_cast<int>(lo_.size()); }
  bool hasColumn(int c) const { return lo_[c] <= hi_[c]; }
  int lo(int c) const { return lo_[c]; }
  int hi(int c) const { return hi_[c]; }

 private:
  void addJoin(int xa, double ya, int xb, double yb);
  void mark(int c, double y);

  std::vector<int> lo_;  // smallest row per column
  std::vector<int> hi_;  // largest row per column
  int top_ = 0;
  int bottom_ = 0;
};

}  // namespace zant
