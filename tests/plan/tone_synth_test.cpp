// Tone synthesis against the formulas and the worked values.
#include "plan/Blocks.h"
#include "plan/Sequences.h"
#include "plan/ToneSynth.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace zant {
namespace {

constexpr int kRate = kSampleRate;

// Runs one of the two block fills and decodes its bytes into samples. The count is the number of
// the block's first sample within the sequence, so a later block is made by passing a larger
// count, with no state carried over from an earlier call.
std::vector<std::int16_t> fill(bool pilot, int freq, int count, int len = kToneBlockSamples) {
  std::vector<std::uint8_t> bytes(2 * len);
  (pilot ? fillToneWithPilot : fillTone)(bytes.data(), len, freq, count, kRate);
  std::vector<std::int16_t> out(len);
  // Joins the bytes low byte first, independent of the host's byte order, and goes through the
  // unsigned type so that the top bit becomes the sign: FF FF gives -1.
  for (int i = 0; i < len; ++i) out[i] = std::int16_t(std::uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
  return out;
}

TEST(ToneSynth, WorkedValues) {
  struct Case {
    bool pilot;
    int freq;
    std::vector<std::int16_t> first;
  };
  const Case cases[] = {
      {false, 1400, {0, 10819, 19938, 25927, 27843}},
      {true, 1400, {0, 16462, 22958, 17147, 5764}},
  };
  for (const Case& c : cases) {
    const auto got = fill(c.pilot, c.freq, 0);
    for (std::size_t i = 0; i < c.first.size(); ++i)
      EXPECT_EQ(got[i], c.first[i]) << c.freq << " pilot " << c.pilot << " i " << i;
  }
}

TEST(ToneSynth, ChannelOneBlockBoundaryOfModeZero) {
  // 1071 Hz for blocks 0..14, then 1241 Hz from block 15 (n = 16545).
  EXPECT_EQ(fill(false, 1071, 14 * 1103).back(), -11176);
  // The phase follows from the sample number alone, so the new tone does not continue the old one:
  // the signal steps from -11176 at n = 16544 to 24582 at n = 16545.
  EXPECT_EQ(fill(false, 1241, 15 * 1103).front(), 24582);
}

TEST(ToneSynth, StoreSampleRoundsToEvenAndKeepsLowBytes) {
  struct Case {
    double x;
    std::int16_t stored;
  };
  // Values are scaled by 32767, so 0.85 gives 27851.95 and is stored as 27852. Halves go to the
  // even neighbour: 0.5 to 0, 1.5 to 2 and -2.5 to -2.
  const Case cases[] = {{0.85, 27852},  {-0.85, -27852},  {-0.84, -27524},  {0.0, 0},          {1.0, 32767},
                        {-1.0, -32767}, {0.5 / 32767, 0}, {1.5 / 32767, 2}, {-2.5 / 32767, -2}};
  std::uint8_t block[4] = {};
  for (const Case& c : cases) {
    // Index 1 addresses the second sample, bytes 2 and 3 of the block.
    storeSample(block, 1, c.x);
    EXPECT_EQ(std::int16_t(std::uint16_t(block[2] | (block[3] << 8))), c.stored) << c.x;
  }
}

// Every frequency the console sends, at every block position a sequence can
// reach: the fast fill equals the formula sample for sample.
TEST(ToneSynth, FastFillEqualsFormulaForEveryConsoleTone) {
  // Listed by hand, so a frequency added to the tone plan is covered only once it is added here
  // too.
  const std::set<int> freqs = {1071, 1207, 1241, 1309, 1411, 1479, 1547, 1581, 1649,
                               1683, 1400, 700,  1000, 2100, 1139, 2227, 2295};
  for (int f : freqs) {
    for (int b = 0; b < kBlocksService; ++b) {
      const int count = b * kToneBlockSamples;
      for (bool pilot : {false, true}) {
        const auto got = fill(pilot, f, count);
        for (int i = 0; i < kToneBlockSamples; ++i) {
          const std::int16_t want = pilot ? toneWithPilotSample(f, count + i, kRate) : toneSample(f, count + i, kRate);
          ASSERT_EQ(got[i], want) << f << " Hz block " << b << " sample " << i << " pilot " << pilot;
        }
      }
    }
  }
}

TEST(ToneSynth, EverySequenceStartsAtZeroAndStaysInRange) {
  for (int f : {700, 1071, 2295}) {
    const auto tone = fill(false, f, 0);
    const auto mix = fill(true, f, 0);
    EXPECT_EQ(tone[0], 0);
    EXPECT_EQ(mix[0], 0);
    for (int i = 0; i < kToneBlockSamples; ++i) {
      // The limits are the rounded peaks: 0.85 * 32767 for the plain tone and 0.84 * 32767 for the
      // tone with pilot.
      EXPECT_LE(std::abs(int(tone[i])), 27852);
      EXPECT_LE(std::abs(int(mix[i])), 27524);
    }
  }
}

}  // namespace
}  // namespace zant
