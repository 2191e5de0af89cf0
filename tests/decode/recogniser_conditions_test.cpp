// The recogniser under what a real input does to the console's sequences:
// noise, a shifted clock, levels, clipping, a DC offset, a telephone band,
// the pilot stream beside a call, a call cut by another; and tones that no
// call has.
#include "decode_support.h"

#include <gtest/gtest.h>

namespace zant::decode::test {
namespace {

// Every sequence in white noise: at 0 dB and above all right; lower, most
// right and never a wrong identification. A few seeded trials here; the
// large sweeps run in bench/bench_decode_accuracy.
struct NoiseCase {
  double snrDb;
  double least;  // share right at least
  std::vector<std::uint32_t> seeds;
  const char* name;
};

class RecogniserNoise : public ::testing::TestWithParam<NoiseCase> {};

TEST_P(RecogniserNoise, RightOrNothingNeverWrong) {
  const NoiseCase c = GetParam();
  int right = 0, total = 0;
  for (const std::uint32_t seed : c.seeds) {
    std::vector<Sent> seqs = sendable();
    const Score s = score(recognise(toSamples(noisyRecording(seqs, 8000, c.snrDb, seed))), seqs);
    EXPECT_EQ(s.wrong, 0);
    EXPECT_EQ(s.extra, 0);
    EXPECT_EQ(s.duplicated, 0);
    if (c.snrDb >= 10) {
      EXPECT_LE(s.worstHzError, 0.05);
    }
    right += s.right;
    total += int(seqs.size());
  }
  EXPECT_GE(double(right) / total, c.least) << right << " of " << total;
}

INSTANTIATE_TEST_SUITE_P(Snr, RecogniserNoise,
                         ::testing::Values(NoiseCase{10, 1.0, {100}, "snr10"},
                                           NoiseCase{0, 1.0, {100, 101, 102}, "snr0"},
                                           NoiseCase{-6, 0.99, {100, 101, 102}, "snrMinus6"},
                                           NoiseCase{-12, 0.9, {100, 101}, "snrMinus12"},
                                           // Seeds of the large sweep that once lost a sequence: a splatter
                                           // line before a call, a next tone not waited for, a short
                                           // tone's second line with its start late, noise under a mixed
                                           // service, a mixed clear's edges.
                                           NoiseCase{10, 1.0, {1012, 1065, 1079, 1091}, "snr10Found"},
                                           NoiseCase{0, 1.0, {1006, 1040, 1093}, "snr0Found"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two calls of the large sweep at 10 dB (seed 1022): a line opened on the
// noise after the first call's 1547 Hz tone, searched back over that tone,
// ends 35 ms before the next call, inside the pause another encoder may
// leave between two tones. It is the rest of a tone already reported and
// must not make the next call doubtful. Only the stretch of the recording
// around the two is fed, from a spectrum boundary of the whole (where the
// hops fall decides which lines open).
TEST(RecogniserSweepFound, RestOfAReportedToneBeforeTheNextCall) {
  std::vector<Sent> seqs = sendable();
  const std::vector<std::int16_t> all = toSamples(noisyRecording(seqs, 8000, 10.0, 1022));
  const std::size_t first = 94;
  ASSERT_GT(seqs.size(), first + 2);
  ASSERT_TRUE(seqs[first].kind == Kind::Channel && seqs[first].number == 27 && seqs[first].modes == 4u);
  ASSERT_TRUE(seqs[first + 1].kind == Kind::Channel && seqs[first + 1].number == 28 && seqs[first + 1].modes == 4u);
  const std::int64_t from = (seqs[first].start - 4000) / Recogniser::kHop * Recogniser::kHop;
  const std::int64_t to = seqs[first + 2].start - 4000;
  const std::vector<std::int16_t> part(all.begin() + from, all.begin() + to);
  std::vector<Sent> two(seqs.begin() + std::ptrdiff_t(first), seqs.begin() + std::ptrdiff_t(first + 2));
  for (Sent& s : two) s.start -= from;
  const Score s = score(recognise(part), two);
  EXPECT_EQ(s.right, 2);
  EXPECT_EQ(s.wrong + s.extra + s.duplicated + s.unknown, 0);
}

// A clock shift of up to 1 % either way: the same calls, measured at the
// shifted frequencies.
TEST(RecogniserShift, OnePercentEitherWay) {
  for (const double shift : {-0.01, -0.005, 0.005, 0.01}) {
    std::vector<Sent> seqs = sendable();
    const Score s = score(recognise(toSamples(recording(seqs, 8000, shift))), seqs, shift);
    EXPECT_EQ(s.right, int(seqs.size())) << "shift " << shift;
    EXPECT_EQ(s.wrong + s.extra + s.duplicated, 0) << "shift " << shift;
    EXPECT_LE(s.worstHzError, 0.05) << "shift " << shift;
  }
}

// Tones more than 1.6 % away from every tone of the plan and the fixed
// tones are never taken for calls, whatever their lengths: pairs and single
// tones of every call length at such frequencies give "unknown" or nothing.
TEST(RecogniserShift, FarTonesNeverCalls) {
  std::vector<std::int32_t> plan(ToneTable.begin() + 1, ToneTable.end());
  plan.insert(plan.end(), ServiceTones.begin() + 1, ServiceTones.end());
  plan.insert(plan.end(), {ClearTone, TransmitTones[0], TransmitTones[1], PilotTone});
  std::vector<std::int32_t> far;
  for (std::int32_t f = 600; f <= 3500; f += 23)
    if (std::all_of(plan.begin(), plan.end(), [&](std::int32_t p) { return std::fabs(double(f) / p - 1.0) > 0.0165; }))
      far.push_back(f);
  ASSERT_GT(far.size(), 40u);
  std::vector<Sent> seqs;
  for (std::size_t i = 0; i + 1 < far.size(); i += 2) {
    const int pattern = int(i / 2) % 5;
    ToneSequence s = pattern == 0   ? channelSequence(0, 1)
                     : pattern == 1 ? channelSequence(1, 1)
                     : pattern == 2 ? transmitSequence()
                     : pattern == 3 ? serviceSequence(1, 1)
                                    : clearSequence(0);
    s.firstHz = far[i];
    s.secondHz = s.switchBlock < 0 ? far[i] : far[i + 1];
    seqs.push_back({Kind::Unknown, 0, 0, s});
  }
  for (const Record& r : recognise(toSamples(recording(seqs, 8000)))) EXPECT_EQ(r.kind, Kind::Unknown) << toJson(r);
}

// What the input path does to the sound, one case a row.
struct PathCase {
  const char* name;
  double gain;    // of the console's level
  double dc;      // offset in sample units
  bool bandPass;  // 300–3400 Hz, fourth order each side
};

std::vector<double> bandPass(const std::vector<double>& x) {
  // Two second-order high-passes at 300 Hz and two low-passes at 3400 Hz
  // (bilinear Butterworth sections).
  auto section = [](std::vector<double> v, double f, bool high) {
    const double k = std::tan(std::numbers::pi * f / kSampleRate), q = std::sqrt(0.5);
    const double norm = 1.0 / (1.0 + k / q + k * k);
    double b0 = high ? norm : k * k * norm, b1 = high ? -2 * norm : 2 * b0, b2 = b0;
    const double a1 = 2 * (k * k - 1) * norm, a2 = (1 - k / q + k * k) * norm;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& s : v) {
      const double y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = s, y2 = y1, y1 = y, s = y;
    }
    return v;
  };
  return section(section(section(section(x, 300, true), 300, true), 3400, false), 3400, false);
}

class RecogniserPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(RecogniserPath, EverySequenceRight) {
  const PathCase c = GetParam();
  std::vector<Sent> seqs = sendable();
  std::vector<double> x = recording(seqs, 8000, 0.0, c.gain);
  if (c.bandPass) x = bandPass(x);
  for (double& s : x) s += c.dc;
  const Score s = score(recognise(toSamples(x)), seqs);
  EXPECT_EQ(s.right, int(seqs.size()));
  EXPECT_EQ(s.wrong + s.extra + s.duplicated, 0);
}

INSTANTIATE_TEST_SUITE_P(Input, RecogniserPath,
                         ::testing::Values(PathCase{"minus50dBFS", 0.00372, 0, false},  // 0.85 × 0.00372 = −50 dBFS
                                           PathCase{"clipped", 3.0, 0, false}, PathCase{"dc", 0.7, 6000, false},
                                           PathCase{"band", 1.0, 0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A channel call with the pilot stream running beside it, the sum clipped
// as the sink clips it: both recognised.
TEST(RecogniserPilot, CallBesideThePilotStream) {
  std::vector<Sent> seqs = {{Kind::Channel, 12, 1u, channelSequence(0, 12)}};
  std::vector<double> x = recording(seqs, 22050);
  addPilotStream(x, 5000, int(x.size() / 1024) - 8);
  const std::vector<Record> got = recognise(toSamples(x));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(identifies(got[0], seqs[0])) << toJson(got[0]);
  EXPECT_EQ(got[1].kind, Kind::Pilot);
  EXPECT_EQ(got[1].modes, 1u);
  EXPECT_NEAR(got[1].start, 5000.0 / kSampleRate, 0.002);
  EXPECT_NEAR(got[1].tones[0].hz, PilotTone, 0.01);
  // Where the sum clips, the pilot's level dips: its mean is within a dB.
  EXPECT_NEAR(got[1].tones[0].dbfs, 20 * std::log10(20000.0 / 32767.0), 1.0);
}

// The pilot stream through a receiver whose level wanders (its AGC, up to
// ±3 dB at up to 2 Hz): still the pilot stream, its start to 2 ms. The same
// wander on a 3300 Hz overtone of a note that sounds with it: never the
// pilot stream.
struct PilotWanderCase {
  const char* name;
  double db, hz, snrDb;
  bool overtone;  // the 3300 Hz tone is the second harmonic of a 1650 Hz note
};

class RecogniserPilotWander : public ::testing::TestWithParam<PilotWanderCase> {};

TEST_P(RecogniserPilotWander, PilotOnlyWhenNothingSoundsBelowIt) {
  const PilotWanderCase c = GetParam();
  const std::int64_t at = 11025;
  for (const int blocks : {12, 40, 75}) {
    std::vector<double> x(std::size_t(at), 0.0);
    addPilotStream(x, at, blocks);
    x.resize(x.size() + 22050, 0.0);
    if (c.overtone)
      for (std::int64_t n = at; n < at + blocks * 1024; ++n)
        x[std::size_t(n)] += 2.0 * 20000.0 * std::sin(2.0 * std::numbers::pi * 1650.0 * double(n) / kSampleRate);
    for (std::size_t n = 0; n < x.size(); ++n)
      x[n] *= std::pow(10.0, c.db / 20.0 * (std::sin(2.0 * std::numbers::pi * c.hz * double(n) / kSampleRate) - 1.0));
    addWhiteNoise(x, 0.5 * 20000.0 * 20000.0 / std::pow(10.0, c.snrDb / 10.0), std::uint32_t(blocks));
    int pilots = 0;
    for (const Record& r : recognise(toSamples(x))) {
      SCOPED_TRACE(toJson(r));
      ASSERT_TRUE(r.kind == Kind::Pilot || r.kind == Kind::Unknown);
      if (r.kind != Kind::Pilot) continue;
      ++pilots;
      EXPECT_NEAR(r.start, double(at) / kSampleRate, 0.002);
    }
    EXPECT_EQ(pilots, c.overtone ? 0 : 1) << blocks << " blocks";
  }
}

INSTANTIATE_TEST_SUITE_P(Agc, RecogniserPilotWander,
                         ::testing::Values(PilotWanderCase{"agc1dB1Hz", 1, 1, 20, false},
                                           PilotWanderCase{"agc3dB2Hz", 3, 2, 20, false},
                                           PilotWanderCase{"agc3dB0p5Hz", 3, 0.5, 20, false},
                                           PilotWanderCase{"agc3dB2HzAt6dB", 3, 2, 6, false},
                                           PilotWanderCase{"overtoneAgc3dB2Hz", 3, 2, 20, true},
                                           PilotWanderCase{"overtoneAgc3dB0p5Hz", 3, 0.5, 20, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A call cut by the next action (the output resets and the next sequence
// follows at once or a few tens of samples later): the second is
// recognised, the cut one is never reported as a call of the plan.
struct CutCase {
  ConsoleMode mode;
  int cutChannel, nextChannel;
  std::vector<int> keepMs;  // where the first is cut
};

class RecogniserCut : public ::testing::TestWithParam<CutCase> {};

TEST_P(RecogniserCut, SecondRecognisedCutOneNeverACall) {
  const CutCase c = GetParam();
  const ToneSequence next = channelSequence(c.mode, c.nextChannel);
  for (const int keepMs : c.keepMs) {
    for (const int gapSamples : {0, 30, 60, 200}) {
      std::vector<double> x;
      appendSilence(x, 11025);
      std::vector<double> cut;
      appendSequence(cut, channelSequence(c.mode, c.cutChannel));
      cut.resize(std::size_t(keepMs * kSampleRate / 1000));
      x.insert(x.end(), cut.begin(), cut.end());
      appendSilence(x, gapSamples);
      const std::int64_t start = std::int64_t(x.size());
      appendSequence(x, next);
      appendSilence(x, 11025);
      const Sent sent{Kind::Channel, c.nextChannel, 1u << c.mode, next, start};
      int right = 0;
      for (const Record& r : recognise(toSamples(x))) {
        if (r.kind == Kind::Unknown) continue;
        EXPECT_TRUE(identifies(r, sent) && std::fabs(r.start - double(start) / kSampleRate) < 0.002)
            << keepMs << " ms kept, gap " << gapSamples << ": " << toJson(r);
        ++right;
      }
      EXPECT_EQ(right, 1) << keepMs << " ms kept, gap " << gapSamples;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, RecogniserCut,
                         ::testing::Values(CutCase{0, 21, 12, {100, 300, 700, 900, 1200}},
                                           CutCase{1, 8, 4, {60, 200, 260, 400}}),
                         [](const auto& info) { return "mode" + std::to_string(info.param.mode); });

// A call cut by the next one on its own first frequency: the new
// sequence starts at phase 0 where the old tone stops, without a pause.
// The new call is recognised with its start to a sample or two; the cut
// one is unknown or nothing, never a call.
class RecogniserCutSameTone : public ::testing::TestWithParam<int> {};

TEST_P(RecogniserCutSameTone, NewCallFromThePhaseJump) {
  const int keepMs = GetParam();
  // Two channels of mode 0 that begin on one frequency.
  ToneSequence cutSeq, next;
  int nextChannel = 0;
  for (int a = 1; a <= kChannelCount && !nextChannel; ++a)
    for (int c = a + 1; c <= kChannelCount && !nextChannel; ++c) {
      if (channelVacant(0, a) || channelVacant(0, c)) continue;
      if (channelSequence(0, a).firstHz != channelSequence(0, c).firstHz) continue;
      cutSeq = channelSequence(0, a);
      next = channelSequence(0, c);
      nextChannel = c;
    }
  ASSERT_NE(nextChannel, 0);
  std::vector<double> x;
  appendSilence(x, 11025);
  std::vector<double> cut;
  appendSequence(cut, cutSeq);
  cut.resize(std::size_t(keepMs * kSampleRate / 1000));
  x.insert(x.end(), cut.begin(), cut.end());
  const std::int64_t start = std::int64_t(x.size());
  appendSequence(x, next);
  appendSilence(x, 11025);
  int right = 0;
  for (const Record& r : recognise(toSamples(x))) {
    SCOPED_TRACE(toJson(r));
    if (r.kind == Kind::Unknown) {
      EXPECT_NEAR(r.start, 11025.0 / kSampleRate, 0.002);
      continue;
    }
    EXPECT_TRUE(r.kind == Kind::Channel && r.channel == nextChannel);
    EXPECT_NEAR(r.start * kSampleRate, double(start), 2.0);
    ++right;
  }
  EXPECT_EQ(right, 1);
}

// (Where the new sequence's phase 0 lies within 0.4 rad of the cut tone's
// phase, about one cut in eight, the two sound as one tone: nothing is said.)
INSTANTIATE_TEST_SUITE_P(KeptMs, RecogniserCutSameTone, ::testing::Values(100, 150, 200, 300, 450, 500, 650, 700),
                         [](const auto& info) { return "kept" + std::to_string(info.param) + "ms"; });

}  // namespace
}  // namespace zant::decode::test
