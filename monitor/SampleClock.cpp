/*
 * Works out when each block's first sample was taken: blockArrived() adds the block to a running
 * sample count, uses that count to date the start of the stream and counts forward again from
 * there; wallMicros() turns such an instant into calendar time.
 */
#include "monitor/SampleClock.h"

#include <algorithm>
#include <cmath>

namespace zant {

void SampleClock::restart() {
  position_ = 0;
  firstSampleNs_.reset();
}

SampleClock::Steady::time_point SampleClock::blockArrived(Steady::time_point arrival, std::size_t samples) {
  const double arrivalNs =
      double(std::chrono::duration_cast<std::chrono::nanoseconds>(arrival.time_since_epoch()).count());
  position_ += std::int64_t(samples);
  const double measured = arrivalNs - double(position_) * 1e9 / rate_;
  if (!firstSampleNs_ || measured - *firstSampleNs_ > double(std::chrono::nanoseconds(kGap).count())) {
    firstSampleNs_ = measured;
  } else {
    // The rise grows with the time between arrivals: blocks 10 ms apart let the estimate climb 5
    // µs at most, while a smaller measured value is taken at once.
    const double risen = *firstSampleNs_ + kDriftAllowance * std::max(0.0, arrivalNs - lastArrivalNs_);
    firstSampleNs_ = std::min(risen, measured);
  }
  lastArrivalNs_ = arrivalNs;
  const double blockStartNs = *firstSampleNs_ + double(position_ - std::int64_t(samples)) * 1e9 / rate_;
  return Steady::time_point(
      std::chrono::duration_cast<Steady::duration>(std::chrono::nanoseconds(std::llround(blockStartNs))));
}

std::int64_t SampleClock::wallMicros(Steady::time_point at) {
  const auto wallNow = std::chrono::system_clock::now();
  const auto steadyNow = Steady::now();
  const auto wall = wallNow - std::chrono::duration_cast<std::chrono::system_clock::duration>(steadyNow - at);
  return std::chrono::duration_cast<std::chrono::microseconds>(wall.time_since_epoch()).count();
}

}  // namespace zant
