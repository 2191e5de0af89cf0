// The lock-free ring between the capture thread and the sound thread.
#include "audio/SpscRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace zant::sound {
namespace {

TEST(SpscRing, HoldsExactlyItsCapacityInOrderAcrossTheWrap) {
  SpscRing<int> ring(3);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(ring.empty());
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(ring.push(round * 10 + i));
    EXPECT_FALSE(ring.push(99)) << "a full ring must refuse";
    EXPECT_EQ(ring.front(), round * 10);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ring.pop(), round * 10 + i);
  }
  EXPECT_TRUE(ring.empty());
  ring.push(1);
  ring.push(2);
  ring.clear();
  EXPECT_TRUE(ring.empty());
  EXPECT_TRUE(ring.push(3));
  EXPECT_EQ(ring.pop(), 3);
}

// One thread pushes a counting sequence while another pops: every value
// arrives once, in order, whatever the interleaving.
TEST(SpscRing, ProducerAndConsumerThreadsPassEveryItemInOrder) {
  constexpr std::uint64_t kItems = 200000;
  SpscRing<std::uint64_t> ring(40);
  std::atomic<bool> stop{false};
  std::thread producer([&] {
    for (std::uint64_t v = 0; v < kItems && !stop.load(std::memory_order_relaxed);)
      if (ring.push(v)) ++v;
  });
  std::uint64_t expected = 0;
  bool inOrder = true;
  while (expected < kItems && inOrder) {
    if (ring.empty()) continue;
    inOrder = ring.pop() == expected;
    ++expected;
  }
  stop.store(true, std::memory_order_relaxed);
  producer.join();
  EXPECT_TRUE(inOrder) << "item " << expected - 1 << " came out of order";
  EXPECT_TRUE(ring.empty());
}

}  // namespace
}  // namespace zant::sound
