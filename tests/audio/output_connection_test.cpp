// The output connection against the private sound server: what is written
// comes back bit-exact from the null sink's monitor, in order and gapless.
#include "audio/OutputConnection.h"
#include "audio/PulseContext.h"
#include "audio/Result.h"
#include "support/MonitorTap.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace zant::sound {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBlock = 1103;
constexpr std::size_t kRate = 22050;
constexpr std::size_t kPad = 2048;  // the silence padEnd puts behind the last block
// A notice follows its block's sound within one look at the server's clock
// (at most 50 ms apart): once the recording holds a tenth of a second past
// a block, its notice, or a wrong one, has come.
constexpr std::size_t kNoticeMargin = kRate / 10;

// Block b holds a distinct pattern that never repeats inside the test.
std::vector<std::int16_t> pattern(int b) {
  std::vector<std::int16_t> v(kBlock);
  for (std::size_t i = 0; i < kBlock; ++i) v[i] = std::int16_t(1000 + b * 7 + int(i % 997) * 13);
  return v;
}

struct Recorder {
  std::mutex m;
  std::vector<std::uint64_t> tags;
  void add(std::uint64_t t) {
    std::lock_guard l(m);
    tags.push_back(t);
  }
  std::vector<std::uint64_t> get() {
    std::lock_guard l(m);
    return tags;
  }
  [[nodiscard]] bool waitFor(std::size_t n) {
    return test::waitUntil([&] { return get().size() >= n; }, 5s);
  }
};

class OutputConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test::serverAvailable()) << "private sound server not reachable"; }
  Recorder done;
  OutputConnection out{"test", [this](std::uint64_t t) { done.add(t); }};
  StreamFormat format;
};

// Finds the written blocks in the recording and checks them sample by sample.
void expectPlayedInOrder(const std::vector<std::int16_t>& rec, int blocks) {
  const long start = test::firstNonZero(rec);
  ASSERT_GE(start, 0) << "nothing played";
  ASSERT_GE(rec.size(), std::size_t(start) + blocks * kBlock) << "recording too short";
  for (int b = 0; b < blocks; ++b) {
    const auto want = pattern(b);
    for (std::size_t i = 0; i < kBlock; ++i)
      ASSERT_EQ(rec[start + b * kBlock + i], want[i]) << "block " << b << " sample " << i;
  }
}

