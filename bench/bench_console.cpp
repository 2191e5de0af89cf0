// Tone output: queueing the longest action (80 blocks with the pilot mix,
// fill and write), the fill of one block, and click to sound: from a click
// on the console window (off screen, its capture recording the default
// source) to the call's first sample at the sink's monitor.
// Needs PULSE_SERVER (scripts/common.sh: zant_pulse_start).
#include "audio/DeviceError.h"
#include "audio/Result.h"
#include "bench/MonitorClock.h"
#include "bench/WindowEvents.h"
#include "console/Audio.h"
#include "console/Unit4.h"
#include "plan/ToneSynth.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace zant::bench;
using Clock = std::chrono::steady_clock;
constexpr zant::ConsoleMode kMode = 1;
constexpr int kChannel = 5;

// The console window and the record stream that hears its calls.
struct Window {
  zant::TForm1 form;
  MonitorClock tap;
};
Window* gWindow = nullptr;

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
// written, as the controller queues them (without the event processing), on
// a tone output of its own, closed again at the end.
void BM_QueueLongestAction(benchmark::State& state) {
  zant::Audio audio;
  audio.SetWaveFormat();
  if (audio.OpenWaveOut() != 0 || !audio.blocksReady()) {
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
  audio.CloseWaveOut();
}
BENCHMARK(BM_QueueLongestAction)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Click to sound as the operator hears it: from the click (press and
// release posted to the window's channel button) to the call's first sample
// at the sink's monitor, found by its samples in a plain record stream and
// timed by the read that brought it. Each call is mode 1, channel 5: ten
// blocks, half a second. Before each click the output has gone idle, 100 ms
// of silence has been recorded and a random 0..50 ms more has passed: the
// recording grows a sink cycle at a time, and without the random part every
// click would come at the same point of the sink's cycle, just after one.
void BM_ClickToSound(benchmark::State& state) {
  if (!gWindow || !gWindow->tap.ok() || !gWindow->form.audio.blocksReady()) {
    state.SkipWithError("no sound server");
    return;
  }
  MonitorClock& tap = gWindow->tap;
  const std::vector<std::int16_t> head = sequenceHead(zant::channelSequence(kMode, kChannel));
  std::mt19937 random(2024);
  for (auto _ : state) {
    pumpUntil([] { return gWindow->form.audio.outputIdle(); });
    const std::size_t quiet = tap.size();
    pumpUntil([&] { return tap.size() > quiet + 2205; });
    pumpFor(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 50000)(random)));
    const std::size_t from = tap.size();
    const auto t0 = Clock::now();
    postClick(gWindow->form.ChannelButtons[kChannel]);
    std::optional<std::size_t> at;
    pumpUntil([&] { return (at = tap.find(head, from)).has_value(); });
    if (!at) {
      state.SkipWithError("the call was not heard");
      return;
    }
    state.SetIterationTime(std::chrono::duration<double>(tap.timeOf(*at) - t0).count());
  }
}
BENCHMARK(BM_ClickToSound)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(30)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Window window;
  try {
    window.form.Loaded();
  } catch (const zant::DeviceError& e) {
    std::fprintf(stderr, "no capture (%s)\n", e.what());
    window.form.FormCreate();
  }
  window.form.show();
  window.form.SelectMode(kMode);
  gWindow = &window;
  benchmark::RunSpecifiedBenchmarks();
  gWindow = nullptr;
  benchmark::Shutdown();
  window.form.FormDestroy();
  return 0;
}
