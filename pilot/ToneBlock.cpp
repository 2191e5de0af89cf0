#include "pilot/ToneBlock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zant::pilot {

namespace {
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr std::int32_t kMaxAmplitude = 32767;
}  // namespace

void ToneBlock::start(double frequency, int sampleRate, std::int32_t amplitude, double phase) {
  r_ = sampleRate > 0 ? float(frequency / double(sampleRate)) : -1.0f;
  amplitude_ = std::min(amplitude, kMaxAmplitude);
  phase_ = float(phase);
}

bool ToneBlock::inRange() const {
  return r_ >= 0.0f && r_ < 0.5f && amplitude_ > 0 && phase_ >= 0.0f && double(phase_) < kTwoPi;
}

void ToneBlock::fill(std::span<std::int16_t> block) {
  if (!inRange()) {
    std::fill(block.begin(), block.end(), std::int16_t(0));
    return;
  }
  const double a = double(amplitude_);
  const double step = kTwoPi * double(r_);
  // The cosine recurrence y[n] = 2cos(w) y[n-1] - y[n-2] on unrounded values,
  // seeded with the direct cosine at the block start: over 1024 samples it
  // stays within about 1e-8 of A cos(phase + w n), so the truncated samples
  // equal the direct formula's (at most one step apart by the rule), at a
  // fifth of the cost of 1024 cosine calls.
  const double twoCos = 2.0 * std::cos(step);
  double before = a * std::cos(double(phase_) - step);
  double now = a * std::cos(double(phase_));
  for (std::int16_t& s : block) {
    s = std::int16_t(now);  // truncation toward zero
    const double next = twoCos * now - before;
    before = now;
    now = next;
  }
  // Reduce into [0, 2 pi); the float result can round up to 2 pi, which
  // counts as outside and becomes 0.
  const double s = double(phase_) + step * double(block.size());
  const float reduced = float(s - kTwoPi * std::floor(s / kTwoPi));
  phase_ = (reduced >= 0.0f && double(reduced) < kTwoPi) ? reduced : 0.0f;
}

}  // namespace zant::pilot