TEST_F(OutputConnectionTest, BlocksPlayBackToBackBitExactWithOneNoticeEachInOrder) {
  test::MonitorTap tap;
  ASSERT_TRUE(tap.ok());
  ASSERT_EQ(out.open(format), kOk);
  std::vector<std::vector<std::int16_t>> blocks;
  for (int b = 0; b < 6; ++b) blocks.push_back(pattern(b));
  for (int b = 0; b < 6; ++b) ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
  // Silence behind the end: no notice of its own, and the end sounds at
  // once also where the server plays only whole cycles.
  ASSERT_EQ(out.padEnd(), kOk);
  ASSERT_TRUE(tap.waitForSound(6 * kBlock + kPad + kNoticeMargin, 5s));
  ASSERT_TRUE(done.waitFor(6));
  expectPlayedInOrder(tap.samples(), 6);
  EXPECT_EQ(done.get(), (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(out.outstanding(), 0u);
}

// Two bursts with a pause between, long enough for the first to play out:
// the blocks of the second get their notices too.
TEST_F(OutputConnectionTest, BlocksWrittenAfterTheQueueRanDryGetTheirNoticesToo) {
  ASSERT_EQ(out.open(format), kOk);
  std::vector<std::vector<std::int16_t>> blocks;
  for (int b = 0; b < 4; ++b) blocks.push_back(pattern(b));
  for (int b = 0; b < 2; ++b) ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
  // Both notices mean both blocks were heard: the queue has run dry.
  ASSERT_TRUE(done.waitFor(2));
  ASSERT_EQ(done.get(), (std::vector<std::uint64_t>{0, 1}));
  for (int b = 2; b < 4; ++b) ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
  ASSERT_TRUE(done.waitFor(4));
  EXPECT_EQ(done.get(), (std::vector<std::uint64_t>{0, 1, 2, 3}));
  EXPECT_EQ(out.outstanding(), 0u);
}

TEST_F(OutputConnectionTest, BurstOfEightyBlocksIsAcceptedWhole) {
  test::MonitorTap tap;
  ASSERT_EQ(out.open(format), kOk);
  std::vector<std::vector<std::int16_t>> blocks;
  for (int b = 0; b < 80; ++b) blocks.push_back(pattern(b));
  for (int b = 0; b < 80; ++b) ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
  ASSERT_EQ(out.padEnd(), kOk);
  ASSERT_TRUE(tap.waitForSound(80 * kBlock + kPad + kNoticeMargin, 10s));
  ASSERT_TRUE(done.waitFor(80));
  expectPlayedInOrder(tap.samples(), 80);
  EXPECT_EQ(done.get().size(), 80u);
}

TEST_F(OutputConnectionTest, ResetCutsAtOnceAndHandsEveryBlockBack) {
  test::MonitorTap tap;
  ASSERT_EQ(out.open(format), kOk);
  std::vector<std::vector<std::int16_t>> blocks;
  for (int b = 0; b < 40; ++b) blocks.push_back(pattern(b));
  for (int b = 0; b < 40; ++b) ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
  // Cut while it plays: the first blocks came back played, the rest come
  // back from the reset.
  ASSERT_TRUE(done.waitFor(2));
  ASSERT_EQ(out.reset(), kOk);
  const std::size_t atReset = tap.size();
  // Every block is back right away, in write order.
  const auto tags = done.get();
  ASSERT_EQ(tags.size(), 40u);
  for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(tags[i], i);
  EXPECT_EQ(out.outstanding(), 0u);
  // Nothing more may be heard: a fixed stretch of recording after the cut.
  ASSERT_TRUE(tap.waitFor(atReset + kRate * 4 / 10, 5s));
  const auto rec = tap.samples();
  const long start = test::firstNonZero(rec);
  ASSERT_GE(start, 0);
  // Far less than the 2 s written was heard, and the end of the recording is silent.
  long lastSound = long(rec.size()) - 1;
  while (lastSound > 0 && rec[lastSound] == 0) --lastSound;
  EXPECT_LT(lastSound - start, long(22050 * 0.8));
  EXPECT_GT(long(rec.size()) - lastSound, 2000);
}

TEST_F(OutputConnectionTest, PausedConnectionHoldsUntilRestart) {
  test::MonitorTap tap;
  ASSERT_EQ(out.open(format, /*startPaused=*/true), kOk);
  std::vector<std::vector<std::int16_t>> blocks;
  for (int b = 0; b < 3; ++b) blocks.push_back(pattern(b));
  for (int b = 0; b < 3; ++b) ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
  ASSERT_EQ(out.padEnd(), kOk);
  // Nothing may be heard while paused: a fixed stretch of recording.
  ASSERT_TRUE(tap.waitFor(tap.size() + kRate * 4 / 10, 5s));
  EXPECT_EQ(test::firstNonZero(tap.samples()), -1) << "a paused connection played";
  EXPECT_TRUE(done.get().empty());
  ASSERT_EQ(out.restart(), kOk);
  ASSERT_TRUE(tap.waitForSound(3 * kBlock + kPad + kNoticeMargin, 5s));
  ASSERT_TRUE(done.waitFor(3));
  expectPlayedInOrder(tap.samples(), 3);
  EXPECT_EQ(done.get().size(), 3u);
}

// A tone sequence's way: held while its blocks are written, however slowly,
// then sent whole.
TEST_F(OutputConnectionTest, HeldBlocksReachTheServerOnlyAtReleaseThenPlayWhole) {
  OutputBuffering buffering;
  buffering.holdUsec = 1000000;
  test::MonitorTap tap;
  ASSERT_EQ(out.open(format, false, buffering), kOk);
  std::vector<std::vector<std::int16_t>> blocks;
  for (int b = 0; b < 4; ++b) blocks.push_back(pattern(b));
  out.hold();
  for (int b = 0; b < 4; ++b) {
    ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
    std::this_thread::sleep_for(120ms);  // slow writes, longer than the server's buffer, and nothing heard
  }
  EXPECT_EQ(test::firstNonZero(tap.samples()), -1) << "a held block was heard before the release";
  ASSERT_EQ(out.padEnd(), kOk);
  ASSERT_EQ(out.release(), kOk);
  ASSERT_TRUE(tap.waitForSound(4 * kBlock + kPad + kNoticeMargin, 5s));
  ASSERT_TRUE(done.waitFor(4));
  expectPlayedInOrder(tap.samples(), 4);
  EXPECT_EQ(done.get(), (std::vector<std::uint64_t>{0, 1, 2, 3}));
}

// The pilot's way: held, filled, started, then a block every 50 ms, with the
// blocks waiting in the connection until the server asks for them.
constexpr OutputBuffering kSendOnRequest{350000, 100000, true, 100000};

TEST_F(OutputConnectionTest, BlocksSentOnRequestPlayBackToBackWithTheirNotices) {
  test::MonitorTap tap;
  ASSERT_EQ(out.open(format, /*startPaused=*/true, kSendOnRequest), kOk);
  constexpr int kBlocks = 24;
  std::vector<std::vector<std::int16_t>> blocks;
  for (int b = 0; b < kBlocks; ++b) blocks.push_back(pattern(b));
  for (int b = 0; b < 7; ++b) ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
  ASSERT_EQ(out.restart(), kOk);
  for (int b = 7; b < kBlocks; ++b) {
    std::this_thread::sleep_for(50ms);  // the pilot's pace
    ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
  }
  ASSERT_EQ(out.padEnd(), kOk);
  ASSERT_TRUE(tap.waitForSound(kBlocks * kBlock + kPad + kNoticeMargin, 5s));
  ASSERT_TRUE(done.waitFor(kBlocks));
  expectPlayedInOrder(tap.samples(), kBlocks);
  const auto tags = done.get();
  ASSERT_EQ(tags.size(), std::size_t(kBlocks));
  for (std::size_t i = 0; i < tags.size(); ++i) EXPECT_EQ(tags[i], i);
}

// A reset cuts the blocks queued at the server (its byte count falls back)
// and those still waiting in the connection; the blocks written after it
// play and come back as usual.
TEST_F(OutputConnectionTest, BlocksWrittenAfterAResetPlayAndComeBack) {
  std::vector<std::vector<std::int16_t>> blocks;
  for (int b = 0; b < 8; ++b) blocks.push_back(pattern(b));
  for (const OutputBuffering& buffering : {OutputBuffering{}, kSendOnRequest}) {
    SCOPED_TRACE(buffering.sendOnRequest ? "sent on request" : "sent at once");
    done.tags.clear();
    ASSERT_EQ(out.open(format, /*startPaused=*/true, buffering), kOk);
    for (int b = 0; b < 2; ++b) ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
    ASSERT_EQ(out.restart(), kOk);
    for (int b = 2; b < 7; ++b) ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(b)), kOk);
    // A moment for the server to take its first request of data, so the
    // reset finds blocks at the server and, sent on request, in the
    // connection (nothing tells when; a step of the scenario).
    std::this_thread::sleep_for(30ms);
    ASSERT_EQ(out.reset(), kOk);
    ASSERT_EQ(done.get().size(), 7u);
    test::MonitorTap tap;
    ASSERT_EQ(out.write(blocks[7].data(), kBlock * 2, 7), kOk);
    ASSERT_EQ(out.padEnd(), kOk);
    ASSERT_EQ(out.restart(), kOk);
    ASSERT_TRUE(tap.waitForSound(kBlock + kPad + kNoticeMargin, 5s));
    EXPECT_TRUE(done.waitFor(8)) << "the block written after the reset did not come back";
    EXPECT_EQ(done.get().size(), 8u);
    EXPECT_EQ(out.outstanding(), 0u);
    const auto rec = tap.samples();
    const long start = test::firstNonZero(rec);
    ASSERT_GE(start, 0);
    const auto want = pattern(7);
    ASSERT_GE(rec.size(), std::size_t(start) + kBlock);
    for (std::size_t i = 0; i < kBlock; ++i) ASSERT_EQ(rec[start + i], want[i]) << i;
    out.close();
  }
}

