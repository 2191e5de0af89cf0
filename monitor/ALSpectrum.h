#pragma once
// TALSpectrum: 256-point magnitude spectra of the captured input and the
// frequency of the strongest bin.
#include "audio/StreamReceiver.h"
#include "fft/FftwRealPlan.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

namespace zant {

class TALSpectrum : public SampleReceiver {
 public:
  enum TNormalization { fnNone, fnNormalize, fnNormalizeSqrt };
  using FrequencyEvent =
      std::function<void(TALSpectrum* sender, std::int32_t AChannel, double Frequency, double MaxFrequency)>;

  // Settings. The console uses exactly this configuration and the code
  // implements only it: channel 0 alone, frames of 2^Order samples one after
  // the other, unscaled linear magnitudes, the event raised on the thread
  // that processes the frame (the capture thread).
  static constexpr int CountChannels = 1;
  static constexpr int Order = 8;
  static constexpr int SamplingWindowStep = 0;
  static constexpr TNormalization Normalization = fnNone;
  static constexpr bool Decibels = false;
  static constexpr bool Synchronize = false;

  static constexpr int FrameLength = 1 << Order;    // 256 samples, about 11.6 ms
  static constexpr int BinCount = FrameLength / 2;  // 128 magnitudes per frame

  TALSpectrum();
  ~TALSpectrum() override;

  void setOutput(SpectrumReceiver* out);  // connected once before stream start, SLScope2
  // Set before stream start. Called on the capture thread once per frame,
  // after that frame's magnitudes went to the output, with the analyser's lock
  // held: the handler must not call the stream calls of this analyser.
  FrequencyEvent OnFrequencyResult;

  void streamStart(const StreamFormat& format) override;
  // A block ends early when the output or the handler throws: the exception
  // reaches the caller, the frame buffer is left empty and the block's samples
  // after the frame in hand are dropped, so the next block starts a new frame.
  void streamData(std::span<const std::int16_t> block) override;
  void streamEnd() override;

  // Frequency of the newest frame's strongest bin, 0 before the first frame
  // of a stream. Any thread, also from inside the handler.
  double lastFrequency() const;

  // Peak rule: the lowest bin of the largest magnitude above m[0]; 0 when none
  // is above it (an all-zero spectrum).
  static int peakBin(std::span<const double> magnitudes);

 protected:
  // Plan for stream start; nullptr when it cannot be made. Tests override it.
  virtual std::unique_ptr<FftwRealPlan> makePlan(int points);

 private:
  void processFrame();  // caller holds lock_, the frame buffer is full

  std::mutex lock_;  // guards the members below, taken by each stream call
  SpectrumReceiver* output_ = nullptr;
  std::unique_ptr<FftwRealPlan> plan_;  // plan_->input() is the frame buffer
  int fill_ = 0;                        // samples already in the frame buffer
  double maxFrequency_ = 0.0;           // half the stream's sample rate
  // Reused for every frame: the output copies the values during its call.
  std::array<double, BinCount> magnitudes_{};
  // Capture thread writes once per frame, any thread reads: the newest frequency.
  std::atomic<double> lastFrequency_{0.0};
};

}  // namespace zant
