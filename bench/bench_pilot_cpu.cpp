// CPU share of one core taken by the running pilot path (timer thread,
// producer, merger, stream output, notification thread and the sound
// layer's thread) against the private sound server, and what the producer
// thread spends per block in service: from the end of one hand-off to the
// end of the next it wakes on the clock's signal, computes the cosine and
// hands the block through the merger to the stream output.
// The share is taken in windows of 10 s and reported as their median. The
// baseline, measured first in the same run: one thread woken by its own
// clock every 46.44 ms that does nothing else, the least any paced block
// source costs on this machine at this time. A pilot that is not playing
// after a window is no measurement: "FAILED ..." and exit status 1.
//   bench_pilot_cpu [seconds, default 10]
#include "bench/BenchStats.h"
#include "pilot/ALAudioOut.h"
#include "pilot/ALChannelMerger.h"
#include "pilot/ALSignalGen.h"
#include "pilot/MillisecondTimer.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Sits between the generator and the merger on the producer thread and reads
// that thread's CPU clock around each hand-off.
class ProducerTiming : public zant::SampleReceiver {
 public:
  explicit ProducerTiming(zant::SampleReceiver& next) : next_(next) {}
  void streamStart(const zant::StreamFormat& f) override { next_.streamStart(f); }
  void streamEnd() override { next_.streamEnd(); }
  void streamData(std::span<const std::int16_t> block) override {
    const double in = 1e6 * zant::bench::threadCpuSeconds();
    next_.streamData(block);
    const double out = 1e6 * zant::bench::threadCpuSeconds();
    std::lock_guard lock(m_);
    if (measuring_) {
      if (lastOut_ > 0) perBlock_.push_back(out - lastOut_);
      handOff_.push_back(out - in);
    }
    lastOut_ = out;
  }
  void measure(bool on) {
    std::lock_guard lock(m_);
    measuring_ = on;
  }
  // Median CPU per block of the producer thread, and of its hand-off alone.
  std::pair<double, double> medians() {
    std::lock_guard lock(m_);
    return {zant::bench::percentile(perBlock_, 0.5), zant::bench::percentile(handOff_, 0.5)};
  }
  std::size_t blocks() {
    std::lock_guard lock(m_);
    return handOff_.size();
  }

 private:
  zant::SampleReceiver& next_;
  std::mutex m_;
  // Written by the producer thread, read by main after the run: microseconds.
  std::vector<double> perBlock_, handOff_;
  double lastOut_ = 0;
  bool measuring_ = false;
};

// CPU share of one core that a thread woken every 46.44 ms by its own
// clock takes, measured on its own CPU clock over the given time.
double bareWakeupShare(double seconds) {
  double cpu = 0;
  std::thread t([&] {
    const auto period = std::chrono::nanoseconds(46439909);
    const double c0 = zant::bench::threadCpuSeconds();
    auto next = std::chrono::steady_clock::now();
    const auto end = next + std::chrono::duration<double>(seconds);
    while (next < end) std::this_thread::sleep_until(next += period);
    cpu = zant::bench::threadCpuSeconds() - c0;
  });
  t.join();
  return 100.0 * cpu / seconds;
}

const char* stateName(zant::TALAudioOut::State s) {
  switch (s) {
    case zant::TALAudioOut::State::NoConnection:
      return "no connection";
    case zant::TALAudioOut::State::Prefilling:
      return "prefilling";
    case zant::TALAudioOut::State::Playing:
      return "playing";
    case zant::TALAudioOut::State::Draining:
      return "draining";
  }
  return "?";
}

// The process's CPU share of one core over windows of about 10 s each;
// `playing` is asked after each window and ends the measurement (empty)
// when the pilot has stopped.
std::vector<double> processShares(double seconds, const std::function<bool()>& playing) {
  const int windows = std::max(1, int(seconds / 10.0 + 0.5));
  std::vector<double> shares;
  for (int i = 0; i < windows; ++i) {
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds / windows));
    const double cpu = cpuSeconds() - cpu0;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (!playing()) return {};
    shares.push_back(100.0 * cpu / wall);
  }
  return shares;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zant;
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  // 1. The baseline, with nothing else running in this process.
  const double baseline = bareWakeupShare(std::min(seconds, 10.0));
  TALAudioOut out;
  TALChannelMerger merger;
  TALSignalGen gen;
  ProducerTiming timing(merger);
  gen.setOutput(&timing);
  merger.setOutput(&out);
  // 2. A transmission as "ПРД" starts it; the connection is made first.
  try {
    gen.setEnabled(true);
    out.setEnabled(true);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "no sound server: %s\n", e.what());
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // 3. The steady state, measured in windows while the pilot plays: a pilot
  //    that is not playing costs less and is no measurement at all.
  const auto playing = [&] { return out.state() == TALAudioOut::State::Playing; };
  timing.measure(true);
  const std::vector<double> shares = playing() ? processShares(seconds, playing) : std::vector<double>{};
  timing.measure(false);
  if (shares.empty() || timing.blocks() == 0) {
    std::printf("FAILED: the pilot is not playing (state %s, %zu blocks produced); no measurement\n",
                stateName(out.state()), timing.blocks());
    gen.setEnabled(false);
    out.setEnabled(false);
    return 1;
  }
  std::printf("windows:");
  for (const double s : shares) std::printf(" %.2f", s);
  std::printf(" %%\n");
  const double median = bench::percentile(shares, 0.5);
  std::printf("baseline, a thread woken every 46.44 ms by its own clock: %.3f %% of one core\n", baseline);
  std::printf(
      "pilot running %.0f s: median of %zu windows = %.2f %% of one core, %.1f x the baseline; "
      "notification thread %s\n",
      seconds, shares.size(), median, baseline > 0 ? median / baseline : 0.0,
      threads::priorityName(out.notificationPriority()));
  const auto [perBlock, handOff] = timing.medians();
  std::printf(
      "producer thread per block in service: median %.1f us (wake-up, cosine, hand-off), of which hand-off "
      "%.1f us; %zu blocks\n",
      perBlock, handOff, timing.blocks());
  gen.setEnabled(false);
  out.setEnabled(false);
  return 0;
}
