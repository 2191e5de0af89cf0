// Sound that holds no call gives no record other than "unknown": half an
// hour each of white, pink and brown noise, music-like sound and speech
// (the false-call rate over a hundred hours is bench/bench_decode_false).
// Noise gives none at all: "unknown" is for steady tones, not for the
// wanderings of coloured noise.
#include "decode_support.h"
#include "false_inputs.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace zant::decode::test {
namespace {

struct FalseCase {
  const char* name;
  std::function<std::unique_ptr<Source>(double seconds)> make;
  bool noise = false;  // no record at all, unknown neither
};

class RecogniserNoFalseReport : public ::testing::TestWithParam<FalseCase> {};

TEST_P(RecogniserNoFalseReport, OnlyUnknown) {
  const double seconds = falseInputSeconds();
  const std::unique_ptr<Source> source = GetParam().make(seconds);
  int unknown = 0;
  Recogniser recogniser([&](const Record& r) {
    if (r.kind == Kind::Unknown) {
      ++unknown;
      if (GetParam().noise) ADD_FAILURE() << "noise taken for a steady tone: " << toJson(r);
      return;
    }
    ADD_FAILURE() << toJson(r);
  });
  std::vector<double> block(1024);
  std::vector<std::int16_t> samples(1024);
  for (std::int64_t n = 0; n < std::int64_t(seconds * kSampleRate); n += 1024) {
    source->fill(block);
    for (std::size_t i = 0; i < block.size(); ++i)
      samples[i] = std::int16_t(std::clamp(std::lrint(block[i]), -32768L, 32767L));
    recogniser.feed(samples);
  }
  recogniser.finish();
  RecordProperty("unknown", unknown);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RecogniserNoFalseReport,
    ::testing::Values(FalseCase{"white", [](double) { return std::make_unique<WhiteNoise>(21); }, true},
                      FalseCase{"pink", [](double) { return std::make_unique<PinkNoise>(22); }, true},
                      FalseCase{"brown", [](double) { return std::make_unique<BrownNoise>(25); }, true},
                      FalseCase{"music", [](double) { return std::make_unique<MusicLike>(23); }},
                      // Notes whose overtones lie near 3300 Hz (C#6, G#6, G#5, and
                      // C#4 and C#5 doubling C#6): never the pilot stream.
                      FalseCase{"overtones",
                                [](double) {
                                  return std::make_unique<MusicLike>(24, std::vector<int>{85, 92, 80, 61, 73});
                                }},
                      FalseCase{"speech",
                                [](double seconds) {
                                  auto speech = std::make_unique<Speech>(seconds, 24);
                                  // Half an hour of speech, not the same minutes again and again.
                                  EXPECT_GE(speech->seconds(), seconds) << "espeak-ng spoke too little";
                                  return speech;
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zant::decode::test
