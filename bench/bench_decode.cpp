// Cost of the recogniser per 1024-sample capture block (46.4 ms of sound):
// on white noise (a quiet input: the spectrum and the peak search only), and
// on a recording dense with calls in noise (lines followed chunk by chunk,
// tones measured again as they end); the spectrum analyser's cost of the
// same block is the baseline measured in the same run.
#include "monitor/ALSpectrum.h"
#include "tests/decode/decode_support.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace zant::decode;
using namespace zant::decode::test;

// One minute of white noise at −20 dBFS (RMS).
const std::vector<std::int16_t>& noise() {
  static const std::vector<std::int16_t> samples = [] {
    std::vector<double> x(std::size_t(60 * zant::kSampleRate), 0.0);
    addWhiteNoise(x, std::pow(3277.0, 2), 7);
    return toSamples(x);
  }();
  return samples;
}

// Every sequence of the three modes with 8000 samples between, at 20 dB.
const std::vector<std::int16_t>& calls() {
  static const std::vector<std::int16_t> samples = [] {
    std::vector<Sent> seqs = sendable();
    return toSamples(noisyRecording(seqs, 8000, 20.0, 11));
  }();
  return samples;
}

void feedBlocks(benchmark::State& state, const std::vector<std::int16_t>& input) {
  Recogniser recogniser([](const Record& r) { benchmark::DoNotOptimize(r.start); });
  const std::size_t blocks = input.size() / 1024;
  std::size_t b = 0;
  for (auto _ : state) {
    recogniser.feed(std::span<const std::int16_t>(input).subspan(b * 1024, 1024));
    if (++b == blocks) {
      // Back to the start: a new input, as a stream start makes it.
      state.PauseTiming();
      recogniser.finish();
      recogniser.reset();
      b = 0;
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}

void BM_RecogniseBlockNoise(benchmark::State& state) { feedBlocks(state, noise()); }
BENCHMARK(BM_RecogniseBlockNoise)->MinTime(2.0)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_RecogniseBlockCalls(benchmark::State& state) { feedBlocks(state, calls()); }
// Each repetition runs over most of the recording (about 3 minutes of sound).
BENCHMARK(BM_RecogniseBlockCalls)->MinTime(5.0)->Repetitions(9)->ReportAggregatesOnly(true);

// The baseline: the spectrum analyser of the console's readout on one block.
class NullView : public zant::SpectrumReceiver {
 public:
  void streamStart(const zant::StreamFormat&) override {}
  void streamData(std::span<const double> values) override { benchmark::DoNotOptimize(values.data()); }
  void streamEnd() override {}
};

void BM_AnalyseBlock1024(benchmark::State& state) {
  NullView view;
  zant::TALSpectrum analyser;
  double sum = 0.0;
  analyser.setOutput(&view);
  analyser.OnFrequencyResult = [&sum](zant::TALSpectrum*, std::int32_t, double frequency, double) { sum += frequency; };
  analyser.streamStart(zant::StreamFormat{});
  // The block of the analyser's own benchmark: a 1000 Hz tone.
  std::vector<std::int16_t> block(1024);
  for (int n = 0; n < 1024; ++n)
    block[std::size_t(n)] =
        std::int16_t(std::lround(0.85 * 32767.0 * std::sin(2.0 * std::numbers::pi * 1000.0 * n / 22050.0)));
  for (auto _ : state) analyser.streamData(block);
  benchmark::DoNotOptimize(sum);
  analyser.streamEnd();
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_AnalyseBlock1024)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