TEST_F(OutputConnectionTest, TwoConnectionsAreMixed) {
  test::MonitorTap tap;
  OutputConnection second("second", nullptr);
  ASSERT_EQ(out.open(format, true), kOk);
  ASSERT_EQ(second.open(format, true), kOk);
  std::vector<std::int16_t> a(kBlock * 4, 1000), b(kBlock * 4, 234);
  ASSERT_EQ(out.write(a.data(), a.size() * 2, 0), kOk);
  ASSERT_EQ(second.write(b.data(), b.size() * 2, 0), kOk);
  ASSERT_EQ(out.restart(), kOk);
  ASSERT_EQ(second.restart(), kOk);
  const auto mixed = [&] {
    const auto rec = tap.samples();
    return std::count(rec.begin(), rec.end(), std::int16_t(1234));
  };
  EXPECT_TRUE(test::waitUntil([&] { return mixed() > long(kBlock * 2); }, 5s))
      << "the two streams were not heard together: " << mixed() << " mixed samples";
}

// A mostly idle stream (the tones'): the idle buffer from the open on, the
// sending one while sound goes out, the idle one again once nothing has
// been outstanding for the idle spell; and every first sample exact, however
// the sound starts after an idle spell.
constexpr OutputBuffering kIdling{kPromptLatencyUsec, 2000, false, 0, 1000000, 140000, 200000};

