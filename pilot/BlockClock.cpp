#include "pilot/BlockClock.h"

#include <cmath>

namespace zant::pilot {

std::int64_t blockInterval(int sampleRate, std::size_t blockSamples) {
  // The dividend is 9999999, not 10^7: 464399 for the pilot, not 464400.
  return std::llround(9999999.0 / (double(sampleRate) / double(blockSamples)));
}

void BlockClock::tick() {
  accumulator_ += kTickUnits;
  while (accumulator_ > interval_) {
    accumulator_ -= interval_;
    // A producer that is this far behind loses the excess signals.
    if (pending_.load(std::memory_order_relaxed) >= kMaxPending - 1) continue;
    pending_.fetch_add(1, std::memory_order_relaxed);
    signalled_.fetch_add(1, std::memory_order_release);
    due_.release();
  }
}

bool BlockClock::waitBlock() {
  due_.acquire();
  if (stop_.load(std::memory_order_acquire)) return false;
  pending_.fetch_sub(1, std::memory_order_relaxed);
  return true;
}

void BlockClock::stop() {
  stop_.store(true, std::memory_order_release);
  due_.release();
}

}  // namespace zant::pilot
