// The recogniser's trace: every stage of a clean two-tone call says what
// it decided, in order, and the trace changes nothing that is reported.
#include "decode_support.h"

#include <gtest/gtest.h>

#include <string>

namespace zant::decode::test {
namespace {

struct Step {
  Recogniser::TraceStep step;
  std::string text;
};

std::vector<Record> traced(const std::vector<std::int16_t>& samples, std::vector<Step>* steps) {
  std::vector<Record> out;
  Recogniser r([&](const Record& rec) { out.push_back(rec); });
  r.setTrace([&](Recogniser::TraceStep s, std::string_view text) { steps->push_back({s, std::string(text)}); });
  r.feed(samples);
  r.finish();
  return out;
}

TEST(RecogniserTrace, CleanCallTracedStageByStage) {
  std::vector<Sent> seqs;
  for (const Sent& s : sendable())
    if (s.kind == Kind::Channel && s.seq.switchBlock >= 0) {
      seqs.push_back(s);
      break;
    }
  ASSERT_EQ(seqs.size(), 1u);
  const std::vector<std::int16_t> samples = toSamples(recording(seqs, 11025));
  std::vector<Step> steps;
  const std::vector<Record> got = traced(samples, &steps);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(toJson(got[0]), toJson(recognise(samples)[0]));
  int closed = 0, judged = 0, sequences = 0, junctions = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    switch (s.step) {
      case Recogniser::TraceStep::LineClosed:
        ++closed;
        break;
      case Recogniser::TraceStep::ToneJudged:
        ++judged;
        // A clean tone is reliable, steady and pure.
        EXPECT_NE(s.text.find("rel 1 steady 1"), std::string::npos);
        EXPECT_NE(s.text.find("pure 1"), std::string::npos);
        break;
      case Recogniser::TraceStep::Junction:
        ++junctions;
        break;
      case Recogniser::TraceStep::Sequence:
        ++sequences;
        EXPECT_GE(judged, 2) << "both tones judged before their sequence";
        break;
      case Recogniser::TraceStep::Wandering:
        ADD_FAILURE() << "a console tone taken for a wandering line";
        break;
    }
  }
  EXPECT_GE(closed, 2);
  EXPECT_GE(judged, 2);
  EXPECT_EQ(sequences, 1);
  EXPECT_GE(junctions, 1) << "the switch found against both tones";
}

// A note whose level wanders, far from every tone of the plan, is traced
// as such and never measured into a record.
TEST(RecogniserTrace, WanderingNoteTracedAndNotReported) {
  std::vector<double> x(22050 * 2, 0.0);
  for (std::size_t n = 0; n < x.size(); ++n) {
    const double t = double(n) / kSampleRate;
    x[n] =
        12000.0 * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3.0 * t)) * std::sin(2 * std::numbers::pi * 440.0 * t);
  }
  std::vector<Step> steps;
  const std::vector<Record> got = traced(toSamples(x), &steps);
  EXPECT_TRUE(got.empty());
  bool wandering = false;
  for (const Step& s : steps) wandering = wandering || s.step == Recogniser::TraceStep::Wandering;
  EXPECT_TRUE(wandering);
}

}  // namespace
}  // namespace zant::decode::test
