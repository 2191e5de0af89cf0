#include "monitor/ScopeRange.h"

#include <algorithm>

namespace zant {

ScopeRange::Extent ScopeRange::extentOf(std::span<const double> values) {
  if (values.empty()) return {};
  const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
  return {*lo, *hi};
}

void ScopeRange::add(double dmin, double dmax) {
  // 1. Flat data still get a span of 1, centred on their value.
  if (dmin == dmax) {
    dmin -= 0.5;
    dmax += 0.5;
  }
  history_[next_] = {dmin, dmax};
  next_ = (next_ + 1) % kHistory;
  count_ = std::min(count_ + 1, kHistory);

  // 2. Extremes over the remembered refreshes.
  double histMin = history_[0].min;
  double histMax = history_[0].max;
  for (int i = 1; i < count_; ++i) {
    histMin = std::min(histMin, history_[i].min);
    histMax = std::max(histMax, history_[i].max);
  }

  // 3. Lower bound: falls at once, rises only by more than 5 % of the span.
  double lower = histMin - (dmax - histMin) * kMargin;
  if (lower_ < lower && lower < lower_ + (dmax - lower) * kHysteresis) lower = lower_;

  // 4. Upper bound: rises at once, falls only by more than 5 % of the span.
  double upper = histMax + (histMax - dmin) * kMargin;
  if (upper_ > upper && upper > upper_ - (upper - dmin) * kHysteresis) upper = upper_;

  lower_ = lower;
  upper_ = upper;
}

}  // namespace zant
