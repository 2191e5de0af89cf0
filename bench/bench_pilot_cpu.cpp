// CPU share of one core taken by the running pilot path (timer thread,
// producer, merger, stream output, notification thread and the sound
// layer's thread) against the private sound server.
//   bench_pilot_cpu [seconds, default 10]
#include "pilot/ALAudioOut.h"
#include "pilot/ALChannelMerger.h"
#include "pilot/ALSignalGen.h"
#include "pilot/MillisecondTimer.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zant;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  TALAudioOut out;
  TALChannelMerger merger;
  TALSignalGen gen;
  gen.setOutput(&merger);
  merger.setOutput(&out);
  // 1. A transmission as "ПРД" starts it; the connection is made first.
  try {
    gen.setEnabled(true);
    out.setEnabled(true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "no sound server: %s\n", e.what());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // 2. The steady state, measured.
  const double cpu0 = cpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double cpu = cpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("pilot running %.1f s: cpu %.3f s = %.2f %% of one core; state %s; notification thread %s\n", wall, cpu,
              100.0 * cpu / wall, out.state() == TALAudioOut::State::Playing ? "playing" : "NOT playing",
              audio::priorityName(out.notificationPriority()));
  gen.setEnabled(false);
  out.setEnabled(false);
  return 0;
}
