// Pacing of the block clock on the process-wide millisecond timer: how late
// each block signal reaches a waiting producer against its schedule (block
// k due at floor(k * 46.4399) + 1 ms after the clock started). The waiting
// thread keeps to the timer's processor, as a generator's producer does.
//   bench_pilot_pacing [seconds, default 120]
#include "pilot/BlockClock.h"
#include "pilot/MillisecondTimer.h"
#include "pilot/PilotFormat.h"
#include "threads/ThreadAffinity.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  using namespace zant::pilot;
  using Clock = std::chrono::steady_clock;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 120.0;
  const std::int64_t interval = blockInterval(zant::kSampleRate, kBlockSamples);
  BlockClock clock(interval);
  MillisecondTimer& timer = MillisecondTimer::instance();
  // 1. The clock starts with the timer (the first clock creates it).
  const auto t0 = Clock::now();
  timer.add(&clock);
  zant::threads::keepCurrentThreadOn(timer.processor());
  const auto blocks = std::size_t(seconds * 1000.0 / 46.4399);
  std::vector<double> lateMs;
  lateMs.reserve(blocks);
  // 2. Each signal's arrival against its due millisecond.
  for (std::size_t k = 1; k <= blocks && clock.waitBlock(); ++k) {
    const double at = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    lateMs.push_back(at - (std::floor(double(k) * 46.4399) + 1.0));
  }
  timer.remove(&clock);
  // 3. Order statistics.
  std::vector<double> sorted = lateMs;
  std::sort(sorted.begin(), sorted.end());
  auto pct = [&](double p) { return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))]; };
  std::printf("blocks %zu over %.0f s, timer thread priority: %s\n", sorted.size(), seconds,
              zant::threads::priorityName(timer.priority()));
  std::printf("lateness ms: min %.3f median %.3f p90 %.3f p99 %.3f max %.3f\n", sorted.front(), pct(0.5), pct(0.9),
              pct(0.99), sorted.back());
  const double lastDue = std::floor(double(sorted.size()) * 46.4399) + 1.0;
  std::printf("drift of the last block against its schedule: %.3f ms over %.1f s\n", lateMs.back(), lastDue / 1000.0);
  return 0;
}
