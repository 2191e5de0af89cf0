// The generator on hand-driven ticks: the stream it sends (format, blocks
// on the clock's schedule, end), every switch-on starting at phase 0, the
// catch-up of a late producer, and switching off against a block in
// production, also in a stress of fast on/off cycles.
#include "pilot/ALChannelMerger.h"
#include "pilot/ALSignalGen.h"
#include "pilot/MillisecondTimer.h"
#include "pilot/TickSource.h"
#include "pilot_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zant {
namespace {

using pilot::test::directCosine;
using pilot::test::RecordingReceiver;
using namespace std::chrono_literals;

class SignalGen : public ::testing::Test {
 protected:
  void SetUp() override { gen.setOutput(&rec); }
  void TearDown() override { gen.setEnabled(false); }
  pilot::ManualTicks ticks;
  RecordingReceiver rec;
  TALSignalGen gen{&ticks};
};

TEST_F(SignalGen, SwitchOnAnnouncesThePilotFormatThenBlocksFollowTheClock) {
  gen.setEnabled(true);
  EXPECT_TRUE(gen.Enabled());
  ASSERT_EQ(rec.formats().size(), 1u);
  const StreamFormat f = rec.formats()[0];
  EXPECT_EQ(f.sampleRate, 22050);
  EXPECT_EQ(f.channels, 1);
  EXPECT_EQ(f.bitsPerSample, 16);
  ticks.advance(46);
  std::this_thread::sleep_for(30ms);  // no block may come: a fixed wait
  EXPECT_EQ(rec.blockCount(), 0u) << "a block before the 47th tick";
  ticks.advance(1);
  ASSERT_TRUE(rec.waitBlocks(1));
  ticks.advance(326 - 47);
  ASSERT_TRUE(rec.waitBlocks(7));
  EXPECT_EQ(rec.samples(), directCosine(7 * 1024));
  EXPECT_EQ(rec.blocks()[0].size(), 1024u);
}

TEST_F(SignalGen, SwitchOffEndsTheStreamAndNoBlockComesAfter) {
  gen.setEnabled(true);
  ticks.advance(140);
  ASSERT_TRUE(rec.waitBlocks(3));
  gen.setEnabled(false);
  EXPECT_FALSE(gen.Enabled());
  EXPECT_EQ(rec.events(), "SDDDE");
  ticks.advance(1000);
  std::this_thread::sleep_for(30ms);  // no block may come: a fixed wait
  EXPECT_EQ(rec.events(), "SDDDE");
}

TEST_F(SignalGen, SettingTheSameValueAgainDoesNothing) {
  gen.setEnabled(false);
  gen.setEnabled(true);
  gen.setEnabled(true);
  gen.setEnabled(false);
  gen.setEnabled(false);
  EXPECT_EQ(rec.events(), "SE");
}

TEST_F(SignalGen, EverySwitchOnStartsAgainAtPhaseZero) {
  for (int round = 0; round < 3; ++round) {
    const std::size_t before = rec.blockCount();
    gen.setEnabled(true);
    ticks.advance(93 + round * 47);  // two, three, four blocks
    ASSERT_TRUE(rec.waitBlocks(before + 2 + round));
    gen.setEnabled(false);
    const auto blocks = rec.blocks();
    EXPECT_EQ(blocks[before][0], 20000) << "round " << round;
    EXPECT_EQ(blocks[before + 1][0], -212) << "round " << round;
  }
}

TEST_F(SignalGen, LateProducerCatchesUpWithTheBlocksDueMeanwhile) {
  std::atomic<bool> held{false}, gate{false};
  rec.beforeData = [&] {
    held.store(true, std::memory_order_release);
    while (!gate.load(std::memory_order_acquire)) std::this_thread::sleep_for(1ms);
  };
  gen.setEnabled(true);
  ticks.advance(233);  // five blocks due while the first is held
  ASSERT_TRUE(zant::test::waitUntil([&] { return held.load(std::memory_order_acquire); }, 5s));
  EXPECT_EQ(rec.blockCount(), 0u);
  gate.store(true, std::memory_order_release);
  ASSERT_TRUE(rec.waitBlocks(5));
  EXPECT_EQ(rec.samples(), directCosine(5 * 1024));
}

TEST_F(SignalGen, AFailingReceiverLosesOnlyThatBlock) {
  std::atomic<int> calls{0};
  rec.beforeData = [&] {
    if (calls.fetch_add(1, std::memory_order_relaxed) == 1) throw std::runtime_error("device gone");
  };
  gen.setEnabled(true);
  ticks.advance(140);
  ASSERT_TRUE(rec.waitBlocks(2));
  const auto want = directCosine(3 * 1024);
  const auto got = rec.samples();
  // Block 2 was computed and lost; block 3 continues the cosine after it.
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + 1024, want.begin()));
  EXPECT_TRUE(std::equal(got.begin() + 1024, got.end(), want.begin() + 2048));
}

