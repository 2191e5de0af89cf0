// The capture's sample clock on made-up arrival times: each block comes
// late by a random delay (a server's fragments, a busy scheduler), the
// sound card's clock runs off the system's, blocks arrive in bursts, the
// stream loses a stretch of samples (counted by the capture, or unseen in
// the server). After a second of blocks, every
// block's first sample is timed to within two milliseconds of its true
// instant.
#include "monitor/SampleClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace zant {
namespace {

using Steady = SampleClock::Steady;
constexpr int kRate = 22050;
constexpr std::size_t kBlock = 1024;

struct ClockCase {
  const char* name;
  double ppm;          // the sound card's clock against the system's
  double maxDelayMs;   // arrivals late by up to this
  double onTimeShare;  // of the arrivals, those late by under 0.2 ms
  int burstEvery;      // every n-th block, the next four come at once with it (0: none)
  int lostAt;          // samples lost before this block (0: none)
  double lostSeconds;
  bool lossCounted;  // the capture counted the lost samples (else only the gap shows them)
};

TEST(SampleClock, TimesEveryBlocksFirstSampleWithinTwoMilliseconds) {
  const ClockCase table[] = {
      {"steady, small delays", 0, 2, 0.5, 0, 0, 0, false},
      {"late by up to 30 ms, rarely on time", 0, 30, 0.05, 0, 0, 0, false},
      {"card 200 ppm fast", 200, 10, 0.1, 0, 0, 0, false},
      {"card 200 ppm slow", -200, 10, 0.1, 0, 0, 0, false},
      {"bursts of five blocks", 0, 5, 0.2, 25, 0, 0, false},
      {"two seconds lost unseen", 0, 10, 0.1, 0, 300, 2.0, false},
      {"a tenth of a second lost, counted", 50, 10, 0.1, 0, 300, 0.1, true},
      {"a block and a bit lost, counted", -50, 10, 0.1, 0, 300, 0.05, true},
  };
  for (const ClockCase& c : table) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> delay(0.2, c.maxDelayMs), unit(0, 1);
    const double secondsPerSample = 1.0 / (kRate * (1.0 + c.ppm * 1e-6));
    const Steady::time_point zero = Steady::now();
    SampleClock clock(kRate);
    clock.restart();
    double worstMs = 0;
    double lost = 0;       // seconds of samples the stream lost so far
    int settledFrom = 50;  // blocks the estimate may take to settle
    double heldUntil = 0;  // a burst's arrival, in seconds from zero
    for (int k = 0; k < 1000; ++k) {
      if (k == c.lostAt && c.lostAt > 0) {
        lost += c.lostSeconds;
        const auto samples = std::size_t(std::lround(c.lostSeconds * kRate * (1.0 + c.ppm * 1e-6)));
        if (c.lossCounted)
          clock.skip(samples);
        else
          settledFrom = k + 1;  // the gap starts the estimate again
      }
      const double firstTrue = lost + double(k) * kBlock * secondsPerSample;
      const double lastTrue = firstTrue + kBlock * secondsPerSample;
      double arrival = lastTrue + (unit(random) < c.onTimeShare ? 0.0001 : delay(random) / 1000);
      if (c.burstEvery && k % c.burstEvery == 0) heldUntil = lastTrue + 4 * kBlock * secondsPerSample + 0.003;
      arrival = std::max(arrival, std::min(heldUntil, lastTrue + 0.5));
      const Steady::time_point at = clock.blockArrived(
          zero + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(arrival)), kBlock);
      const double errorMs = std::chrono::duration<double, std::milli>(at - zero).count() - firstTrue * 1000;
      if (k >= settledFrom) worstMs = std::max(worstMs, std::fabs(errorMs));
    }
    std::printf("%-40s worst %.3f ms\n", c.name, worstMs);
    EXPECT_LT(worstMs, 2.0);
  }
}

}  // namespace
}  // namespace zant
