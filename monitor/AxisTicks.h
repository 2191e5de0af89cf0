#pragma once
// AxisTicks: where the major ticks (and grid lines) of a scope axis stand.
//
// Rule: the step is the smallest value of the form 1, 2 or 5 × 10^k that
// keeps neighbouring ticks at least `minSpacing` pixels apart on an axis of
// `pixels` pixels covering `span` units; ticks stand at the whole multiples
// of the step inside the range, ends included.
#include <cmath>

namespace zant {

struct AxisTicks {
  static double roundStep(double span, int pixels, int minSpacing);

  // Exponent of the label unit for a sample rate: 3 × trunc(log10(rate) / 3),
  // so 22050 Hz counts in kilohertz (3).
  static int unitExponent(double rate);

  // Calls f(value) for each multiple of step in [lo, hi], lowest first.
  template <typename F>
  static void forEach(double lo, double hi, double step, F&& f) {
    if (!(step > 0.0) || !(hi >= lo)) return;
    // A tick that sits on an end within rounding still counts.
    const double slack = 1e-9;
    const long long first = static_cast<long long>(std::ceil(lo / step - slack));
    const long long last = static_cast<long long>(std::floor(hi / step + slack));
    for (long long k = first; k <= last; ++k) f(static_cast<double>(k) * step);
  }
};

}  // namespace zant
