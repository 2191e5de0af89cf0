// Cost of one pilot block on the producer thread: the cosine alone, and the
// whole path (cosine, merger, queueing on an open connection of the private
// sound server; PULSE_SERVER must point at it).
#include "audio/StreamReceiver.h"
#include "pilot/ALAudioOut.h"
#include "pilot/ALChannelMerger.h"
#include "pilot/PilotFormat.h"
#include "pilot/ToneBlock.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

using namespace zant;

void BM_ToneBlock(benchmark::State& state) {
  pilot::ToneBlock tone;
  tone.start(3300.0, 22050, 20000, 0.0);
  std::array<std::int16_t, pilot::kBlockSamples> block{};
  for (auto _ : state) {
    tone.fill(block);
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ToneBlock)->Repetitions(5);

// Blocks per connection before it is reopened (outside the timing), so the
// pool never runs dry and every block really is written.
constexpr int kBlocksPerConnection = 32;

void BM_ProduceAndHandOff(benchmark::State& state) {
  TALAudioOut out;
  TALChannelMerger merger;
  merger.setOutput(&out);
  merger.streamStart(pilot::pilotFormat());
  try {
    out.setEnabled(true);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  pilot::ToneBlock tone;
  tone.start(3300.0, 22050, 20000, 0.0);
  std::array<std::int16_t, pilot::kBlockSamples> block{};
  int written = 0;
  for (auto _ : state) {
    tone.fill(block);
    merger.streamData(block);
    if (++written == kBlocksPerConnection) {
      state.PauseTiming();
      out.setEnabled(false);
      out.setEnabled(true);
      written = 0;
      state.ResumeTiming();
    }
  }
  out.setEnabled(false);
}
BENCHMARK(BM_ProduceAndHandOff)->Repetitions(5)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
