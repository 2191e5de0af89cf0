#pragma once
// SampleClock: when the samples of a capture stream were taken, on the
// system's wall clock. Each block's arrival time is late by however long
// the sound server and the scheduler held it, never early, so the
// estimate follows the earliest arrivals: the instant of the stream's
// first sample is the least of (arrival - samples before the arrival),
// let rise by at most kDriftAllowance to follow a sound card slower
// than the system's clock. The steady clock carries the estimate, so a
// step of the wall clock (a time server's correction) shows at once in the
// times given, and no step bends the estimate.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace zant {

class SampleClock {
 public:
  using Steady = std::chrono::steady_clock;
  // How fast the estimate may rise: 500 ppm, more than any sound card's
  // clock is off.
  static constexpr double kDriftAllowance = 500e-6;
  // An arrival this much later than the estimate is a gap in the stream
  // (samples lost), not a delay: the estimate starts again there.
  static constexpr std::chrono::milliseconds kGap{500};

  explicit SampleClock(int sampleRate) : rate_(sampleRate) {}

  // A new stream: its next block is its first.
  void restart();
  // A block of `samples` samples whose last one arrived at `arrival`;
  // returns the steady-clock instant of the block's first sample.
  Steady::time_point blockArrived(Steady::time_point arrival, std::size_t samples);
  // Samples the stream lost (they took their time, but no block holds them).
  void skip(std::size_t samples) { position_ += std::int64_t(samples); }
  // Microseconds since 1970 on the wall clock for a steady-clock instant,
  // as the wall clock stands now.
  static std::int64_t wallMicros(Steady::time_point at);

 private:
  const int rate_;
  std::int64_t position_ = 0;  // samples of this stream before the next block
  // The steady-clock instant of the stream's first sample, in nanoseconds
  // since the steady clock's epoch, once a block came.
  std::optional<double> firstSampleNs_;
  double lastArrivalNs_ = 0;
};

}  // namespace zant
