// Paint cost of the lit button: composing one 89 x 33 channel button in each
// look, and repainting a console-sized window with all 41 buttons.
#include "controls/Fonts.h"
#include "controls/FreeButton.h"
#include "controls/FreeButtonPainter.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

namespace {

using zant::FreeButtonPainter;
using zant::FreeButtonState;
using zant::TFreeButton;

QFont buttonFont() { return zant::fontFromHeight("Verdana", -13); }

void BM_ComposeChannelButton(benchmark::State& st) {
  FreeButtonState s;
  s.size = QSize(89, 33);
  s.drawColor = 276846656;
  s.backColor = 0xFCF8F4;
  s.caption = "01";
  s.font = buttonFont();
  s.pressed = st.range(0) != 0;
  for (auto _ : st) benchmark::DoNotOptimize(FreeButtonPainter::render(s));
  st.SetLabel(s.pressed ? "down" : "up");
}
BENCHMARK(BM_ComposeChannelButton)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The 41 buttons at their places in a 621 x 537 window.
struct Console {
  QWidget window;
  std::vector<TFreeButton*> buttons;

  Console() {
    window.resize(621, 537);
    auto add = [&](int x, int y, int w, int h, std::uint32_t color, const char* caption) {
      auto* b = new TFreeButton(&window);
      b->setGeometry(x, y, w, h);
      b->setBackColor(0xFCF8F4);
      b->setButtonFont(buttonFont());
      b->setDrawColor(color);
      b->setCaption(QString::fromUtf8(caption));
      buttons.push_back(b);
    };
    const std::array<int, 5> lefts = {36, 158, 280, 400, 520};
    for (int n = 1; n <= 30; ++n)
      add(lefts[(n - 1) / 6], 288 + 32 * ((n - 1) % 6), 89, 33, 276846656, QString::number(n).toUtf8().constData());
    add(406, 496, 209, 33, 0x444444, "О Т Б О Й");
    add(10, 496, 69, 33, 669890, "ТАНГ.");
    for (int i = 0; i < 4; ++i) add(std::array{190, 241, 293, 344}[i], 496, 49, 33, 3438629, "ДСП");
    add(36, 240, 181, 33, 8411200, "З А Н Т");
    add(232, 240, 181, 33, 271603776, "С Р 34 - С И П 1");
    add(428, 240, 181, 33, 19089010, "С Р 34 - С И П 2");
    add(80, 496, 49, 33, 4342527, "ПРД");
    add(128, 496, 49, 33, 0x444444, "ПРМ");
    window.show();
    QApplication::processEvents();
  }
};

// Arg 1: every button recomposed (its colour changed), as after a mode
// change; arg 0: the composed pictures reused, as for an expose.
void BM_RepaintConsoleButtons(benchmark::State& st) {
  Console console;
  const bool recompose = st.range(0) != 0;
  std::uint32_t color = 276846656;
  for (auto _ : st) {
    if (recompose) {
      color = color == 276846656 ? 271603776 : 276846656;
      for (TFreeButton* b : console.buttons) b->setDrawColor(color);
    }
    console.window.repaint();
  }
  st.SetLabel(recompose ? "41 recomposed" : "41 cached");
}
BENCHMARK(BM_RepaintConsoleButtons)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace

// Widgets and fonts need an application, made before the benchmarks run and
// ended after them (one left to the static destructors crashed at exit).
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  zant::installFontSubstitutes();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
