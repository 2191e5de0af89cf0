// The pilot and the tone output on one sink, as "ПРД" in mode 0 with calls
// made while the pilot plays: around each call the tone output leaves its
// idle buffer and goes back to it, and a server whose streams share one graph
// cycle may change that cycle each time. The pilot stays one unbroken cosine
// throughout, with the calls' samples added to it.
#include "../pilot/pilot_test_support.h"
#include "audio/Result.h"
#include "console/Audio.h"
#include "pilot/ALAudioOut.h"
#include "pilot/ALChannelMerger.h"
#include "pilot/ALSignalGen.h"
#include "pilot/PilotFormat.h"
#include "support/MonitorTap.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zant {
namespace {

using namespace std::chrono_literals;
constexpr std::size_t kRate = 22050;
constexpr std::int16_t kCallLevel = 1000;

TEST(PilotWithCalls, ThePilotStaysWholeWhileCallsComeAndGo) {
  ASSERT_TRUE(test::serverAvailable()) << "private sound server not reachable";
  // Large fragments: the tap must not shorten the server's cycles itself.
  test::MonitorTap tap(8192);
  ASSERT_TRUE(tap.waitFor(4096, 3s));
  TALAudioOut out;
  pilot::test::CountingRelay relay{&out};
  TALChannelMerger merger;
  TALSignalGen gen;
  gen.setOutput(&merger);
  merger.setOutput(&relay);
  Audio audio;
  audio.SetWaveFormat();
  sound::OutputBuffering tones = Audio::toneBuffering();
  tones.idleAfterUsec = 300000;  // idle again between the calls
  audio.useBuffering(tones);
  ASSERT_EQ(audio.OpenWaveOut(), 0);
  const std::size_t atPress = tap.size();
  gen.setEnabled(true);
  out.setEnabled(true);
  ASSERT_TRUE(tap.waitForSound(kRate / 4, 5s, atPress));
  // Four calls of a constant level, each after the output went idle.
  const std::vector<std::int16_t> call(4 * Audio::kBlockSamples, kCallLevel);
  sound::OutputConnection& tone = audio.output();
  for (int c = 0; c < 4; ++c) {
    tone.hold();
    ASSERT_EQ(tone.write(call.data(), call.size() * 2, 0), sound::kOk);
    ASSERT_EQ(tone.padEnd(), sound::kOk);
    ASSERT_EQ(tone.release(), sound::kOk);
    ASSERT_TRUE(test::waitUntil([&] { return tone.outstanding() == 0 && tone.idleBuffered(); }, 3s)) << "call " << c;
  }
  gen.setEnabled(false);
  out.setEnabled(false);
  const std::size_t blocks = relay.count();
  ASSERT_TRUE(tap.waitForSound(blocks * pilot::kBlockSamples + kRate / 2, 10s, atPress));
  const auto rec = tap.samples();
  const long start = test::firstNonZero(rec, atPress);
  ASSERT_GE(start, 0);
  const auto want = pilot::test::directCosine(blocks * pilot::kBlockSamples);
  ASSERT_GE(rec.size(), std::size_t(start) + want.size());
  // Each sample is the pilot's, or the pilot's with a call's added.
  std::size_t mixed = 0, broken = 0, firstBroken = 0;
  for (std::size_t i = 0; i < want.size(); ++i) {
    const int extra = int(rec[std::size_t(start) + i]) - int(want[i]);
    if (std::abs(extra - kCallLevel) <= 1)
      ++mixed;
    else if (std::abs(extra) > 1 && broken++ == 0)
      firstBroken = i;
  }
  EXPECT_EQ(broken, 0u) << "the pilot broke first at sample " << firstBroken << " of " << want.size();
  EXPECT_EQ(mixed, 4u * call.size()) << "the calls were not heard whole on top of the pilot";
}

}  // namespace
}  // namespace zant