enum class Start {
  Held,      // held, written, released: a call
  Written,   // written straight away
  Expected,  // expected first (the pointer on a button), then held
};

class IdleBufferTest : public OutputConnectionTest, public ::testing::WithParamInterface<Start> {
 protected:
  // Four blocks from block `first` on, started the test's way; waits until
  // all are back.
  void sound(int first) {
    std::vector<std::vector<std::int16_t>> blocks;
    for (int b = first; b < first + 4; ++b) blocks.push_back(pattern(b));
    if (GetParam() == Start::Expected) {
      out.prepare();
      EXPECT_FALSE(out.idleBuffered());
    }
    if (GetParam() != Start::Written) out.hold();
    for (int b = 0; b < 4; ++b) {
      ASSERT_EQ(out.write(blocks[b].data(), kBlock * 2, std::uint64_t(first + b)), kOk);
      // The server has the sending buffer from the first block on.
      if (b == 0) {
        EXPECT_LT(serverTlength(), idle_) << "the first block went out on the idle buffer";
      }
    }
    ASSERT_EQ(out.padEnd(), kOk);
    if (GetParam() != Start::Written) {
      ASSERT_EQ(out.release(), kOk);
    }
    ASSERT_TRUE(done.waitFor(std::size_t(first + 4)));
  }
  std::uint32_t serverTlength() {
    pa_buffer_attr a{};
    EXPECT_EQ(out.serverBuffer(&a), kOk);
    return a.tlength;
  }
  std::uint32_t idle_ = 0;  // the idle buffer's length as the server granted it
};

TEST_P(IdleBufferTest, FirstSamplesAfterIdleSpellsAreExactAndTheBufferFollowsTheSound) {
  ASSERT_EQ(out.open(format, false, kIdling), kOk);
  EXPECT_TRUE(out.idleBuffered());
  idle_ = serverTlength();
  for (int spell = 0; spell < 2; ++spell) {
    SCOPED_TRACE(spell == 0 ? "idle since the open" : "idle again after sound");
    test::MonitorTap tap;
    ASSERT_TRUE(tap.waitFor(1024, 3s));
    const int first = spell * 4;
    ASSERT_NO_FATAL_FAILURE(sound(first));
    ASSERT_TRUE(tap.waitForSound(4 * kBlock + kPad, 5s));
    const auto rec = tap.samples();
    const long start = test::firstNonZero(rec);
    ASSERT_GE(rec.size(), std::size_t(start) + 4 * kBlock);
    for (int b = 0; b < 4; ++b) {
      const auto want = pattern(first + b);
      for (std::size_t i = 0; i < kBlock; ++i)
        ASSERT_EQ(rec[std::size_t(start) + b * kBlock + i], want[i]) << "block " << b << " sample " << i;
    }
    // Back on the idle buffer once nothing was outstanding for 200 ms, as
    // the server confirms.
    EXPECT_TRUE(test::waitUntil([&] { return out.idleBuffered() && serverTlength() == idle_; }, 3s));
  }
  EXPECT_EQ(done.get().size(), 8u);
}

