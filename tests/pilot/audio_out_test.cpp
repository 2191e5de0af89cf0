// The pilot chain against the private sound server, paced by hand-driven
// ticks so the blocks written are known exactly: the prefill, the short
// transmission, the tail after release and its cut at a new press, the
// output switched off alone, mixing with another connection, a failed open,
// and switching on before the generator ever ran.
#include "audio/DeviceError.h"
#include "audio/OutputConnection.h"
#include "audio/PulseContext.h"
#include "pilot/ALAudioOut.h"
#include "pilot/ALChannelMerger.h"
#include "pilot/ALSignalGen.h"
#include "pilot/TickSource.h"
#include "pilot_test_support.h"
#include "support/MonitorTap.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace zant {
namespace {

using namespace std::chrono_literals;
using pilot::test::expectPilotAt;
using pilot::test::toneRun;
using State = TALAudioOut::State;

constexpr std::size_t kBlock = 1024;
constexpr std::size_t kRate = 22050;
// Silence checked after a tone: longer than all the pilot's connection can
// hold (a server buffer of 350 ms), so a block left behind or played twice
// would be heard within it.
constexpr std::size_t kSilenceAfter = kRate / 2;

class PilotOut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zant::test::serverAvailable()) << "private sound server not reachable";
    gen.setOutput(&merger);
    merger.setOutput(&relay);
    // The tap records from here on; let it settle before sound is made.
    ASSERT_TRUE(tap.ok());
    ASSERT_TRUE(tap.waitFor(2048, 3s));
  }

  // "ПРД" and "ПРМ" in mode 0: generator first, output second.
  void press() {
    gen.setEnabled(true);
    out.setEnabled(true);
  }
  void release() {
    gen.setEnabled(false);
    out.setEnabled(false);
  }
  // Ticks until `more` further blocks of this transmission have been
  // handed to the output (block k is due at tick floor(k * 46.4399) + 1).
  void produce(int more) {
    const std::size_t target = relay.count() + std::size_t(more);
    blocksDue_ += more;
    const int tick = int(std::floor(blocksDue_ * 46.4399)) + 1;
    ticks.advance(tick - ticked_);
    ticked_ = tick;
    ASSERT_TRUE(relay.waitCount(target));
  }
  // Starts a new transmission's tick count (the generator's clock is new).
  void newTransmission() { blocksDue_ = ticked_ = 0; }

  zant::test::MonitorTap tap;
  pilot::ManualTicks ticks;
  TALAudioOut out;
  pilot::test::CountingRelay relay{&out};
  TALChannelMerger merger;
  TALSignalGen gen{&ticks};

 private:
  int blocksDue_ = 0;
  int ticked_ = 0;
};

TEST_F(PilotOut, OutputOnBeforeTheGeneratorEverRanOpensNothingAndIsSilent) {
  EXPECT_NO_THROW(out.setEnabled(true));
  EXPECT_TRUE(out.Enabled());
  EXPECT_EQ(out.state(), State::NoConnection);
  // Nothing may be heard: a fixed stretch of recording.
  ASSERT_TRUE(tap.waitFor(tap.size() + kRate * 3 / 10, 5s));
  out.setEnabled(false);
  EXPECT_EQ(zant::test::firstNonZero(tap.samples()), -1);
}

TEST_F(PilotOut, AfterTheGeneratorRanOutputOnAloneHoldsANewConnectionSilently) {
  press();
  release();
  // The end of stream reached an output that was on: the format is kept.
  out.setEnabled(true);
  EXPECT_EQ(out.state(), State::Prefilling);
  // Nothing may be heard: a fixed stretch of recording.
  ASSERT_TRUE(tap.waitFor(tap.size() + kRate * 3 / 10, 5s));
  out.setEnabled(false);
  EXPECT_EQ(zant::test::firstNonZero(tap.samples()), -1);
}

TEST_F(PilotOut, SixBlocksAreHeldAndTheSeventhStartsTheExactCosine) {
  press();
  produce(6);
  EXPECT_EQ(out.state(), State::Prefilling);
  // Nothing may be heard before the seventh block: a fixed stretch of recording.
  ASSERT_TRUE(tap.waitFor(tap.size() + kRate * 4 / 10, 5s));
  EXPECT_EQ(zant::test::firstNonZero(tap.samples()), -1) << "played before the prefill was complete";
  produce(1);
  EXPECT_EQ(out.state(), State::Playing);
  ASSERT_TRUE(tap.waitForSound(7 * kBlock + kSilenceAfter, 5s));
  const auto rec = tap.samples();
  const long start = zant::test::firstNonZero(rec);
  expectPilotAt(rec, start, 7 * kBlock);
  // Nothing more was written: the tone ends after exactly seven blocks.
  EXPECT_EQ(toneRun(rec, std::size_t(start)), 7 * kBlock);
  // Every block came back to the pool once played.
  EXPECT_TRUE(zant::test::waitUntil([&] { return out.outstandingBlocks() == 0; }, 2s));
}

