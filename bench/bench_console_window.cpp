// Full repaint of the console window's client area (621 × 537): rendered
// into an image (grab), repainted on screen, and repainted after a mode
// change (the 30 channel buttons recompose their pictures). A plain window
// of the same size, only its background, is the yardstick of the same run.
// Off screen; the capture runs when a sound server is reachable, so the
// views have something to draw.
#include "audio/DeviceError.h"
#include "console/Unit4.h"

#include <QApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Made on first use, released in main while the application still exists.
std::unique_ptr<zant::TForm1> gForm;
std::unique_ptr<QWidget> gPlain;

zant::TForm1& consoleWindow() {
  if (!gForm)
    gForm = [] {
      auto f = std::make_unique<zant::TForm1>();
      try {
        f->Loaded();
      } catch (const zant::DeviceError& e) {
        std::fprintf(stderr, "no capture (%s): the views stay empty\n", e.what());
        f->FormCreate();
      }
      f->show();
      QApplication::processEvents();
      return f;
    }();
  return *gForm;
}

QWidget& plainWindow() {
  if (!gPlain)
    gPlain = [] {
      auto p = std::make_unique<QWidget>();
      p->setFixedSize(621, 537);
      p->setAutoFillBackground(true);
      QPalette pal = p->palette();
      pal.setColor(QPalette::Window, QColor(128, 128, 128));
      p->setPalette(pal);
      p->show();
      QApplication::processEvents();
      return p;
    }();
  return *gPlain;
}

void BM_ConsoleWindowGrab(benchmark::State& state) {
  zant::TForm1& form = consoleWindow();
  for (auto _ : state) {
    QPixmap image = form.grab();
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_ConsoleWindowGrab)->Unit(benchmark::kMicrosecond);

void BM_ConsoleWindowRepaint(benchmark::State& state) {
  zant::TForm1& form = consoleWindow();
  for (auto _ : state) form.repaint();
}
BENCHMARK(BM_ConsoleWindowRepaint)->Unit(benchmark::kMicrosecond);

// Mode 1 then mode 0, each followed by a full repaint: every channel
// button's colour, caption and picture change.
void BM_ConsoleWindowRepaintAfterModeChange(benchmark::State& state) {
  zant::TForm1& form = consoleWindow();
  int mode = 1;
  for (auto _ : state) {
    form.SelectMode(mode);
    form.repaint();
    mode = 1 - mode;
  }
  form.SelectMode(0);
}
BENCHMARK(BM_ConsoleWindowRepaintAfterModeChange)->Unit(benchmark::kMicrosecond);

void BM_PlainWindowGrab(benchmark::State& state) {
  QWidget& w = plainWindow();
  for (auto _ : state) {
    QPixmap image = w.grab();
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_PlainWindowGrab)->Unit(benchmark::kMicrosecond);

void BM_PlainWindowRepaint(benchmark::State& state) {
  QWidget& w = plainWindow();
  for (auto _ : state) w.repaint();
}
BENCHMARK(BM_PlainWindowRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gForm) gForm->FormDestroy();
  gForm.reset();
  gPlain.reset();
  return 0;
}
