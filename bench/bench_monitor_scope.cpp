// Cost of the scope views: the hand-off that runs inside the capture's block
// hand-off (copy 1024 samples or 128 magnitudes under the view lock), the
// 100 ms refresh, and one repaint of each view at its window size, rendered
// into an image as the paint system would.
#include "monitor/SLScope.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using zant::TSLScope;

// A 1 kHz tone at 60 % of full scale with a little low-frequency wander.
std::vector<std::int16_t> toneBlock(double phase) {
  std::vector<std::int16_t> block(1024);
  for (int n = 0; n < 1024; ++n) {
    const double t = 2.0 * std::numbers::pi * n / 22050.0;
    block[n] = static_cast<std::int16_t>(
        std::lround(0.6 * 32767.0 * std::sin(1000.0 * t + phase) + 300.0 * std::sin(37.0 * t)));
  }
  return block;
}

// A spectrum with a peak at bin 12 (about 1 kHz) over a ragged floor.
std::vector<double> peakSpectrum(double shift) {
  std::vector<double> m(128);
  for (int k = 1; k < 128; ++k)
    m[k] = 40.0 + 25.0 * std::sin(k * 1.7 + shift) + 9000.0 * std::exp(-(k - 12) * (k - 12) / 2.0);
  m[0] = 0.0;
  return m;
}

void BM_HandOffSamples(benchmark::State& state) {
  TSLScope view(TSLScope::Waveform);
  const auto block = toneBlock(0.0);
  for (auto _ : state) view.streamData(std::span<const std::int16_t>(block));
}
BENCHMARK(BM_HandOffSamples);

void BM_HandOffSpectrum(benchmark::State& state) {
  TSLScope view(TSLScope::Spectrum);
  const auto spectrum = peakSpectrum(0.0);
  for (auto _ : state) view.streamData(std::span<const double>(spectrum));
}
BENCHMARK(BM_HandOffSpectrum);

// Refresh with new data: take the block, move the range, ask for a repaint.
void BM_RefreshWaveform(benchmark::State& state) {
  TSLScope view(TSLScope::Waveform);
  view.resize(300, 167);
  const auto block = toneBlock(0.0);
  for (auto _ : state) {
    view.streamData(std::span<const std::int16_t>(block));
    view.refresh();
  }
}
BENCHMARK(BM_RefreshWaveform);

// One repaint of the view at its window size; a new block before each, so
// the line is traced anew every time, as at every 100 ms refresh.
void repaint(benchmark::State& state, TSLScope::Kind kind) {
  TSLScope view(kind);
  view.resize(kind == TSLScope::Waveform ? QSize(300, 167) : QSize(311, 169));
  QImage image(view.size(), QImage::Format_RGB32);
  const auto a = toneBlock(0.0), b = toneBlock(1.0);
  const auto sa = peakSpectrum(0.0), sb = peakSpectrum(1.0);
  view.render(&image);  // the size-only background is cached by the first paint
  bool flip = false;
  for (auto _ : state) {
    state.PauseTiming();
    if (kind == TSLScope::Waveform) {
      view.streamData(std::span<const std::int16_t>(flip ? a : b));
    } else {
      view.streamData(std::span<const double>(flip ? sa : sb));
    }
    flip = !flip;
    view.refresh();
    state.ResumeTiming();
    view.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
void BM_RepaintWaveform(benchmark::State& state) { repaint(state, TSLScope::Waveform); }
void BM_RepaintSpectrum(benchmark::State& state) { repaint(state, TSLScope::Spectrum); }
BENCHMARK(BM_RepaintWaveform);
BENCHMARK(BM_RepaintSpectrum);

// The first paint after a resize also draws the cached background.
void BM_RepaintAfterResize(benchmark::State& state) {
  TSLScope view(TSLScope::Spectrum);
  QImage image(311, 169, QImage::Format_RGB32);
  const auto s = peakSpectrum(0.0);
  view.streamData(std::span<const double>(s));
  view.refresh();
  bool flip = false;
  for (auto _ : state) {
    state.PauseTiming();
    view.resize(flip ? QSize(311, 169) : QSize(310, 169));
    flip = !flip;
    state.ResumeTiming();
    view.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_RepaintAfterResize);

}  // namespace

// Widgets need an application object; no window is shown.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