// Kept prompt (remote clients connected), the stream leaves the idle
// buffer at once and stays on the sending one however long nothing plays;
// let go, it goes idle after the idle spell. A reopen keeps the setting.
TEST_F(OutputConnectionTest, KeptPromptTheStreamNeverGoesIdle) {
  ASSERT_EQ(out.open(format, false, kIdling), kOk);
  ASSERT_TRUE(out.idleBuffered());
  out.keepPrompt(true);
  EXPECT_FALSE(out.idleBuffered());
  std::this_thread::sleep_for(std::chrono::microseconds(3 * kIdling.idleAfterUsec));  // several idle spells
  EXPECT_FALSE(out.idleBuffered()) << "went idle while kept prompt";
  out.close();
  ASSERT_EQ(out.open(format, false, kIdling), kOk);
  EXPECT_FALSE(out.idleBuffered()) << "reopened on the idle buffer while kept prompt";
  pa_buffer_attr a{};
  ASSERT_EQ(out.serverBuffer(&a), kOk);
  const std::uint32_t prompt = a.tlength;
  out.keepPrompt(false);
  EXPECT_TRUE(test::waitUntil([&] { return out.idleBuffered(); }, 3s));
  EXPECT_TRUE(test::waitUntil([&] { return out.serverBuffer(&a) == kOk && a.tlength > prompt; }, 3s));
}

INSTANTIATE_TEST_SUITE_P(Starts, IdleBufferTest, ::testing::Values(Start::Held, Start::Written, Start::Expected),
                         [](const ::testing::TestParamInfo<Start>& info) {
                           return std::string(info.param == Start::Held      ? "Held"
                                              : info.param == Start::Written ? "Written"
                                                                             : "Expected");
                         });

TEST_F(OutputConnectionTest, WriteToClosedConnectionFailsWithoutNotice) {
  std::vector<std::int16_t> a(kBlock, 1);
  EXPECT_EQ(out.write(a.data(), a.size() * 2, 0), kNotOpen);
  ASSERT_EQ(out.open(format), kOk);
  EXPECT_EQ(out.write(a.data(), 3, 0), kBadArgument);
  out.close();
  EXPECT_EQ(out.write(a.data(), a.size() * 2, 0), kNotOpen);
  EXPECT_EQ(out.reset(), kNotOpen);
  EXPECT_EQ(out.padEnd(), kNotOpen);
  EXPECT_TRUE(done.get().empty());
}

TEST_F(OutputConnectionTest, NoServerGivesConnectionRefusedAndALaterServerIsFoundAgain) {
  const char* saved = std::getenv("PULSE_SERVER");
  const std::string keep = saved ? saved : "";
  PulseContext::instance().disconnect();
  setenv("PULSE_SERVER", "unix:/nonexistent/zant-no-server", 1);
  EXPECT_EQ(out.open(format), PA_ERR_CONNECTIONREFUSED);
  EXPECT_FALSE(out.isOpen());
  EXPECT_FALSE(PulseContext::instance().runsOnPipeWire()) << "no server is no PipeWire";
  if (saved)
    setenv("PULSE_SERVER", keep.c_str(), 1);
  else
    unsetenv("PULSE_SERVER");
  EXPECT_EQ(out.open(format), kOk);
}

// The server kind decides the pilot's buffer; the test run names its server.
TEST_F(OutputConnectionTest, ServerKindIsRecognised) {
  const char* server = std::getenv("ZANT_SERVER");
  ASSERT_NE(server, nullptr) << "ZANT_SERVER not set (scripts/test sets it)";
  EXPECT_EQ(PulseContext::instance().runsOnPipeWire(), std::string(server) == "pipewire");
}

}  // namespace
}  // namespace zant::sound
