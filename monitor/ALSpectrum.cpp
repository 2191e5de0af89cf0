#include "monitor/ALSpectrum.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace zant {

static_assert(TALSpectrum::CountChannels == 1 && TALSpectrum::SamplingWindowStep == 0 &&
                  TALSpectrum::Normalization == TALSpectrum::fnNone && !TALSpectrum::Decibels &&
                  !TALSpectrum::Synchronize,
              "only the console's configuration is implemented");

TALSpectrum::TALSpectrum() = default;
TALSpectrum::~TALSpectrum() = default;

void TALSpectrum::setOutput(SpectrumReceiver* out) {
  std::lock_guard guard(lock_);
  output_ = out;
}

std::unique_ptr<FftwRealPlan> TALSpectrum::makePlan(int points) {
  std::unique_ptr<FftwRealPlan> plan(new (std::nothrow) FftwRealPlan(points));
  if (!plan || !plan->valid()) return nullptr;
  return plan;
}

void TALSpectrum::streamStart(const StreamFormat& format) {
  std::lock_guard guard(lock_);
  // 1. Rate, empty frame buffer and plan; a plan that cannot be made leaves
  //    the analyser without one and every block is ignored.
  maxFrequency_ = format.sampleRate / 2.0;
  fill_ = 0;
  lastFrequency_.store(0.0, std::memory_order_release);
  plan_.reset();
  plan_ = makePlan(FrameLength);
  if (plan_ && plan_->points() != FrameLength) plan_.reset();
  // 2. Tell the view the rate of the analysed signal for its frequency axis.
  if (output_) {
    StreamFormat spectrum;
    spectrum.sampleRate = format.sampleRate;
    spectrum.channels = CountChannels;
    spectrum.bitsPerSample = 8 * sizeof(double);
    spectrum.spectrum = true;
    output_->streamStart(spectrum);
  }
}

void TALSpectrum::streamData(std::span<const std::int16_t> block) {
  std::lock_guard guard(lock_);
  if (!plan_) return;
  double* frame = plan_->input();
  while (!block.empty()) {
    const std::size_t take = std::min<std::size_t>(FrameLength - fill_, block.size());
    std::copy_n(block.begin(), take, frame + fill_);  // value for value, not scaled
    block = block.subspan(take);
    fill_ += static_cast<int>(take);
    if (fill_ < FrameLength) return;
    // Emptied before processing, so a throwing output or handler cannot leave
    // the count pointing into a frame that was already analysed.
    fill_ = 0;
    processFrame();
  }
}

void TALSpectrum::processFrame() {
  // 1. Unscaled forward transform of the 256 frame values.
  plan_->execute();
  const fftw_complex* bins = plan_->output();
  // 2. Magnitudes of bins 1..127; bin 0 stays 0 so a constant offset never
  //    counts, and bin 128 (half the rate) is not used.
  magnitudes_[0] = 0.0;
  for (int k = 1; k < BinCount; ++k) {
    const double re = bins[k][0];
    const double im = bins[k][1];
    magnitudes_[k] = std::sqrt(re * re + im * im);
  }
  // 3. The view first, then the strongest bin and the event.
  if (output_) output_->streamData(magnitudes_);
  const int peak = peakBin(magnitudes_);
  const double frequency = peak * maxFrequency_ / BinCount;
  lastFrequency_.store(frequency, std::memory_order_release);
  if (OnFrequencyResult) OnFrequencyResult(this, 0, frequency, maxFrequency_);
}

void TALSpectrum::streamEnd() {
  std::lock_guard guard(lock_);
  plan_.reset();
  fill_ = 0;
  if (output_) output_->streamEnd();
}

double TALSpectrum::lastFrequency() const { return lastFrequency_.load(std::memory_order_acquire); }

int TALSpectrum::peakBin(std::span<const double> magnitudes) {
  if (magnitudes.empty()) return 0;
  int peak = 0;
  double best = magnitudes[0];
  for (std::size_t k = 1; k < magnitudes.size(); ++k) {
    if (magnitudes[k] > best) {  // strictly: of equal peaks the lowest bin stays
      best = magnitudes[k];
      peak = static_cast<int>(k);
    }
  }
  return peak;
}

}  // namespace zant
