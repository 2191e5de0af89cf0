/*
 * Picks readable tick steps and label units by working on the base-ten logarithm of the range.
 */
#include "monitor/AxisTicks.h"

#include <initializer_list>

namespace zant {

double AxisTicks::roundStep(double span, int pixels, int minSpacing) {
  if (!(span > 0.0) || pixels <= 0) return span > 0.0 ? span : 1.0;
  const double least = span * minSpacing / pixels;
  const double decade = std::pow(10.0, std::floor(std::log10(least)));
  for (double m : {1.0, 2.0, 5.0}) {
    // Tolerance for rounding; 11.025 over 286 pixels, 40 apart, needs 1.54, so 2.
    if (m * decade >= least * (1.0 - 1e-9)) return m * decade;
  }
  return 10.0 * decade;
}

int AxisTicks::unitExponent(double rate) {
  if (!(rate > 0.0)) return 0;
  return 3 * static_cast<int>(std::trunc(std::log10(rate) / 3.0));
}

}  // namespace zant
