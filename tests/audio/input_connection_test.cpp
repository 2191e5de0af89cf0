// The input connection against the private sound server: what is played into
// the null sink comes back through its monitor, block by block, in order.
#include "audio/InputConnection.h"
#include "audio/OutputConnection.h"
#include "audio/Result.h"
#include "support/MonitorTap.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace zant::sound {
namespace {

using namespace std::chrono_literals;
constexpr std::size_t kBlock = 1024;

using Clock = std::chrono::steady_clock;

struct Returned {
  std::mutex m;
  std::vector<std::pair<std::uint64_t, bool>> items;
  std::vector<Clock::time_point> times;  // when each came back
  void add(std::uint64_t t, bool filled) {
    std::lock_guard l(m);
    items.emplace_back(t, filled);
    times.push_back(Clock::now());
  }
  std::vector<std::pair<std::uint64_t, bool>> get() {
    std::lock_guard l(m);
    return items;
  }
  [[nodiscard]] bool waitFor(std::size_t n) {
    return test::waitUntil([&] { return get().size() >= n; }, 5s);
  }
};

class InputConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test::serverAvailable()); }
  Returned returned;
  InputConnection in{"test-in", [this](std::uint64_t t, bool f) { returned.add(t, f); }};
  StreamFormat format;
};

TEST_F(InputConnectionTest, QueuedBlocksFillInOrderWithThePlayedSound) {
  std::vector<std::vector<std::int16_t>> blocks(12, std::vector<std::int16_t>(kBlock, -1));
  ASSERT_EQ(in.open(format, kBlock), kOk);
  for (std::size_t b = 0; b < blocks.size(); ++b) ASSERT_EQ(in.addBuffer(blocks[b].data(), b), kOk);
  ASSERT_EQ(in.start(), kOk);
  // A ramp that never repeats within the test, played after a short pause.
  OutputConnection out("ramp", nullptr);
  ASSERT_EQ(out.open(format), kOk);
  std::vector<std::int16_t> ramp(6000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = std::int16_t(1 + i);
  // The recording runs once its first block came back full.
  ASSERT_TRUE(returned.waitFor(1));
  ASSERT_EQ(out.write(ramp.data(), ramp.size() * 2, 0), kOk);
  ASSERT_EQ(out.padEnd(), kOk);
  EXPECT_TRUE(returned.waitFor(blocks.size())) << "every queued block fills within about 560 ms";
  const auto got = returned.get();
  ASSERT_EQ(got.size(), blocks.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].first, i);
    EXPECT_TRUE(got[i].second);
  }
  // The blocks joined end to end hold the ramp exactly, without holes.
  std::vector<std::int16_t> joined;
  for (const auto& b : blocks) joined.insert(joined.end(), b.begin(), b.end());
  const long start = test::firstNonZero(joined);
  ASSERT_GE(start, 0) << "the ramp was not recorded";
  ASSERT_LE(std::size_t(start) + ramp.size(), joined.size()) << "the ramp started too late to be checked whole";
  for (std::size_t i = 0; i < ramp.size(); ++i) ASSERT_EQ(joined[start + i], ramp[i]) << i;
}

TEST_F(InputConnectionTest, ResetHandsQueuedBlocksBackUnfilled) {
  std::vector<std::vector<std::int16_t>> blocks(5, std::vector<std::int16_t>(kBlock));
  ASSERT_EQ(in.open(format, kBlock), kOk);
  for (std::size_t b = 0; b < blocks.size(); ++b) ASSERT_EQ(in.addBuffer(blocks[b].data(), 10 + b), kOk);
  ASSERT_EQ(in.reset(), kOk);
  const auto got = returned.get();
  ASSERT_EQ(got.size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(got[i].first, 10 + i);
    EXPECT_FALSE(got[i].second);
  }
  in.close();
  EXPECT_EQ(in.addBuffer(blocks[0].data(), 0), kNotOpen);
}

TEST_F(InputConnectionTest, RecordingIsPacedBySoundCard) {
  constexpr int kBlocks = 40;
  std::vector<std::vector<std::int16_t>> blocks(kBlocks, std::vector<std::int16_t>(kBlock));
  ASSERT_EQ(in.open(format, kBlock), kOk);
  for (int b = 0; b < kBlocks; ++b) ASSERT_EQ(in.addBuffer(blocks[b].data(), b), kOk);
  const auto started = Clock::now();
  ASSERT_EQ(in.start(), kOk);
  // About 21.5 blocks a second: never more than the sound that exists,
  // less a block and a half the server may hold at the start. The 15th
  // block (697 ms of sound) comes no sooner than 13.5 blocks of sound
  // (627 ms) and within a second.
  constexpr std::size_t kCounted = 15;
  const bool arrived = returned.waitFor(kCounted);
  // Closed before the blocks go: the stream may still be filling them.
  in.close();
  ASSERT_TRUE(arrived);
  std::lock_guard l(returned.m);
  const double ms = std::chrono::duration<double, std::milli>(returned.times[kCounted - 1] - started).count();
  EXPECT_GE(ms, (kCounted - 1.5) * kBlock * 1000.0 / 22050);
  EXPECT_LE(ms, 1000.0);
}

}  // namespace
}  // namespace zant::sound
