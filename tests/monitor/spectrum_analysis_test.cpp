// What one frame yields: magnitudes against the defining sum, the strongest
// bin and the frequency reported for it.
#include "spectrum_support.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace zant::test {
namespace {

using Frame = std::vector<std::int16_t>;

// One named input frame. The name is used as the suffix of the gtest case, so it must be unique
// within its suite and hold only letters, digits and underscores.
struct FrameCase {
  const char* name;
  Frame frame;
};

// Both bounds are inclusive, so -32768 and 32767 cover the whole 16-bit range. The fixed seed
// gives the same frame on every run with the same standard library, which keeps a failure
// repeatable.
Frame randomFrame(unsigned seed, int lo, int hi) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(lo, hi);
  Frame f(TALSpectrum::FrameLength);
  for (auto& v : f) v = static_cast<std::int16_t>(dist(rng));
  return f;
}

Frame filled(std::int16_t value) { return Frame(TALSpectrum::FrameLength, value); }

// `at` must lie in 0 … 255, since the index is not checked. A lone impulse leaves one non-zero
// term in the direct sum, so moving it changes the phases of the bins but not their magnitudes.
Frame impulse(int at, std::int16_t value) {
  Frame f(TALSpectrum::FrameLength, 0);
  f[at] = value;
  return f;
}

Frame generated(const std::function<std::int16_t(int)>& sample) {
  Frame f(TALSpectrum::FrameLength);
  for (int n = 0; n < TALSpectrum::FrameLength; ++n) f[n] = sample(n);
  return f;
}

// Adds in int and then narrows without saturation, so the inputs must be chosen to keep each sum
// within 16 bits. `b` must be at least as long as `a`.
Frame sum(const Frame& a, const Frame& b) {
  Frame f(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) f[i] = static_cast<std::int16_t>(a[i] + b[i]);
  return f;
}

// Mixes extremes of level, offset, position and spectral shape, so that an error confined to one
// kind of input still shows. The ramp ends at -32768 + 256 * 255 = 32512 and therefore never
// wraps.
std::vector<FrameCase> accuracyCases() {
  return {
      {"random_full_scale_1", randomFrame(1, -32768, 32767)},
      {"random_full_scale_2", randomFrame(2, -32768, 32767)},
      {"random_full_scale_3", randomFrame(3, -32768, 32767)},
      {"random_small", randomFrame(4, -3, 3)},
      {"random_positive_offset", randomFrame(5, 30000, 32767)},
      {"impulse_first", impulse(0, 32767)},
      {"impulse_second", impulse(1, -32768)},
      {"impulse_middle", impulse(127, 12345)},
      {"impulse_last", impulse(255, -1)},
      {"alternating_full_scale", generated([](int n) -> std::int16_t { return n % 2 ? -32768 : 32767; })},
      {"constant_minimum", filled(-32768)},
      {"ramp", generated([](int n) { return static_cast<std::int16_t>(-32768 + 256 * n); })},
      {"square_period_16", generated([](int n) -> std::int16_t { return n % 16 < 8 ? 20000 : -20000; })},
      {"tone_bin_12", tone(12 * kBinWidth, TALSpectrum::FrameLength)},
      {"tone_between_bins", tone(1071.0, TALSpectrum::FrameLength)},
      {"two_tones_with_offset", sum(tone(700.0, 256), generated([](int n) {
                                      // The phase grows with n squared, which makes this a rising
                                      // sweep, not a steady tone: the last step is about 1.7
                                      // radians. The values stay within -2000 … 4000.
                                      return static_cast<std::int16_t>(1000 + 3000 * std::sin(n * n / 300.0));
                                    }))},
  };
}

class SpectrumAccuracy : public testing::TestWithParam<FrameCase> {};

