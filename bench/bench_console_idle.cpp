// Click to sound with the console's tone output idle before the click: the
// tone buffering as it was (80 ms, kept while idle) against the console's
// own (an idle buffer, the sending one asked for when the pointer comes to a
// button and before a sequence), in alternating rounds, with the whole
// console window (off screen, its capture recording the default source) on
// whatever server PULSE_SERVER names.
//
// Each round and buffering, a fresh tone output left idle, then three clicks
// of a channel call (mode 1, channel 5: ten blocks) posted to the button:
//   cold     press and release, nothing before: the first command of a remote
//            client that has just connected;
//   pointer  the pointer enters the button, the click 100 ms later: a hand's
//            way (a click comes a good tenth of a second after the pointer);
//   awake    a click 300 ms after the call before has played.
// A cold and a pointer click each follow an idle spell longer than the
// output's (the old buffering has none; the first also lets a sink settle
// that mixed far ahead while nothing played into it, before the open). Measured: from posting the click to
// the server taking the call's first sample from the stream (its read index,
// asked every half millisecond, passing the call's start; against a
// recording of the sink's monitor that asks nothing of the sink's cycles,
// the same within half a millisecond on PulseAudio). Waits carry a random
// part, so clicks fall on every point of the server's cycles.
//
//   bench_console_idle [ROUNDS=10]
// Prints every click and, per buffering and kind of click, the median.
#include "audio/DeviceError.h"
#include "audio/PulseContext.h"
#include "audio/Result.h"
#include "bench/BenchStats.h"
#include "bench/WindowEvents.h"
#include "console/Unit4.h"
#include "controls/FreeButton.h"

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace zant::bench;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kChannel = 5;
// The tone output's buffering before idle buffers came in.
constexpr zant::sound::OutputBuffering kBefore{zant::sound::kPromptLatencyUsec, 2000, false, 0, 4200000};

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Up to 100 ms more, so that waits made of whole server cycles do not put
// every click on the same point of a cycle.
std::chrono::microseconds jitter() {
  static std::mt19937 random(12345);
  return std::chrono::microseconds(std::uniform_int_distribution<int>(0, 100000)(random));
}

// One click; milliseconds from posting it to the call's first sample taken,
// after the call has played.
std::optional<double> timeClick(zant::TForm1& form) {
  zant::sound::OutputConnection& out = form.audio.output();
  const std::uint64_t from = out.position();
  const std::uint64_t idleCount = form.audio.idleCount();
  const auto t0 = Clock::now();
  postClick(form.ChannelButtons[kChannel]);
  std::optional<double> ms;
  const auto pollEvery = 500us;
  auto nextPoll = Clock::now();
  const bool taken = pumpUntil(
      [&] {
        if (Clock::now() < nextPoll || (form.audio.idleCount() == idleCount && form.audio.outputIdle())) return false;
        nextPoll = Clock::now() + pollEvery;
        std::uint64_t at = 0;
        if (out.serverTaken(&at) == zant::sound::kOk && at > from) ms = msSince(t0);
        return ms.has_value();
      },
      2s);
  if (!taken || !pumpUntil([&] { return form.audio.idleCount() != idleCount && form.audio.outputIdle(); }, 5s))
    return std::nullopt;
  return ms;
}

struct Variant {
  const char* name;
  zant::sound::OutputBuffering buffering;
  std::vector<double> cold, pointer, awake;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 10;
  zant::TForm1 form;
  try {
    form.Loaded();
  } catch (const zant::DeviceError& e) {
    std::fprintf(stderr, "no capture (%s)\n", e.what());
    form.FormCreate();
  }
  form.show();
  form.SelectMode(1);
  if (!form.audio.blocksReady()) {
    std::fprintf(stderr, "no tone output\n");
    return 1;
  }
  const bool pipeWire = zant::sound::PulseContext::instance().runsOnPipeWire();
  const zant::sound::OutputBuffering after = zant::Audio::toneBuffering();
  const auto idleSpell = std::chrono::microseconds(after.idleAfterUsec) + 1s;
  std::vector<Variant> variants{{"before", kBefore, {}, {}, {}}, {"after", after, {}, {}, {}}};
  std::printf("server: %s; %d rounds; idle spells of %.1f s\n", pipeWire ? "PipeWire" : "PulseAudio", rounds,
              std::chrono::duration<double>(idleSpell).count());
  for (int r = 0; r < rounds; ++r) {
    for (Variant& v : variants) {
      form.audio.CloseWaveOut();
      form.audio.useBuffering(v.buffering);
      if (form.audio.OpenWaveOut() != 0) {
        std::fprintf(stderr, "the tone output did not open\n");
        return 1;
      }
      pumpFor(idleSpell + jitter());
      const auto cold = timeClick(form);
      pumpFor(idleSpell + jitter());
      postEnter(form.ChannelButtons[kChannel]);
      pumpFor(100ms);
      const auto pointer = timeClick(form);
      pumpFor(300ms + jitter());
      const auto awake = timeClick(form);
      if (!cold || !pointer || !awake) {
        std::fprintf(stderr, "%s: a call was not taken\n", v.name);
        return 1;
      }
      v.cold.push_back(*cold);
      v.pointer.push_back(*pointer);
      v.awake.push_back(*awake);
      std::printf("round %d %s: cold %.2f ms, pointer %.2f ms, awake %.2f ms\n", r + 1, v.name, *cold, *pointer,
                  *awake);
      std::fflush(stdout);
    }
  }
  std::printf("\nclick to the call's first sample taken by the server, median of %d:\n", rounds);
  for (Variant& v : variants)
    std::printf("%-7s cold %6.2f ms   pointer first %6.2f ms   awake %6.2f ms\n", v.name,
                zant::bench::percentile(v.cold, 0.5), zant::bench::percentile(v.pointer, 0.5),
                zant::bench::percentile(v.awake, 0.5));
  form.audio.useBuffering(after);
  form.FormDestroy();
  return 0;
}
