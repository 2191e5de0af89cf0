// The capture against a sound server (PULSE_SERVER): what the hand-off itself
// costs per block (notice to consumers plus re-queue, consumers excluded),
// how late each block is handed on after its last sample was recorded, and
// what the capture costs the sound server's daemon.
//   bench_monitor_capture [seconds, default 60] [daemon pid]
//
// Lateness: the sound card's clock puts the end of block k at
// T0 + (k + 1) × 1024 / 22050 s. T0 is taken from the earliest block (its
// lateness is the server's own minimum, the fragment it must fill first), so
// the figures are the hand-off delay beyond that floor; the server's own
// latency of the source is printed beside them.
#include "bench/BenchStats.h"
#include "monitor/ALAudioIn.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace zant;
using bench::percentile;
using Clock = std::chrono::steady_clock;

class NullConsumer : public SampleReceiver {
 public:
  void streamStart(const StreamFormat&) override {}
  void streamData(std::span<const std::int16_t> v) override { sum_ += v[0]; }
  void streamEnd() override {}

 private:
  long sum_ = 0;
};

double cpuSeconds(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(f, line);
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoul(field);
    if (i == 15) stime = std::stoul(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Daemon CPU as a share of one core over `seconds`.
double daemonShare(int pid, double seconds) {
  const double c0 = cpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  return 100.0 * (cpuSeconds(pid) - c0) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  const int daemon = argc > 2 ? std::atoi(argv[2]) : 0;

  double idleShare = 0;
  if (daemon > 0) idleShare = daemonShare(daemon, seconds);

  std::mutex m;
  // Written by the capture thread, read here after Stop: one timing per block.
  std::vector<HandOffTiming> timings;
  timings.reserve(std::size_t(seconds * 25) + 100);
  NullConsumer consumer;
  TALAudioIn capture;
  capture.addOutput(&consumer);
  capture.setHandOffProbe([&](const HandOffTiming& t) {
    std::lock_guard lock(m);
    timings.push_back(t);
  });
  const auto started = Clock::now();
  capture.Start();
  const double busyShare = daemon > 0 ? daemonShare(daemon, seconds) : 0;
  if (daemon <= 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  // The source's latency for the reader of the figures; without pactl none.
  if (std::system("pactl list sources 2>/dev/null | grep -E '^\\s*(Name|Latency):' | sed 's/^\\s*/  source /'") != 0)
    std::fputs("  source: pactl gave no latency\n", stdout);
  capture.Stop();

  std::vector<double> overheadUs, wakeUs, requeueUs, lateMs;
  const double blockSec = 1024.0 / 22050.0;
  double t0 = 1e30;
  for (std::size_t k = 0; k < timings.size(); ++k)
    t0 = std::min(t0,
                  std::chrono::duration<double>(timings[k].consumersIn - started).count() - double(k + 1) * blockSec);
  for (std::size_t k = 0; k < timings.size(); ++k) {
    const HandOffTiming& t = timings[k];
    wakeUs.push_back(std::chrono::duration<double, std::micro>(t.consumersIn - t.returned).count());
    requeueUs.push_back(std::chrono::duration<double, std::micro>(t.requeued - t.consumersOut).count());
    overheadUs.push_back(
        std::chrono::duration<double, std::micro>((t.consumersIn - t.returned) + (t.requeued - t.consumersOut))
            .count());
    const double end = t0 + double(k + 1) * blockSec;
    lateMs.push_back(1000.0 * (std::chrono::duration<double>(t.consumersIn - started).count() - end));
  }
  std::printf("blocks %zu in %.1f s (expected %.1f), capture thread priority: %s\n", timings.size(), elapsed,
              elapsed / blockSec, threads::priorityName(capture.capturePriority()));
  std::printf("hand-off overhead per block: median %.1f us, p99 %.1f us\n", percentile(overheadUs, 0.5),
              percentile(overheadUs, 0.99));
  std::printf("  of which: notice to capture thread median %.1f us, re-queue median %.1f us\n", percentile(wakeUs, 0.5),
              percentile(requeueUs, 0.5));
  std::printf("hand-off delay beyond the earliest block: median %.2f ms, p99 %.2f ms, max %.2f ms\n",
              percentile(lateMs, 0.5), percentile(lateMs, 0.99), percentile(lateMs, 1.0));
  std::printf(
      "first block after start: %.1f ms\n",
      timings.empty() ? 0.0 : std::chrono::duration<double, std::milli>(timings[0].consumersIn - started).count());
  if (daemon > 0)
    std::printf("sound server CPU: %.3f %% idle, %.3f %% while capturing, caused by the capture %.3f %% of a core\n",
                idleShare, busyShare, busyShare - idleShare);
  return 0;
}
