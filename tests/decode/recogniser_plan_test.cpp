// Each record measured against the plan: the plan's frequency and length
// per tone, the errors in hertz and percent and in milliseconds and
// percent, the level's wander and the pause between the tones; on the
// console's own sound all near zero, on another encoder's what it did.
#include "other_encoders.h"

#include <gtest/gtest.h>

namespace zant::decode::test {
namespace {

Sent firstTwoToneChannel() {
  for (const Sent& s : sendable())
    if (s.kind == Kind::Channel && s.seq.switchBlock >= 0) return s;
  return {};
}

TEST(RecogniserAgainstPlan, ConsoleCallOnPlan) {
  std::vector<Sent> seqs = {firstTwoToneChannel()};
  const std::vector<Record> got = recognise(toSamples(recording(seqs, 11025)));
  ASSERT_EQ(got.size(), 1u);
  const Record& r = got[0];
  SCOPED_TRACE(toJson(r));
  const double planHz[2] = {double(seqs[0].seq.firstHz), double(seqs[0].seq.secondHz)};
  for (int t = 0; t < 2; ++t) {
    const ToneMeasure& m = r.tones[std::size_t(t)];
    EXPECT_EQ(m.planHz, planHz[t]);
    EXPECT_NEAR(m.planMs, seqs[0].seq.firstBlocks() * 1000.0 * kToneBlockSamples / kSampleRate, 0.05);
    EXPECT_NEAR(m.hzError(), 0.0, 0.01);
    EXPECT_NEAR(m.msError(), 0.0, 2.0);
    EXPECT_NEAR(m.wanderDb, 0.0, 0.1);
  }
  EXPECT_NEAR(r.gapMs, 0.0, 0.5);
  EXPECT_NE(toJson(r).find("\"plan\":[{\"hz\":"), std::string::npos);
}

// Another encoder: tones 10 % long, 0.5 % high, 20 ms apart, the level
// wandering ±2 dB: each measured as sent.
TEST(RecogniserAgainstPlan, OtherEncoderOffPlanMeasured) {
  Condition c;
  c.lengthFactor = 1.10;
  c.hzError = {0.005, 0.005};
  c.gapMs = 20;
  c.agcDb = 2;
  c.agcHz = 1;
  std::vector<Sent> seqs = {firstTwoToneChannel()};
  std::vector<SentOther> sent;
  const std::vector<Record> got = recognise(toSamples(otherRecording(seqs, sent, c, 30.0, 5)));
  ASSERT_EQ(got.size(), 1u);
  const Record& r = got[0];
  SCOPED_TRACE(toJson(r));
  ASSERT_TRUE(identifies(r, seqs[0]));
  for (int t = 0; t < 2; ++t) {
    const ToneMeasure& m = r.tones[std::size_t(t)];
    EXPECT_NEAR(m.hzErrorPct(), 0.5, 0.01);
    EXPECT_NEAR(m.msErrorPct(), 10.0, 0.5);
    EXPECT_GT(m.wanderDb, 1.0);
    EXPECT_LT(m.wanderDb, 4.5);
  }
  EXPECT_NEAR(r.gapMs, 20.0, 2.0);
  EXPECT_NE(toText(r).find("gap 2"), std::string::npos) << toText(r);
}

// Unknown sounds say nothing about the plan.
TEST(RecogniserAgainstPlan, UnknownHasNoPlan) {
  std::vector<double> x(22050, 0.0);
  for (int n = 0; n < 11025; ++n) x.push_back(20000.0 * std::sin(2 * std::numbers::pi * 900.0 * n / kSampleRate));
  x.resize(x.size() + 22050, 0.0);
  const std::vector<Record> got = recognise(toSamples(x));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, Kind::Unknown);
  EXPECT_EQ(got[0].tones[0].planHz, 0.0);
  EXPECT_EQ(toJson(got[0]).find("\"plan\""), std::string::npos);
}

}  // namespace
}  // namespace zant::decode::test
