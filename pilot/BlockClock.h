#pragma once
// BlockClock: paces one generator. Each tick of its tick source adds 1 ms
// (10000 units of 100 ns) to an accumulator; every time the accumulator
// passes the block interval, the producer thread gets one signal on a
// counting semaphore and the interval is taken off again.
#include "threads/Semaphore.h"

#include <atomic>
#include <cstdint>

namespace zant::pilot {

// Block interval in 100 ns units: 9999999 / (rate / samples), rounded.
// 464399 (46.4399 ms) for 22050 Hz and 1024 samples.
std::int64_t blockInterval(int sampleRate, std::size_t blockSamples);

class BlockClock {
 public:
  static constexpr std::int64_t kTickUnits = 10000;  // 1 ms in 100 ns
  static constexpr std::ptrdiff_t kMaxPending = 10000;

  explicit BlockClock(std::int64_t interval) : interval_(interval) {}
  BlockClock(const BlockClock&) = delete;
  BlockClock& operator=(const BlockClock&) = delete;

  // Called by the tick source, under its lock, once per tick.
  void tick();
  // Ticks from now until the next signal (1 at least); under the same lock.
  int ticksUntilDue() const { return int((interval_ - accumulator_) / kTickUnits) + 1; }

  // Producer side: waits for the next due block. False once stop() was
  // called; signals still pending then are abandoned.
  bool waitBlock();
  void stop();

  // Signals given so far (for tests and measurements).
  std::uint64_t signalled() const { return signalled_.load(std::memory_order_acquire); }

 private:
  const std::int64_t interval_;
  std::int64_t accumulator_ = 0;  // touched only by tick(), under the source's lock
  // Written by tick() (timer thread), taken by the producer: one due block each.
  threads::Semaphore due_;
  // Releases not yet taken; kept below kMaxPending, the most a producer may
  // fall behind (one place is kept free for the stop signal).
  std::atomic<std::ptrdiff_t> pending_{0};
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> signalled_{0};
};

}  // namespace zant::pilot
