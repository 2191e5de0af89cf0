// The whole pilot chain on the process-wide millisecond timer against the
// private sound server, as the console runs it: a press of "ПРД" in mode 0,
// its release, and shut-down while the pilot plays.
#include "pilot/ALAudioOut.h"
#include "pilot/ALChannelMerger.h"
#include "pilot/ALSignalGen.h"
#include "pilot/MillisecondTimer.h"
#include "pilot_test_support.h"
#include "support/MonitorTap.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <memory>

namespace zant {
namespace {

using namespace std::chrono_literals;
constexpr std::size_t kBlock = 1024;
constexpr double kRate = 22050.0;
// Silence checked after the tone: longer than all the pilot's connection
// can hold (a server buffer of 350 ms).
constexpr std::size_t kSilenceAfter = std::size_t(kRate) / 2;

// The window's chain, created and destroyed in the window's order.
struct Chain {
  Chain() {
    gen->setOutput(merger.get());
    merger->setOutput(&relay);
  }
  ~Chain() { shutDown(); }
  void shutDown() {
    gen.reset();
    merger.reset();
    out.reset();
  }
  std::unique_ptr<TALAudioOut> out = std::make_unique<TALAudioOut>();
  pilot::test::CountingRelay relay{out.get()};
  std::unique_ptr<TALChannelMerger> merger = std::make_unique<TALChannelMerger>();
  std::unique_ptr<TALSignalGen> gen = std::make_unique<TALSignalGen>();
};

class PilotChain : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(zant::test::serverAvailable()) << "private sound server not reachable";
    ASSERT_TRUE(tap.ok());
    ASSERT_TRUE(tap.waitFor(2048, 3s));
  }
  zant::test::MonitorTap tap;
};

TEST_F(PilotChain, PressPlaysTheExactPilotFromAbout326MsAndReleaseLetsTheTailPlayOut) {
  Chain chain;
  const std::size_t atPress = tap.size();
  chain.gen->setEnabled(true);
  chain.out->setEnabled(true);
  // Held until the tone has been heard for half a second: past its first
  // server buffer, the blocks flow at the timer's pace.
  ASSERT_TRUE(tap.waitForSound(std::size_t(kRate) / 2, 5s, atPress));
  const std::size_t atRelease = tap.size();
  chain.gen->setEnabled(false);
  chain.out->setEnabled(false);
  const std::size_t blocks = chain.relay.count();
  ASSERT_GE(blocks, 7u);
  ASSERT_TRUE(tap.waitForSound(blocks * kBlock + kSilenceAfter, 5s, atPress));
  const auto rec = tap.samples();
  const long start = zant::test::firstNonZero(rec, atPress);
  ASSERT_GE(start, 0) << "nothing heard";
  // Not before the seventh block, due 326 ms after the press.
  EXPECT_GE(double(start - long(atPress)), 0.3 * kRate);
  // Every block made was heard, in order, as one unbroken cosine, and
  // the tone went on after the release for the queued blocks.
  pilot::test::expectPilotAt(rec, start, blocks * kBlock);
  const std::size_t end = std::size_t(start) + pilot::test::toneRun(rec, std::size_t(start));
  EXPECT_EQ(end - std::size_t(start), blocks * kBlock);
  EXPECT_GE(double(end) - double(atRelease), 0.15 * kRate) << "the queued tail was not heard";
  EXPECT_EQ(zant::test::firstNonZero(rec, end), -1);
  EXPECT_EQ(chain.out->state(), TALAudioOut::State::Draining);
}

TEST_F(PilotChain, ShutDownWhilePlayingCutsTheTailAndEndsEveryThread) {
  auto chain = std::make_unique<Chain>();
  chain->gen->setEnabled(true);
  chain->out->setEnabled(true);
  ASSERT_TRUE(zant::test::waitUntil([&] { return chain->out->state() == TALAudioOut::State::Playing; }, 3s));
  ASSERT_TRUE(tap.waitForSound(1, 5s));
  EXPECT_TRUE(pilot::MillisecondTimer::instance().running());
  chain->shutDown();
  const std::size_t blocks = chain->relay.count();
  EXPECT_FALSE(pilot::MillisecondTimer::instance().running());
  chain.reset();
  // Nothing more may be heard: a fixed stretch of recording after the cut.
  ASSERT_TRUE(tap.waitFor(tap.size() + kSilenceAfter, 5s));
  const auto rec = tap.samples();
  const long start = zant::test::firstNonZero(rec);
  ASSERT_GE(start, 0);
  // About seven blocks were still queued at the cut; at least two of them
  // were never heard.
  EXPECT_LE(pilot::test::toneRun(rec, std::size_t(start)), (blocks - 2) * kBlock);
}

}  // namespace
}  // namespace zant
