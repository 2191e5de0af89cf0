#pragma once
// ScopeRange: the automatic vertical range of a scope view. It remembers the
// extent (smallest, largest value) of the data shown at each of the last 20
// refreshes that had new data, adds 10 % of the span as a margin on both
// sides, and moves a bound inwards only when it would move by more than 5 %
// of the span, so the picture does not breathe with every block.
#include <array>
#include <span>

namespace zant {

class ScopeRange {
 public:
  static constexpr int kHistory = 20;          // about 2 s of 100 ms refreshes
  static constexpr double kMargin = 0.10;      // added below and above
  static constexpr double kHysteresis = 0.05;  // an inward move smaller than this is ignored
  static constexpr double kInitialLower = -1000.0;
  static constexpr double kInitialUpper = 1000.0;

  // Smallest and largest value of one block of data.
  struct Extent {
    double min = 0.0;
    double max = 0.0;
  };
  static Extent extentOf(std::span<const double> values);

  // One refresh with new data whose extent is [dmin, dmax].
  void add(double dmin, double dmax);
  // Forgets the history; the bounds stay until the next add().
  void clearHistory() {
    count_ = 0;
    next_ = 0;  // the entries in use are always history_[0 … count_ − 1]
  }

  double lower() const { return lower_; }
  double upper() const { return upper_; }
  int historySize() const { return count_; }

 private:
  std::array<Extent, kHistory> history_{};  // ring; once full, next_ is the oldest
  int next_ = 0;
  int count_ = 0;
  double lower_ = kInitialLower;
  double upper_ = kInitialUpper;
};

}  // namespace zant
