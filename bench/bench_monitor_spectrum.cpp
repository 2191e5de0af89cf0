// Cost of the spectrum analyser: one 1024-sample capture block (four 256-point
// transforms, magnitudes, peak, hand-offs, events) against the 46.4 ms a block
// lasts, and one bare 256-point transform as the floor.
#include "monitor/ALSpectrum.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using zant::TALSpectrum;

// A view that only looks at what it is handed.
class NullView : public zant::SpectrumReceiver {
 public:
  void streamStart(const zant::StreamFormat&) override {}
  void streamData(std::span<const double> values) override { benchmark::DoNotOptimize(values.data()); }
  void streamEnd() override {}
};

std::vector<std::int16_t> toneBlock(double frequency) {
  std::vector<std::int16_t> block(1024);
  for (int n = 0; n < 1024; ++n)
    block[n] = static_cast<std::int16_t>(
        std::round(0.85 * 32767.0 * std::sin(2.0 * std::numbers::pi * frequency * n / 22050.0)));
  return block;
}

void BM_AnalyseBlock1024(benchmark::State& state) {
  NullView view;
  TALSpectrum analyser;
  double sum = 0.0;
  analyser.setOutput(&view);
  analyser.OnFrequencyResult = [&sum](TALSpectrum*, std::int32_t, double frequency, double) { sum += frequency; };
  analyser.streamStart(zant::StreamFormat{});
  const std::vector<std::int16_t> block = toneBlock(1000.0);
  for (auto _ : state) analyser.streamData(block);
  benchmark::DoNotOptimize(sum);
  analyser.streamEnd();
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_AnalyseBlock1024)->Repetitions(9)->ReportAggregatesOnly(true);

void BM_BareTransform256(benchmark::State& state) {
  zant::FftwRealPlan plan(256);
  const std::vector<std::int16_t> block = toneBlock(1000.0);
  for (int n = 0; n < 256; ++n) plan.input()[n] = block[n];
  for (auto _ : state) {
    plan.execute();
    benchmark::DoNotOptimize(plan.output()[1][0]);
  }
}
BENCHMARK(BM_BareTransform256)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
