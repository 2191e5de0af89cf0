#include "monitor/FrequencyText.h"

#include <cmath>
#include <limits>

namespace zant {

std::int64_t roundHalfEven(double value) {
  using Limits = std::numeric_limits<std::int64_t>;
  if (std::isnan(value)) return 0;
  // 2^63 is exact as a double; anything at or beyond it does not fit.
  constexpr double kTwo63 = 9223372036854775808.0;
  if (value >= kTwo63) return Limits::max();
  if (value <= -kTwo63) return Limits::min();
  // Independent of the floating-point rounding mode; value - floor(value) is
  // exact for every double.
  const double below = std::floor(value);
  const double fraction = value - below;
  double rounded = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1.0;
  return static_cast<std::int64_t>(rounded);
}

QString frequencyText(double frequency) { return QString::number(static_cast<qlonglong>(roundHalfEven(frequency))); }

}  // namespace zant
