// Tone output: queueing the longest action (80 blocks with the pilot mix,
// fill and write), the fill of one block, and the time from a sequence's
// first write to its first sample leaving the sound server.
#include "audio/Result.h"
#include "console/Audio.h"
#include "console/ToneSynth.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

zant::Audio& openAudio() {
  static zant::Audio audio;
  static bool opened = [] {
    audio.SetWaveFormat();
    return audio.OpenWaveOut() == 0;
  }();
  (void)opened;
  return audio;
}

void BM_FillToneBlock(benchmark::State& state) {
  std::uint8_t block[zant::Audio::kBlockBytes];
  std::int32_t count = 0;
  for (auto _ : state) {
    zant::fillTone(block, zant::Audio::kBlockSamples, 2100, count, 22050);
    benchmark::DoNotOptimize(block);
    count = (count + zant::Audio::kBlockSamples) % (80 * zant::Audio::kBlockSamples);
  }
}
BENCHMARK(BM_FillToneBlock);

void BM_FillPilotToneBlock(benchmark::State& state) {
  std::uint8_t block[zant::Audio::kBlockBytes];
  std::int32_t count = 0;
  for (auto _ : state) {
    zant::fillToneWithPilot(block, zant::Audio::kBlockSamples, 2100, count, 22050);
    benchmark::DoNotOptimize(block);
    count = (count + zant::Audio::kBlockSamples) % (80 * zant::Audio::kBlockSamples);
  }
}
BENCHMARK(BM_FillPilotToneBlock);

// The formula sample by sample, for comparison with the fast fill.
void BM_FillPilotToneBlockDirect(benchmark::State& state) {
  std::uint8_t block[zant::Audio::kBlockBytes];
  for (auto _ : state) {
    for (int i = 0; i < zant::Audio::kBlockSamples; ++i) {
      const std::int16_t s = zant::toneWithPilotSample(2100, 40 * 1103 + i, 22050);
      block[2 * i] = std::uint8_t(s & 0xFF);
      block[2 * i + 1] = std::uint8_t(std::uint16_t(s) >> 8);
    }
    benchmark::DoNotOptimize(block);
  }
}
BENCHMARK(BM_FillPilotToneBlockDirect);

// The longest action: reset, then 80 blocks filled with the pilot mix and
// written, as the controller queues them (without the event processing).
void BM_QueueLongestAction(benchmark::State& state) {
  zant::Audio& audio = openAudio();
  if (!audio.blocksReady()) {
    state.SkipWithError("no sound server");
    return;
  }
  audio.ToneFrequency = 2100;
  for (auto _ : state) {
    audio.ResetWaveOut();
    audio.SampleCount = 0;
    for (int b = 0; b < zant::Audio::kBlockCount; ++b) {
      audio.FillPilotToneBlock(b);
      if (audio.WriteBlock(b) != zant::sound::kOk) state.SkipWithError("block refused");
      audio.SampleCount += zant::Audio::kBlockSamples;
    }
  }
  audio.ResetWaveOut();
}
BENCHMARK(BM_QueueLongestAction)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Click to sound: after a sequence's first block is written, the server's
// latency report says when its first sample is heard.
void BM_ClickToSound(benchmark::State& state) {
  zant::Audio& audio = openAudio();
  if (!audio.blocksReady()) {
    state.SkipWithError("no sound server");
    return;
  }
  audio.ToneFrequency = 1071;
  for (auto _ : state) {
    audio.ResetWaveOut();
    audio.SampleCount = 0;
    audio.FillToneBlock(0);
    if (audio.WriteBlock(0) != zant::sound::kOk) state.SkipWithError("block refused");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::uint64_t usec = 0;
    if (audio.output().latencyUsec(&usec) != zant::sound::kOk) state.SkipWithError("no latency");
    // What is still queued after the block: the part of the latency that
    // comes after the first sample.
    const double firstSampleMs = usec / 1000.0 - 50.02 + 5.0;
    state.SetIterationTime(firstSampleMs / 1000.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  audio.ResetWaveOut();
}
BENCHMARK(BM_ClickToSound)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
