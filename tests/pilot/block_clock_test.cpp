// The block clock under hand-driven ticks: the schedule of the first blocks,
// the long-run rate, the cap of pending signals; and the process-wide timer's
// lifetime (created with the first clock, ended with the last).
#include "pilot/BlockClock.h"
#include "pilot/MillisecondTimer.h"
#include "pilot/TickSource.h"
#include "pilot_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace zant::pilot {
namespace {

constexpr std::int64_t kPilotInterval = 464399;

TEST(BlockInterval, IsComputedFromTheDividend9999999) {
  EXPECT_EQ(blockInterval(22050, 1024), kPilotInterval);
  EXPECT_EQ(blockInterval(44100, 1024), 232200);  // 232199.52 rounds up
  EXPECT_EQ(blockInterval(8000, 256), 320000);    // 319999.97 rounds up
}

// Ticks at which the clock signalled, over the first `ticks` ticks.
std::vector<int> signalTicks(ManualTicks& ticks, BlockClock& clock, int count) {
  std::vector<int> at;
  std::uint64_t seen = 0;
  for (int t = 1; t <= count; ++t) {
    ticks.advance();
    for (; seen < clock.signalled(); ++seen) at.push_back(t);
  }
  return at;
}

TEST(BlockClockSchedule, FirstSevenBlocksFallOnTheirMilliseconds) {
  ManualTicks ticks;
  BlockClock clock(kPilotInterval);
  ticks.add(&clock);
  EXPECT_EQ(signalTicks(ticks, clock, 330), (std::vector<int>{47, 93, 140, 186, 233, 279, 326}));
  ticks.remove(&clock);
}

TEST(BlockClockSchedule, LongRunGivesOneBlockPer46_4399Ms) {
  ManualTicks ticks;
  BlockClock clock(kPilotInterval);
  ticks.add(&clock);
  // An hour of ticks: block k at the first tick t with t * 10000 > k * interval.
  // Taken in slices, so the pending signals never reach the semaphore cap.
  constexpr std::int64_t kTicks = 3'600'000;
  std::uint64_t taken = 0;
  for (int slice = 0; slice < 36; ++slice) {
    ticks.advance(int(kTicks / 36));
    for (; taken < clock.signalled(); ++taken) ASSERT_TRUE(clock.waitBlock());
  }
  EXPECT_EQ(std::int64_t(clock.signalled()), (kTicks * 10000 - 1) / kPilotInterval);
  EXPECT_EQ(clock.signalled(), 77519u);  // 3600 s / 46.4399 ms = 77519.5
  ticks.remove(&clock);
}

TEST(BlockClockSchedule, EachClockCountsFromItsOwnRegistration) {
  ManualTicks ticks;
  BlockClock early(kPilotInterval), late(kPilotInterval);
  ticks.add(&early);
  ticks.advance(30);
  ticks.add(&late);
  ticks.advance(17);
  EXPECT_EQ(early.signalled(), 1u);  // tick 47 of its own
  EXPECT_EQ(late.signalled(), 0u);   // only 17 ticks old
  ticks.advance(30);
  EXPECT_EQ(late.signalled(), 1u);
  ticks.remove(&late);
  ticks.advance(1000);
  EXPECT_EQ(late.signalled(), 1u) << "a removed clock still ticked";
  ticks.remove(&early);
}

TEST(BlockClockWait, PendingSignalsAreTakenOneByOneAndStopEndsTheWait) {
  ManualTicks ticks;
  BlockClock clock(kPilotInterval);
  ticks.add(&clock);
  ticks.advance(326);  // seven blocks due, nobody took them yet
  ticks.remove(&clock);
  ASSERT_EQ(clock.signalled(), 7u);
  std::atomic<int> taken{0};
  std::thread producer([&] {
    while (clock.waitBlock()) taken.fetch_add(1, std::memory_order_relaxed);
  });
  // The producer works the backlog off, then waits; stop releases it. No
  // eighth block may be taken meanwhile: a fixed wait after the seventh.
  EXPECT_TRUE(zant::test::waitUntil([&] { return taken.load() == 7; }, std::chrono::seconds(5)));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  clock.stop();
  producer.join();
  EXPECT_EQ(taken.load(), 7);
}

TEST(BlockClockWait, SignalsBeyondTheSemaphoreMaximumAreDropped) {
  ManualTicks ticks;
  BlockClock clock(1);  // interval of 100 ns: 9999 blocks due per tick
  ticks.add(&clock);
  ticks.advance(5);
  ticks.remove(&clock);
  EXPECT_EQ(clock.signalled(), std::uint64_t(BlockClock::kMaxPending - 1));
  std::atomic<int> taken{0};
  std::thread producer([&] {
    while (clock.waitBlock()) taken.fetch_add(1, std::memory_order_relaxed);
  });
  EXPECT_TRUE(
      zant::test::waitUntil([&] { return taken.load() == BlockClock::kMaxPending - 1; }, std::chrono::seconds(5)));
  clock.stop();
  producer.join();
  EXPECT_EQ(taken.load(), BlockClock::kMaxPending - 1);
}

TEST(MillisecondTimerLife, RunsFromTheFirstClockToTheLast) {
  MillisecondTimer& timer = MillisecondTimer::instance();
  ASSERT_FALSE(timer.running());
  BlockClock a(kPilotInterval), b(kPilotInterval);
  timer.add(&a);
  EXPECT_TRUE(timer.running());
  timer.add(&b);
  timer.remove(&a);
  EXPECT_TRUE(timer.running());
  // About 1 ms per tick: the second clock gets its first block after ~47 ms.
  ASSERT_TRUE(zant::test::waitUntil([&] { return b.signalled() >= 2; }, std::chrono::seconds(3)));
  timer.remove(&b);
  EXPECT_FALSE(timer.running());
  const auto after = b.signalled();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // no signal may follow: a fixed wait
  EXPECT_EQ(b.signalled(), after);
  // A later first clock starts it again.
  timer.add(&a);
  EXPECT_TRUE(timer.running());
  timer.remove(&a);
  EXPECT_FALSE(timer.running());
}

// The timer sleeps through ticks that signal nothing; a clock added during
// such a sleep must neither get the ticks of the past nor wait for the sleep
// to end: its first block comes 47 ticks after it was added. A clock that
// waited for the sleep would come up to 46 ms late (41 ms for one added 5 ms
// into it); a wake-up of a loaded machine is late now and then, so the best
// of three tries is held to the upper bound.
TEST(MillisecondTimerLife, ClockAddedMidSleepGetsItsFirstBlockOnTime) {
  MillisecondTimer& timer = MillisecondTimer::instance();
  BlockClock a(kPilotInterval);
  timer.add(&a);
  for (int delayMs : {5, 20, 40}) {
    double best = 1e9;
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));  // into the timer's sleep
      BlockClock b(kPilotInterval);
      const auto added = std::chrono::steady_clock::now();
      timer.add(&b);
      ASSERT_TRUE(zant::test::waitUntil([&] { return b.signalled() >= 1; }, std::chrono::seconds(3)));
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - added).count();
      timer.remove(&b);
      EXPECT_GE(ms, 46.0) << "added " << delayMs << " ms into the sleep";
      best = std::min(best, ms);
    }
    EXPECT_LE(best, 47.0 + 12.0) << "added " << delayMs << " ms into the sleep";
  }
  timer.remove(&a);
}

TEST(MillisecondTimerLife, KeepsTheMillisecondRateOverASecond) {
  MillisecondTimer& timer = MillisecondTimer::instance();
  BlockClock clock(kPilotInterval);
  const auto t0 = std::chrono::steady_clock::now();
  timer.add(&clock);
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // the span the rate is measured over
  timer.remove(&clock);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  // Absolute deadlines: never more blocks than the elapsed time allows, and
  // not fewer than a wake-up lag of 100 ms would cost.
  EXPECT_LE(double(clock.signalled()), ms / 46.4399 + 1);
  EXPECT_GE(double(clock.signalled()), (1000.0 - 100.0) / 46.4399 - 1);
}

}  // namespace
}  // namespace zant::pilot
