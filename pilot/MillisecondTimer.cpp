#include "pilot/MillisecondTimer.h"

#include "threads/ThreadAffinity.h"
#include "threads/ThreadName.h"

#include <chrono>

namespace zant::pilot {

namespace {
using Clock = std::chrono::steady_clock;
constexpr auto kPeriod = std::chrono::milliseconds(1);
// Behind by more than this (a suspended machine), the timer starts afresh
// instead of ticking the whole gap at once.
constexpr auto kMaxCatchUp = std::chrono::milliseconds(500);
}  // namespace

MillisecondTimer& MillisecondTimer::instance() {
  static MillisecondTimer timer;
  return timer;
}

MillisecondTimer::~MillisecondTimer() { lastRemoved(); }

void MillisecondTimer::firstAdded() {
  {
    std::lock_guard lock(timeLock_);
    next_ = Clock::now() + kPeriod;
  }
  processor_.store(threads::currentProcessor(), std::memory_order_release);
  running_.store(true, std::memory_order_release);
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void MillisecondTimer::lastRemoved() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
  running_.store(false, std::memory_order_release);
  processor_.store(-1, std::memory_order_release);
}

// The ticks already due go to the clocks registered so far, so a new clock
// gets only ticks that fall after it was added.
void MillisecondTimer::beforeAdd() {
  std::lock_guard lock(timeLock_);
  if (running_.load(std::memory_order_acquire)) catchUp();
}

void MillisecondTimer::afterAdd() {
  {
    std::lock_guard lock(timeLock_);
    recompute_ = true;
  }
  wake_.notify_one();
}

// Absolute deadlines 1 ms apart: a late wake-up does not shift the later
// ones, so the long-run rate is exactly one tick per millisecond. Ticks that
// change nothing but the accumulators are not waited for one by one: the
// thread sleeps until the tick at which the first clock is due and ticks the
// ones before it at once, so each block is signalled at the same deadline as
// with a wake-up every millisecond, at about 22 wake-ups a second instead of
// 1000. With timeLock_ held.
void MillisecondTimer::catchUp() {
  const auto now = Clock::now();
  if (now - next_ > kMaxCatchUp) next_ = now;
  while (next_ <= now) {
    tickAll();
    next_ += kPeriod;
  }
}

void MillisecondTimer::run(std::stop_token stop) {
  threads::nameCurrentThread("zant-timer");
  if (!threads::keepCurrentThreadOn(processor_.load(std::memory_order_acquire)))
    processor_.store(-1, std::memory_order_release);
  priority_.store(threads::raiseCurrentThreadPriority(), std::memory_order_release);
  std::unique_lock lock(timeLock_);
  while (!stop.stop_requested()) {
    const auto wakeAt = next_ + (ticksUntilDue() - 1) * kPeriod;
    recompute_ = false;
    wake_.wait_until(lock, stop, wakeAt, [this] { return recompute_; });
    if (stop.stop_requested()) break;
    catchUp();
  }
}

}  // namespace zant::pilot
