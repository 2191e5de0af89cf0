#include "pilot/MillisecondTimer.h"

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
  running_.store(true, std::memory_order_release);
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void MillisecondTimer::lastRemoved() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
  running_.store(false, std::memory_order_release);
}

// Absolute deadlines 1 ms apart: a late wake-up does not shift the later
// ones, so the long-run rate is exactly one tick per millisecond. Deadlines
// missed while late are ticked at once.
void MillisecondTimer::run(std::stop_token stop) {
  priority_.store(raiseCurrentThreadPriority(), std::memory_order_release);
  auto next = Clock::now() + kPeriod;
  while (!stop.stop_requested()) {
    std::this_thread::sleep_until(next);
    const auto now = Clock::now();
    if (now - next > kMaxCatchUp) next = now;
    while (next <= now && !stop.stop_requested()) {
      tickAll();
      next += kPeriod;
    }
  }
}

}  // namespace zant::pilot
