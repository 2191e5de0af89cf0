// The pilot cosine: the worked values, an unbroken cosine across blocks,
// the out-of-range rule and the phase kept in [0, 2 pi).
#include "pilot/ToneBlock.h"
#include "pilot_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <numbers>

namespace zant::pilot {
namespace {

// Serves as the excluded upper bound of the phase and, in the out-of-range cases, as a start phase
// that must already give silence.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct Pilot : ::testing::Test {
  void SetUp() override { tone.start(3300.0, 22050, 20000, 0.0); }
  ToneBlock tone;
  std::array<std::int16_t, 1024> block{};
};

TEST_F(Pilot, FirstTwoBlocksGiveTheWorkedValues) {
  EXPECT_FLOAT_EQ(tone.relativeFrequency(), 0.14965986f);
  tone.fill(block);
  EXPECT_EQ((std::vector<std::int16_t>(block.begin(), block.begin() + 8)),
            (std::vector<std::int16_t>{20000, 11790, -6098, -18981, -16280, -213, 16028, 19111}));
  EXPECT_FLOAT_EQ(tone.phase(), 1.5814383f);
  tone.fill(block);
  EXPECT_EQ((std::vector<std::int16_t>(block.begin(), block.begin() + 4)),
            (std::vector<std::int16_t>{-212, -16279, -18981, -6099}));
}

TEST_F(Pilot, HundredBlocksFollowTheDirectCosineWithinOneStep) {
  constexpr std::size_t kBlocks = 100;
  const auto want = test::directCosine(kBlocks * 1024);
  std::size_t exact = 0;
  for (std::size_t b = 0; b < kBlocks; ++b) {
    tone.fill(block);
    for (std::size_t n = 0; n < 1024; ++n) {
      const int diff = int(block[n]) - int(want[b * 1024 + n]);
      // Samples are truncated to integers, so a tiny difference next to a whole number can show up
      // as a full step; that is why a difference of 1 is let through here and the exact matches
      // are counted separately.
      ASSERT_LE(std::abs(diff), 1) << "block " << b << " sample " << n;
      exact += diff == 0;
    }
  }
  // The recurrence is far inside the one-step allowance: practically every
  // sample is the direct one.
  EXPECT_GE(exact, kBlocks * 1024 - 10);
}

TEST_F(Pilot, StartingAgainBeginsAtFullAmplitudeAfterAnyPhase) {
  // 37 blocks end about 0.31 of a turn into the cosine, where the next sample would be near -7700.
  // A start that kept the old phase could not give 20000 below.
  for (int b = 0; b < 37; ++b) tone.fill(block);
  tone.start(3300.0, 22050, 20000, 0.0);
  tone.fill(block);
  EXPECT_EQ(block[0], 20000);
  EXPECT_EQ(block[1], 11790);
}

TEST_F(Pilot, PhaseStaysInsideZeroToTwoPiOverAnHourOfBlocks) {
  // 80000 blocks of 1024 samples at 22050 Hz last about 3715 seconds, a little over an hour.
  for (int b = 0; b < 80000; ++b) {
    tone.fill(block);
    ASSERT_GE(tone.phase(), 0.0f);
    // The float nearest to 2 pi lies slightly above it, so a wrapped phase that rounds up to that
    // float fails this check. The comparison is made in double to keep the two apart.
    ASSERT_LT(double(tone.phase()), kTwoPi);
  }
  // Still a full-scale tone: the peak of a block is near the amplitude.
  tone.fill(block);
  EXPECT_GT(*std::max_element(block.begin(), block.end()), 19000);
}

struct OutOfRange {
  const char* name;
  double frequency;
  std::int32_t amplitude;
  double phase;
};

// Each case breaks one limit and keeps the other values usable, so the silence can be traced to
// that limit. A frequency of exactly half the rate, 11025 of 22050, is already outside.
class OutOfRangeTone : public ::testing::TestWithParam<OutOfRange> {};

TEST_P(OutOfRangeTone, GivesSilenceAndKeepsThePhase) {
  const OutOfRange c = GetParam();
  ToneBlock tone;
  tone.start(c.frequency, 22050, c.amplitude, c.phase);
  std::array<std::int16_t, 1024> block;
  // A non-zero pattern goes in first, so the zeros found afterwards prove that fill wrote the
  // whole block and did not just return.
  block.fill(123);
  // Read after start and before fill: the check is that a silent block does not advance the phase,
  // whatever value start left there.
  const float before = tone.phase();
  tone.fill(block);
  for (std::int16_t s : block) ASSERT_EQ(s, 0);
  EXPECT_EQ(tone.phase(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutOfRangeTone,
                         ::testing::Values(OutOfRange{"HalfTheRate", 11025.0, 20000, 0.0},
                                           OutOfRange{"AboveHalfTheRate", 15000.0, 20000, 0.0},
                                           OutOfRange{"NegativeFrequency", -3300.0, 20000, 0.0},
                                           OutOfRange{"ZeroAmplitude", 3300.0, 0, 0.0},
                                           OutOfRange{"NegativeAmplitude", 3300.0, -5, 0.0},
                                           OutOfRange{"PhaseTwoPi", 3300.0, 20000, kTwoPi},
                                           OutOfRange{"PhaseNegative", 3300.0, 20000, -0.5}),
                         [](const auto& info) { return std::string(info.param.name); });

struct InRange {
  const char* name;
  double frequency;
  std::int32_t amplitude;
  double phase;
  // Expected first sample: the capped amplitude times the cosine of the start phase, truncated
  // toward zero.
  std::int16_t first;
};

class InRangeTone : public ::testing::TestWithParam<InRange> {};

// The edges that still give a tone, and the amplitude cap of 32767.
TEST_P(InRangeTone, StartsAtTheCosineOfThePhase) {
  const InRange c = GetParam();
  ToneBlock tone;
  tone.start(c.frequency, 22050, c.amplitude, c.phase);
  std::array<std::int16_t, 1024> block{};
  tone.fill(block);
  // At sample 0 the frequency has no influence yet, so this value depends on amplitude and phase
  // alone.
  EXPECT_EQ(block[0], c.first);
}

// The -19999 fits a phase held as a float: float pi is off by about 0.00000009, the cosine falls
// just short of -1, and truncation drops the fraction of -19999.99. An amplitude of 100000 is cut
// to 32767, the largest 16-bit sample.
INSTANTIATE_TEST_SUITE_P(Cases, InRangeTone,
                         ::testing::Values(InRange{"ZeroFrequency", 0.0, 20000, 0.0, 20000},
                                           InRange{"HalfPi", 3300.0, 20000, std::numbers::pi / 2, 0},
                                           InRange{"PiTruncatesTowardZero", 3300.0, 20000, std::numbers::pi, -19999},
                                           InRange{"AmplitudeOne", 3300.0, 1, 0.0, 1},
                                           InRange{"AmplitudeCapped", 3300.0, 100000, 0.0, 32767}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zant::pilot
