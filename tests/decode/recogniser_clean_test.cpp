// Every sequence of the three modes, exactly as the console makes it, with
// silence between: each recognised in order, measured to the hundredth of
// a hertz and within 2 ms, and nothing else.
#include "decode_support.h"

#include <gtest/gtest.h>

namespace zant::decode::test {
namespace {

TEST(RecogniserClean, EverySequenceInOrderMeasuredExactly) {
  std::vector<Sent> seqs = sendable();
  const std::vector<Record> got = recognise(toSamples(recording(seqs, 11025)));
  ASSERT_EQ(got.size(), seqs.size());
  for (std::size_t i = 0; i < seqs.size(); ++i) {
    const Sent& s = seqs[i];
    const Record& r = got[i];
    SCOPED_TRACE(toJson(r));
    ASSERT_TRUE(identifies(r, s)) << "sequence " << i;
    EXPECT_NEAR(r.start, double(s.start) / kSampleRate, 0.002);
    const int tones = s.seq.switchBlock < 0 ? 1 : 2;
    ASSERT_EQ(r.toneCount, tones);
    const double ms[2] = {s.seq.firstBlocks() * 1000.0 * kToneBlockSamples / kSampleRate,
                          (s.seq.blocks - s.seq.firstBlocks()) * 1000.0 * kToneBlockSamples / kSampleRate};
    const double hz[2] = {double(s.seq.firstHz), double(s.seq.secondHz)};
    for (int t = 0; t < tones; ++t) {
      EXPECT_NEAR(r.tones[t].hz, hz[t], 0.01);
      EXPECT_NEAR(r.tones[t].ms, tones == 1 ? s.seq.blocks * 1000.0 * kToneBlockSamples / kSampleRate : ms[t], 2.0);
      EXPECT_NEAR(r.tones[t].dbfs, 20 * std::log10(s.seq.pilotMix ? kMixToneLevel : kToneLevel), 0.05);
    }
  }
}

}  // namespace
}  // namespace zant::decode::test
