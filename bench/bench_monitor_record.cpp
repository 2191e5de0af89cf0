// What a running recording costs the capture, against the same capture
// without one in the same run: rounds of a phase without recording and a
// phase recording into a fresh file, against the sound server
// (PULSE_SERVER). Per phase: the process's CPU (the recorder's writer
// thread included), the consumers' time per block on the capture thread,
// the hand-off delay, blocks the capture missed and blocks the recorder's
// queue had no room for.
//   bench_monitor_record [seconds a phase, default 60] [rounds, default 5] [flac|wav]
// The defaults record for 5 minutes in all; scripts/bench records 10.
#include "bench/BenchStats.h"
#include "monitor/ALAudioIn.h"
#include "monitor/CaptureRecorder.h"

#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <time.h>
#include <vector>

namespace {

using namespace zant;
using bench::percentile;
using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Phase {
  bool recording = false;
  double cpuShare = 0;  // % of one core
  double seconds = 0;
  std::size_t blocks = 0;
  std::vector<double> consumersUs, lateMs;
};

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string kind = argc > 3 ? argv[3] : "flac";
  QTemporaryDir dir;
  if (!dir.isValid() || seconds <= 0 || rounds <= 0 || (kind != "flac" && kind != "wav")) {
    std::fputs("usage: bench_monitor_record [seconds a phase] [rounds] [flac|wav]\n", stderr);
    return 2;
  }

  std::mutex m;
  // Written by the capture thread, read here between phases.
  std::vector<HandOffTiming> timings;
  timings.reserve(std::size_t(seconds * 2 * rounds * 25) + 100);
  std::vector<std::string> failures;
  CaptureRecorder recorder([&](std::uint64_t, const std::string& path, const std::string& why) {
    std::lock_guard lock(m);
    failures.push_back(path + ": " + why);
  });
  TALAudioIn capture;
  capture.addOutput(&recorder);
  capture.setHandOffProbe([&](const HandOffTiming& t) {
    std::lock_guard lock(m);
    timings.push_back(t);
  });
  capture.Start();
  std::this_thread::sleep_for(std::chrono::seconds(1));  // past the stream's start

  const double blockSec = double(kCaptureBlockSamples) / kSampleRate;
  std::vector<Phase> phases;
  double recordedSeconds = 0;
  for (int r = 0; r < 2 * rounds; ++r) {
    Phase p;
    p.recording = r % 2 == 1;
    std::size_t first = 0;
    {
      std::lock_guard lock(m);
      first = timings.size();
    }
    if (p.recording) {
      const std::string path = dir.filePath(QString("round%1.").arg(r) + QString::fromStdString(kind)).toStdString();
      SoundFileWriter::Made made = SoundFileWriter::create(path, kSampleRate);
      if (!made.file) {
        std::fprintf(stderr, "FAILED: %s: %s\n", path.c_str(), made.why.c_str());
        return 1;
      }
      recorder.start(std::move(made.file));
    }
    const auto t0 = Clock::now();
    const double c0 = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    if (p.recording) {
      recordedSeconds += recorder.recordedSeconds();
      recorder.stop();
      recorder.waitIdle();  // the file finished inside the phase it belongs to
    }
    p.cpuShare = 100.0 * (processCpuSeconds() - c0) / std::chrono::duration<double>(Clock::now() - t0).count();
    p.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::lock_guard lock(m);
    for (std::size_t k = first; k < timings.size(); ++k) {
      const HandOffTiming& t = timings[k];
      p.consumersUs.push_back(std::chrono::duration<double, std::micro>(t.consumersOut - t.consumersIn).count());
      p.lateMs.push_back(std::chrono::duration<double, std::milli>(t.consumersIn - t.returned).count());
    }
    p.blocks = timings.size() - first;
    phases.push_back(std::move(p));
  }
  capture.Stop();

  std::vector<double> cpuOff, cpuOn, added, consumersOff, consumersOn, lateOff, lateOn;
  double missedOff = 0, missedOn = 0;
  for (std::size_t i = 0; i < phases.size(); ++i) {
    const Phase& p = phases[i];
    const double missed = std::max(0.0, p.seconds / blockSec - double(p.blocks) - 1.0);
    (p.recording ? cpuOn : cpuOff).push_back(p.cpuShare);
    (p.recording ? missedOn : missedOff) += missed;
    auto& consumers = p.recording ? consumersOn : consumersOff;
    consumers.insert(consumers.end(), p.consumersUs.begin(), p.consumersUs.end());
    auto& late = p.recording ? lateOn : lateOff;
    late.insert(late.end(), p.lateMs.begin(), p.lateMs.end());
    if (p.recording) added.push_back(p.cpuShare - phases[i - 1].cpuShare);
  }
  std::printf("%d rounds of %.0f s without and %.0f s recording %s\n", rounds, seconds, seconds, kind.c_str());
  std::printf("process CPU without recording: median %.4f %% of one core\n", percentile(cpuOff, 0.5));
  std::printf("process CPU while recording: median %.4f %% of one core\n", percentile(cpuOn, 0.5));
  std::printf("recording's added CPU: median %.4f %% of one core (rounds:", percentile(added, 0.5));
  for (const double a : added) std::printf(" %.4f", a);
  std::printf(")\n");
  std::printf("consumers per block: median %.2f us without, %.2f us recording; p99 %.2f us, %.2f us\n",
              percentile(consumersOff, 0.5), percentile(consumersOn, 0.5), percentile(consumersOff, 0.99),
              percentile(consumersOn, 0.99));
  std::printf("block returned to consumers: p99 %.3f ms without, %.3f ms recording; max %.3f ms, %.3f ms\n",
              percentile(lateOff, 0.99), percentile(lateOn, 0.99), percentile(lateOff, 1.0), percentile(lateOn, 1.0));
  std::printf("blocks missed by the capture: about %.0f without, %.0f recording\n", missedOff, missedOn);
  std::printf("blocks dropped by the recorder: %llu in %.1f s recorded\n",
              static_cast<unsigned long long>(recorder.dropped()), recordedSeconds);
  for (const std::string& f : failures) std::printf("FAILED: %s\n", f.c_str());
  return failures.empty() ? 0 : 1;
}
