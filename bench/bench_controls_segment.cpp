// Segment text display: paint with a warm cache, first paint after a resize,
// and the frequency display's share of one core at 86 text changes a second.
#include "bench/BenchStats.h"
#include "controls/ILSegmentText.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using zant::TILSegmentText;
using zant::bench::threadCpuSeconds;

void setUp(TILSegmentText& d, QSize size, int cols, TILSegmentText::SegmentsType type) {
  d.resize(size);
  d.setCols(cols);
  d.setSegmentsType(type);
}

void BM_StatusPaintWarm(benchmark::State& state) {
  TILSegmentText d;
  setUp(d, {281, 40}, 13, TILSegmentText::stSixteen);
  d.setText("PRD-2227/2295");
  QImage image(d.size(), QImage::Format_ARGB32_Premultiplied);
  d.render(&image);  // builds the cache and the glyph images
  for (auto _ : state) {
    d.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_StatusPaintWarm)->Unit(benchmark::kMicrosecond);

void BM_StatusFirstPaintAfterResize(benchmark::State& state) {
  TILSegmentText d;
  setUp(d, {281, 40}, 13, TILSegmentText::stSixteen);
  d.setText("PRD-2227/2295");
  QImage image(QSize(282, 40), QImage::Format_ARGB32_Premultiplied);
  int width = 281;
  for (auto _ : state) {
    width = width == 281 ? 282 : 281;
    d.resize(width, 40);
    d.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.counters["builds"] = d.cacheBuilds();
}
BENCHMARK(BM_StatusFirstPaintAfterResize)->Unit(benchmark::kMillisecond);

// One update of the frequency display: a new text and the repaint it causes.
void BM_FrequencyUpdate(benchmark::State& state) {
  TILSegmentText d;
  setUp(d, {108, 40}, 5, TILSegmentText::stSeven);
  QStringList texts;
  for (int k = 0; k < 128; ++k) texts << QString::number(std::lrint(k * 86.1328125));
  QImage image(d.size(), QImage::Format_ARGB32_Premultiplied);
  for (const QString& t : texts) {  // every glyph image once, as after a while of running
    d.setText(t);
    d.render(&image);
  }
  qsizetype next = 0;
  const double cpuStart = threadCpuSeconds();
  for (auto _ : state) {
    d.setText(texts[next]);
    next = (next + 1) % texts.size();
    d.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
  const double cpuPerUpdate = (threadCpuSeconds() - cpuStart) / state.iterations();
  state.counters["cpu_percent_at_86_per_s"] = cpuPerUpdate * 86 * 100;
}
BENCHMARK(BM_FrequencyUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