TEST_F(PilotOut, ATransmissionOfThreeBlocksStartsAtReleaseAndIsHeardInFull) {
  press();
  produce(3);
  EXPECT_EQ(out.state(), State::Prefilling);
  release();
  EXPECT_EQ(out.state(), State::Draining);
  ASSERT_TRUE(tap.waitForSound(3 * kBlock + kSilenceAfter, 5s));
  const auto rec = tap.samples();
  const long start = zant::test::firstNonZero(rec);
  expectPilotAt(rec, start, 3 * kBlock);
  EXPECT_EQ(toneRun(rec, std::size_t(start)), 3 * kBlock);  // about 139 ms
}

TEST_F(PilotOut, ReleaseLetsTheQueuedBlocksPlayOutThenSilence) {
  press();
  produce(10);
  EXPECT_EQ(out.state(), State::Playing);
  release();
  EXPECT_EQ(out.state(), State::Draining);
  ASSERT_TRUE(tap.waitForSound(10 * kBlock + kSilenceAfter, 5s));
  const auto rec = tap.samples();
  const long start = zant::test::firstNonZero(rec);
  expectPilotAt(rec, start, 10 * kBlock);
  EXPECT_EQ(toneRun(rec, std::size_t(start)), 10 * kBlock);
  EXPECT_EQ(zant::test::firstNonZero(rec, std::size_t(start) + 10 * kBlock), -1);
}

TEST_F(PilotOut, PressingAgainDuringTheTailCutsItAndStartsAtPhaseZeroAfterAFreshPrefill) {
  press();
  produce(12);  // 557 ms queued
  ASSERT_TRUE(zant::test::waitUntil([&] { return zant::test::firstNonZero(tap.samples()) >= 0; }, 3s));
  release();
  newTransmission();
  press();  // cuts the tail
  EXPECT_EQ(out.state(), State::Prefilling);
  produce(6);
  std::this_thread::sleep_for(400ms);  // the new prefill waits this long for its seventh block
  produce(1);
  // The new tone read back whole, after the cut tail.
  ASSERT_TRUE(zant::test::waitUntil(
      [&] {
        const auto rec = tap.samples();
        const long first = zant::test::firstNonZero(rec);
        if (first < 0) return false;
        const long second = zant::test::firstNonZero(rec, std::size_t(first) + toneRun(rec, std::size_t(first)));
        return second >= 0 && rec.size() >= std::size_t(second) + 7 * kBlock;
      },
      5s));
  const auto rec = tap.samples();
  const long first = zant::test::firstNonZero(rec);
  ASSERT_GE(first, 0);
  const std::size_t firstRun = toneRun(rec, std::size_t(first));
  EXPECT_LT(firstRun, 12 * kBlock) << "the tail was not cut";
  const long second = zant::test::firstNonZero(rec, std::size_t(first) + firstRun);
  // The new tone waited for its own prefill (400 ms here), then starts at +20000.
  EXPECT_GT(second - long(first + firstRun), long(22050 * 0.3));
  expectPilotAt(rec, second, 7 * kBlock);
}

TEST_F(PilotOut, OutputOffAloneDropsLaterBlocksButPlaysWhatItHolds) {
  press();
  produce(8);
  out.setEnabled(false);
  produce(4);
  EXPECT_EQ(out.state(), State::Playing);
  gen.setEnabled(false);
  ASSERT_TRUE(tap.waitForSound(8 * kBlock + kSilenceAfter, 5s));
  const auto rec = tap.samples();
  const long start = zant::test::firstNonZero(rec);
  expectPilotAt(rec, start, 8 * kBlock);
  EXPECT_EQ(toneRun(rec, std::size_t(start)), 8 * kBlock);
}