TEST_F(SignalGen, SwitchOffWaitsForTheBlockInProductionAndNothingFollows) {
  std::atomic<bool> inBlock{false};
  rec.beforeData = [&] {
    inBlock.store(true, std::memory_order_release);
    std::this_thread::sleep_for(40ms);  // a slow block
  };
  gen.setEnabled(true);
  ticks.advance(47 * 5);
  ASSERT_TRUE(zant::test::waitUntil([&] { return inBlock.load(std::memory_order_acquire); }, 5s));
  gen.setEnabled(false);
  // The block in hand was finished before the switch returned, then the
  // end; pending blocks were dropped, also a while later (a fixed wait).
  std::this_thread::sleep_for(100ms);
  const std::string events = rec.events();
  EXPECT_EQ(events.back(), 'E');
  EXPECT_EQ(events.substr(0, 2), "SD");
  EXPECT_EQ(events.find('D', events.find('E')), std::string::npos);
  EXPECT_LT(rec.blockCount(), 5u);
}

TEST(SignalGenChain, MergerPassesTheBlocksUnchangedInAMonoFormatOfTheInputRate) {
  pilot::ManualTicks ticks;
  RecordingReceiver rec;
  TALChannelMerger merger;
  TALSignalGen gen(&ticks);
  gen.setOutput(&merger);
  merger.setOutput(&rec);
  gen.setEnabled(true);
  ticks.advance(93);
  ASSERT_TRUE(rec.waitBlocks(2));
  gen.setEnabled(false);
  ASSERT_EQ(rec.formats().size(), 1u);
  EXPECT_EQ(rec.formats()[0].sampleRate, 22050);
  EXPECT_EQ(rec.formats()[0].channels, 1);
  EXPECT_EQ(rec.events(), "SDDE");
  EXPECT_EQ(rec.samples(), directCosine(2 * 1024));
}

// Counts blocks and flags any that arrives while the generator is off.
class OffWatch : public SampleReceiver {
 public:
  void streamStart(const StreamFormat&) override {}
  void streamData(std::span<const std::int16_t>) override {
    blocks.fetch_add(1, std::memory_order_relaxed);
    if (off.load(std::memory_order_acquire)) late.fetch_add(1, std::memory_order_relaxed);
  }
  void streamEnd() override { ends.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<bool> off{true};
  std::atomic<int> blocks{0}, late{0}, ends{0};
};

struct StressCase {
  const char* name;
  bool realTimer;
  int cycles;
};

class SignalGenStress : public ::testing::TestWithParam<StressCase> {};

// Switches on and off in quick succession while blocks are being produced
// (as fast as a ticking thread allows, or on the real timer).
TEST_P(SignalGenStress, ManyFastCyclesNeitherDeadlockNorLeakABlock) {
  const StressCase c = GetParam();
  pilot::ManualTicks manual;
  pilot::TickSource* source =
      c.realTimer ? static_cast<pilot::TickSource*>(&pilot::MillisecondTimer::instance()) : &manual;
  OffWatch watch;
  TALSignalGen gen(source);
  gen.setOutput(&watch);
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done.load(std::memory_order_acquire)) manual.advance(50);
  });
  std::mt19937 random(12345);
  for (int i = 0; i < c.cycles; ++i) {
    watch.off.store(false, std::memory_order_release);
    gen.setEnabled(true);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (c.realTimer ? 60000 : 2000)));
    gen.setEnabled(false);
    watch.off.store(true, std::memory_order_release);
  }
  done.store(true, std::memory_order_release);
  ticker.join();
  EXPECT_EQ(watch.late.load(), 0);
  EXPECT_EQ(watch.ends.load(), c.cycles);
  EXPECT_GT(watch.blocks.load(), 0);
  EXPECT_FALSE(pilot::MillisecondTimer::instance().running());
}

// The processors each thread of this process with the given name may run
// on, as the system lists them ("1", "0-1").
std::vector<std::string> allowedProcessors(const std::string& threadName) {
  std::vector<std::string> found;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name != threadName) continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("Cpus_allowed_list:", 0) == 0) found.push_back(line.substr(line.find_first_not_of(" \t", 18)));
  }
  return found;
}

// The timer's signal wakes the producer on the timer's own processor, so a
// block costs no wake-up of a second processor.
TEST(SignalGenOnTheTimer, TimerAndProducerKeepToOneProcessor) {
  pilot::MillisecondTimer& timer = pilot::MillisecondTimer::instance();
  OffWatch watch;
  TALSignalGen gen(&timer);
  gen.setOutput(&watch);
  gen.setEnabled(true);
  ASSERT_TRUE(zant::test::waitUntil([&] { return watch.blocks.load() >= 2; }, 5s));
  const int cpu = timer.processor();
  ASSERT_GE(cpu, 0);
  const std::vector<std::string> expected{std::to_string(cpu)};
  EXPECT_EQ(allowedProcessors("zant-timer"), expected);
  EXPECT_EQ(allowedProcessors("zant-pilot"), expected);
  gen.setEnabled(false);
  EXPECT_EQ(timer.processor(), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalGenStress,
                         ::testing::Values(StressCase{"HandTicksFlatOut", false, 400},
                                           StressCase{"MillisecondTimer", true, 60}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zant