TEST_P(SpectrumAccuracy, MagnitudesEqualTheDirectSum) {
  AnalyserRig rig;
  rig.start();
  const Frame& frame = GetParam().frame;
  rig.feed(frame);

  ASSERT_EQ(rig.view.spectra.size(), 1u);
  const std::vector<double>& got = rig.view.spectra[0];
  const std::vector<double> want = referenceMagnitudes(frame);
  ASSERT_EQ(got.size(), 128u);
  // Bin 0 must be exactly 0 even when the frame has a large offset: constant_minimum adds up to
  // 256 * -32768 = -8388608 and still has to read 0. Hence the exact check here and a loop that
  // starts at bin 1.
  EXPECT_EQ(got[0], 0.0);
  // The tolerance is computed from the frame, as one fixed bound could not suit both samples of -3
  // … 3 and full scale.
  const double tolerance = magnitudeTolerance(frame);
  for (int k = 1; k < 128; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "bin " << k;
}

INSTANTIATE_TEST_SUITE_P(Frames, SpectrumAccuracy, testing::ValuesIn(accuracyCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Frames whose every magnitude must come out exactly 0, so the peak is bin 0.
class SpectrumSilence : public testing::TestWithParam<FrameCase> {};

// The comparison with 0.0 has no tolerance on purpose. Any rounding residue above 0 in a higher
// bin would win the peak search, and a constant input would then report a frequency other than 0.
TEST_P(SpectrumSilence, GivesAllZeroSpectrumAndFrequencyZero) {
  AnalyserRig rig;
  rig.start();
  rig.feed(GetParam().frame);

  ASSERT_EQ(rig.view.spectra.size(), 1u);
  for (int k = 0; k < 128; ++k) EXPECT_EQ(rig.view.spectra[0][k], 0.0) << "bin " << k;
  ASSERT_EQ(rig.results.size(), 1u);
  EXPECT_EQ(rig.results[0].frequency, 0.0);
}

INSTANTIATE_TEST_SUITE_P(Frames, SpectrumSilence,
                         testing::Values(FrameCase{"digital_silence", filled(0)},
                                         FrameCase{"offset_positive", filled(12345)},
                                         FrameCase{"offset_maximum", filled(32767)},
                                         FrameCase{"offset_minimum", filled(-32768)},
                                         FrameCase{"offset_minus_one", filled(-1)}),
                         [](const auto& info) { return std::string(info.param.name); });

// Impulses every `spacing` samples: analytically every bin that is a multiple
// of 256 / spacing has the same magnitude and all others are 0.
struct CombCase {
  // Must divide 256 for the comb to be regular over the frame; lowestBin is then 256 / spacing. A
  // spacing of 64 puts equal peaks at bins 4, 8, 12 … 124.
  int spacing;
  int lowestBin;
};

class SpectrumEqualPeaks : public testing::TestWithParam<CombCase> {};

TEST_P(SpectrumEqualPeaks, ReportTheLowestBin) {
  const auto [spacing, lowest] = GetParam();
  AnalyserRig rig;
  rig.start();
  rig.feed(generated([&](int n) -> std::int16_t { return n % spacing == 0 ? 1000 : 0; }));

  ASSERT_EQ(rig.view.spectra.size(), 1u);
  const std::vector<double>& m = rig.view.spectra[0];
  // The frame really has equal peaks as the analyser computed them.
  for (int k = lowest; k < 128; k += lowest) ASSERT_EQ(m[k], m[lowest]) << "bin " << k;
  // An all-zero spectrum would also pass the equality loop above, so this makes sure that there
  // are real peaks to choose from.
  ASSERT_GT(m[lowest], 0.0);
  ASSERT_EQ(rig.results.size(), 1u);
  EXPECT_EQ(rig.results[0].frequency, lowest * kBinWidth);
}

INSTANTIATE_TEST_SUITE_P(Combs, SpectrumEqualPeaks,
                         testing::Values(CombCase{256, 1}, CombCase{128, 2}, CombCase{64, 4}, CombCase{16, 16},
                                         CombCase{8, 32}),
                         [](const auto& i) { return caseName("every", i.param.spacing, "samples"); });

struct PeakCase {
  std::vector<double> magnitudes;
  // Expected index into `magnitudes`, counted from 0.
  int bin;
};

class SpectrumPeakRule : public testing::TestWithParam<PeakCase> {};

// Calls the peak search directly, so ties and near ties can be set exactly, without rounding from
// a transform.
TEST_P(SpectrumPeakRule, PicksLowestOfStrictlyGreatest) {
  EXPECT_EQ(TALSpectrum::peakBin(GetParam().magnitudes), GetParam().bin);
}

// {0, 1, 7, 3, 7} gives 2, the first of two equal maxima, while 7.000000000001 beats 7 because no
// tolerance applies. Bin 0 takes part, as {9, 3, 9, 1} shows, and an empty table gives 0.
INSTANTIATE_TEST_SUITE_P(Tables, SpectrumPeakRule,
                         testing::Values(PeakCase{{0, 0, 0, 0}, 0}, PeakCase{{0, 5, 5, 1}, 1},
                                         PeakCase{{0, 1, 7, 3, 7}, 2}, PeakCase{{0, 7, 7.000000000001, 7}, 2},
                                         PeakCase{{0, 0, 0, 2}, 3}, PeakCase{{0, 1, 2, 3, 4}, 4},
                                         PeakCase{{0, 4, 3, 2, 1}, 1}, PeakCase{{9, 3, 9, 1}, 0}, PeakCase{{}, 0}),
                         [](const auto& i) { return caseName("row", i.index); });

// A tone exactly on a bin reports that bin's frequency in every frame.
struct BinToneCase {
  int bin;
  double frequency;
  const char* text;
};

class SpectrumBinTone : public testing::TestWithParam<BinToneCase> {};

// 8 * 1024 samples make 32 frames of 256. The frequencies are compared exactly, which works
// because every multiple of 22050 / 256 = 86.1328125 used here is exact in a double.
TEST_P(SpectrumBinTone, ReportsItsBinInEveryFrame) {
  const auto [bin, frequency, text] = GetParam();
  AnalyserRig rig;
  rig.start();
  rig.feed(tone(bin * kBinWidth, 8 * 1024));

  ASSERT_EQ(rig.results.size(), 32u);
  for (const FrequencyResult& r : rig.results) EXPECT_EQ(r.frequency, frequency);
  EXPECT_EQ(frequencyTextOf(rig.results.back().frequency), text);
}

// Bin 64 lies at 5512.5 Hz and reads "5512", because a half goes to the even neighbour.
INSTANTIATE_TEST_SUITE_P(Bins, SpectrumBinTone,
                         testing::Values(BinToneCase{1, 86.1328125, "86"}, BinToneCase{4, 344.53125, "345"},
                                         BinToneCase{12, 1033.59375, "1034"}, BinToneCase{14, 1205.859375, "1206"},
                                         BinToneCase{64, 5512.5, "5512"}, BinToneCase{127, 10938.8671875, "10939"}),
                         [](const auto& i) { return caseName("bin", i.param.bin); });

// Tones between bin 127 and half the rate: bin 128 is not used, so the
// readout stays at bin 127.
class SpectrumNearHalfRate : public testing::TestWithParam<double> {};

// Bin 127 lies at 10938.8671875 Hz and bin 128 would lie at 11025 Hz. Tones of 11000 Hz and above
// are nearer to bin 128, yet must still read as 127.
TEST_P(SpectrumNearHalfRate, ReportsAtMostBin127) {
  AnalyserRig rig;
  rig.start();
  rig.feed(tone(GetParam(), 8 * 1024));

  ASSERT_EQ(rig.results.size(), 32u);
  for (const FrequencyResult& r : rig.results) {
    EXPECT_EQ(r.frequency, 127 * kBinWidth);
    EXPECT_EQ(frequencyTextOf(r.frequency), "10939");
  }
}

INSTANTIATE_TEST_SUITE_P(Tones, SpectrumNearHalfRate, testing::Values(10980.0, 11000.0, 11020.0, 11024.0),
                         [](const auto& i) { return caseName(i.param, "Hz"); });

// The console's own tones, about one second each, as the readout shows them.
struct ReadoutCase {
  // Frequency fed in, in hertz; `text` is that of the nearest bin, not of the tone itself.
  double tone;
  const char* text;
};

class SpectrumReadout : public testing::TestWithParam<ReadoutCase> {};

// For 1000 Hz, 1000 / 86.1328125 is about 11.6, so bin 12 is nearest and 1033.59 Hz reads "1034".
// 1071 Hz is about 12.4 bins and gives the same text.
TEST_P(SpectrumReadout, ShowsTheBinNearestTheTone) {
  AnalyserRig rig;
  rig.start();
  // Passes each block's position in the stream as the third argument. The 22 blocks hold 22528
  // samples, which is 88 frames.
  for (int block = 0; block < 22; ++block) rig.feed(tone(GetParam().tone, 1024, block * 1024L));

  ASSERT_EQ(rig.results.size(), 88u);
  for (const FrequencyResult& r : rig.results) EXPECT_EQ(frequencyTextOf(r.frequency), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(ConsoleTones, SpectrumReadout,
                         testing::Values(ReadoutCase{700, "689"}, ReadoutCase{1000, "1034"}, ReadoutCase{1071, "1034"},
                                         ReadoutCase{1400, "1378"}, ReadoutCase{2100, "2067"},
                                         ReadoutCase{3300, "3273"}),
                         [](const auto& i) { return caseName(i.param.tone, "Hz"); });

}  // namespace
}  // namespace zant::test