TEST_F(PilotOut, ToneBlocksOfAnotherConnectionAreHeardMixedWithThePilot) {
  press();
  produce(20);  // 929 ms of pilot
  ASSERT_TRUE(zant::test::waitUntil([&] { return zant::test::firstNonZero(tap.samples()) >= 0; }, 3s));
  sound::OutputConnection other("other", nullptr);
  ASSERT_EQ(other.open(StreamFormat{}), 0);
  const std::vector<std::int16_t> level(4 * 1103, 1000);
  ASSERT_EQ(other.write(level.data(), level.size() * 2, 0), 0);
  ASSERT_EQ(other.restart(), 0);
  release();
  ASSERT_TRUE(tap.waitForSound(20 * kBlock, 5s));
  const auto rec = tap.samples();
  const long start = zant::test::firstNonZero(rec);
  ASSERT_GE(start, 0);
  const auto want = pilot::test::directCosine(20 * kBlock);
  // Every one of the other connection's samples lies on the pilot: a lost
  // or a cut block is missing from the count. (Not necessarily in one run:
  // a server whose graph cycle holds back a stream's last partial cycle
  // plays that rest one cycle later.)
  std::size_t mixed = 0;
  for (std::size_t i = 0; i < want.size() && std::size_t(start) + i < rec.size(); ++i) {
    const int extra = int(rec[std::size_t(start) + i]) - int(want[i]);
    mixed += std::abs(extra - 1000) <= 1;
  }
  EXPECT_EQ(mixed, level.size()) << "the other connection's blocks were not all heard on top of the pilot";
}

class NoServer {
 public:
  NoServer() {
    if (const char* s = std::getenv("PULSE_SERVER")) saved_ = s;
    sound::PulseContext::instance().disconnect();
    setenv("PULSE_SERVER", "unix:/nonexistent/zant-no-server", 1);
  }
  ~NoServer() {
    if (saved_.empty())
      unsetenv("PULSE_SERVER");
    else
      setenv("PULSE_SERVER", saved_.c_str(), 1);
  }

 private:
  std::string saved_;
};

TEST_F(PilotOut, FailedOpenIsReportedBlocksDoNotPileUpAndTheNextPressOpensAgain) {
  {
    NoServer gone;
    gen.setEnabled(true);
    try {
      out.setEnabled(true);
      FAIL() << "no error for a failed open";
    } catch (const DeviceError& e) {
      EXPECT_STREQ(e.what(), "Can't open audio device. - 6 - 6");
    }
    EXPECT_EQ(out.state(), State::NoConnection);
    produce(30);
    EXPECT_EQ(out.outstandingBlocks(), 0u);
    // Nothing to start at the end of the stream; the failure was reported.
    EXPECT_NO_THROW(release());
  }
  newTransmission();
  press();
  EXPECT_EQ(out.state(), State::Prefilling);
  produce(7);
  EXPECT_EQ(out.state(), State::Playing);
  release();
  ASSERT_TRUE(tap.waitForSound(7 * kBlock, 5s));
  const auto rec = tap.samples();
  expectPilotAt(rec, zant::test::firstNonZero(rec), 7 * kBlock);
}

TEST_F(PilotOut, BlocksOutAtTheDeviceAreBoundedByThePool) {
  press();
  produce(int(TALAudioOut::kPoolBlocks) + 40);  // far more than can be out at once
  EXPECT_LE(out.outstandingBlocks(), TALAudioOut::kPoolBlocks);
  release();
  out.setEnabled(true);  // closes the connection: every block is back
  EXPECT_EQ(out.outstandingBlocks(), 0u);
  out.setEnabled(false);
}

// Presses and releases in quick succession while blocks flow as fast as a
// ticking thread makes them: each press closes and opens a connection under
// the producer's feet. Nothing may hang, and every block comes back.
TEST_F(PilotOut, FastPressAndReleaseCyclesWithBlocksFlowingNeitherHangNorLoseBlocks) {
  std::atomic<bool> done{false};
  std::thread ticker([&] {
    while (!done.load(std::memory_order_acquire)) {
      ticks.advance(47);
      std::this_thread::sleep_for(200us);
    }
  });
  std::mt19937 random(777);
  for (int i = 0; i < 40; ++i) {
    press();
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
    release();
  }
  done.store(true, std::memory_order_release);
  ticker.join();
  EXPECT_GT(relay.count(), 40u);
  out.setEnabled(true);  // closes the last connection
  EXPECT_EQ(out.outstandingBlocks(), 0u);
  EXPECT_EQ(out.state(), State::Prefilling);
  out.setEnabled(false);
}

}  // namespace
}  // namespace zant
