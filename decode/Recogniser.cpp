/*
 * Cuts the incoming samples into hops and, at each completed one, takes a windowed spectrum of the
 * newest samples, estimates the noise floor and lists the strongest peaks. feed() drives hop(),
 * whose order matters: spectrum() leaves power_ and floor_, findPeaks() reads both and fills
 * peaks_, and line following and reporting come after. Positions are sample counts taken from the
 * end of the history.
 */
#include "decode/Recogniser.h"

#include "decode/RecogniserTuning.h"
#include "fft/FftwRealPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <numbers>

namespace zant::decode {

using namespace tuning;

Recogniser::Recogniser(Sink sink) : sink_(std::move(sink)), plan_(std::make_unique<FftwRealPlan>(kWindow)) {
  window_.resize(kWindow);
  for (int i = 0; i < kWindow; ++i) {
    // The half-sample offset makes the window symmetric with no zero at either end; its squares
    // sum to 3/8 of 2048, or 768.
    window_[std::size_t(i)] = 0.5 - 0.5 * std::cos(kTwoPi * (i + 0.5) / kWindow);
    windowPower_ += window_[std::size_t(i)] * window_[std::size_t(i)];
  }
  binLo_ = int(std::floor(kBandLoHz * kWindow / kRate));
  binHi_ = int(std::ceil(kBandHiHz * kWindow / kRate));
  power_.resize(std::size_t(binHi_ - binLo_ + 2));
  scratch_.resize(power_.size());
  pending_.reserve(64);
  order_.reserve(64);
  run_.reserve(64);
  reset();
}

// Defined here because the header only declares FftwRealPlan, and unique_ptr needs the full type
// to delete it.
Recogniser::~Recogniser() = default;

bool Recogniser::valid() const { return plan_ && plan_->valid(); }

void Recogniser::reset() {
  history_.clear();
  for (Line& l : lines_) l = Line{};
  pending_.clear();
  recent_.fill({});
  recentNext_ = 0;
  crowded_ = false;
}

void Recogniser::feed(std::span<const std::int16_t> samples) {
  while (!samples.empty()) {
    // Stops at the next hop boundary: after 1500 samples 548 are taken, and at a boundary up to
    // 1024, so the loop moves on each time.
    const std::int64_t toHop = kHop - history_.end() % kHop;
    const std::size_t n = std::min<std::size_t>(samples.size(), std::size_t(toHop));
    history_.append(samples.first(n));
    samples = samples.subspan(n);
    if (history_.end() % kHop == 0) hop();
  }
}

void Recogniser::finish() {
  const std::int64_t b = history_.end();
  for (Line& l : lines_)
    if (l.open) closeLine(l, b, b);
  report(b, true);
}

void Recogniser::hop() {
  if (!valid()) return;
  const std::int64_t b = history_.end();
  spectrum(b);
  findPeaks();
  followLines(b);
  report(b, false);
}

void Recogniser::spectrum(std::int64_t b) {
  double* in = plan_->input();
  int i = 0;
  for (; i < kWindow && b - kWindow + i < 0; ++i) in[i] = 0.0;  // before the input: silence
  while (i < kWindow) {
    std::int64_t run = 0;
    // The history may give the window in several stretches, hence the outer loop; each must hold
    // at least one sample or the loop would not end.
    const float* x = history_.contiguous(b - kWindow + i, &run);
    const int n = int(std::min<std::int64_t>(run, kWindow - i));
    const double* w = window_.data() + i;
    double* o = in + i;
    for (int j = 0; j < n; ++j) o[j] = w[j] * double(x[j]);
    i += n;
  }
  plan_->execute();
  const fftw_complex* out = plan_->output();
  const int count = binHi_ - binLo_ + 1;
  for (int k = 0; k < count; ++k) {
    const fftw_complex& z = out[binLo_ + k];
    power_[std::size_t(k)] = z[0] * z[0] + z[1] * z[1];
  }
  // The median over every second bin: neighbours of a Hann spectrum are
  // correlated, and half the bins cost half the selection.
  int half = 0;
  for (int k = 0; k < count; k += 2) scratch_[std::size_t(half++)] = power_[std::size_t(k)];
  const auto mid = scratch_.begin() + half / 2;
  // Only scratch_ is reordered; findPeaks() still needs power_ in bin order.
  std::nth_element(scratch_.begin(), mid, scratch_.begin() + half);
  // The median of exponentially distributed noise powers is ln 2 of their
  // mean; a quiet input still has the samples' rounding noise (1/12).
  floor_ = std::max(*mid / std::numbers::ln2, windowPower_ / 12.0);
  // The floor's lower limit is 768 / 12 = 64, which gives 1/12 here and keeps the floor above zero
  // in digital silence.
  noiseVar_ = floor_ / windowPower_;
}

void Recogniser::findPeaks() {
  peakCount_ = 0;
  const int count = binHi_ - binLo_ + 1;
  const double keep = kKeepPower * floor_;
  for (int k = 1; k + 1 < count; ++k) {
    const double p = power_[std::size_t(k)];
    // Strict on the left but not on the right, so of two equal neighbouring bins just the left one
    // counts.
    if (p <= keep || p <= power_[std::size_t(k - 1)] || p < power_[std::size_t(k + 1)]) continue;
    // Interpolated on the logarithm of the power (exact for a Gaussian,
    // close for Hann's main lobe).
    const double l0 = std::log(power_[std::size_t(k - 1)] + 1e-30), l1 = std::log(p),
                 l2 = std::log(power_[std::size_t(k + 1)] + 1e-30);
    const double den = l0 - 2.0 * l1 + l2;
    // Logs of 2, 4 and 3 give den = -3 and delta = 1/6, a sixth of a bin towards the stronger
    // neighbour.
    const double delta = den < 0 ? std::clamp(0.5 * (l0 - l2) / den, -0.5, 0.5) : 0.0;
    Peak peak{(binLo_ + k + delta) * kRate / kWindow, p, false};
    // Keep the strongest few.
    if (peakCount_ < int(peaks_.size())) {
      peaks_[std::size_t(peakCount_++)] = peak;
    } else {
      auto weakest = std::min_element(peaks_.begin(), peaks_.end(),
                                      [](const Peak& a, const Peak& c) { return a.power < c.power; });
      if (weakest->power < p) *weakest = peak;
    }
  }
  std::sort(peaks_.begin(), peaks_.begin() + peakCount_,
            [](const Peak& a, const Peak& c) { return a.power > c.power; });
  // Sidelobes of a strong peak are no tones.
  const double binHz = kRate / kWindow;
  for (int i = 0; i < peakCount_; ++i) {
    Peak& p = peaks_[std::size_t(i)];
    // The peaks are sorted strongest first, so checking against earlier ones is enough; those
    // already marked do not mark others.
    for (int j = 0; j < i && !p.taken; ++j) {
      const Peak& q = peaks_[std::size_t(j)];
      if (q.taken) continue;
      const bool near = std::fabs(p.hz - q.hz) < kSidelobeBins * binHz;
      if (p.power < (near ? kSidelobeRatio : kFarSidelobeRatio) * q.power) p.taken = true;
    }
  }
}

void Recogniser::traceLine(TraceStep step, const char* format, ...) const {
  if (!trace_) return;
  char line[512];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length it wanted, which may exceed the buffer, or a negative value on
  // failure; the clamp gives at most 511 characters, or none.
  trace_(step, std::string_view(line, std::size_t(std::clamp(n, 0, int(sizeof line) - 1))));
}

}  // namespace zant::decode
