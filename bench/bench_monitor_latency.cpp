// Capture hand-off latency on a real sound server: how long after the last
// sample of a block reaches the process the consumers get that block.
//
// A click is played into the default sink. Two streams record the default
// source (the sink's monitor): a plain record stream that reads 32 samples
// at a time and notes when each read returned, and the capture, whose
// consumer notes when each block is handed on. The click is found in both,
// which lines up their sample counts; the hand-off time of the block that
// holds the click, less the time the plain stream had that block's last
// sample, is one measurement (reported as the iteration time, manual timing).
// Needs PULSE_SERVER (scripts/common.sh: zant_pulse_start).
#include "monitor/ALAudioIn.h"

#include <benchmark/benchmark.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 22050;
constexpr int kThreshold = 10000;  // the click is 20000, the rest silence
constexpr int kBlock = 1024;

bool isClick(std::int16_t s) { return s > kThreshold || s < -kThreshold; }

// Plain record stream on its own thread: every read of 32 samples with the
// time it returned, and where the click starts once it is armed.
class PlainTap {
 public:
  PlainTap() {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.fragsize = 64;
    int err = 0;
    simple_ = pa_simple_new(nullptr, "latency-tap", PA_STREAM_RECORD, nullptr, "tap", &spec, nullptr, &attr, &err);
    if (simple_) thread_ = std::thread([this] { run(); });
  }
  ~PlainTap() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
    if (simple_) pa_simple_free(simple_);
  }
  bool ok() const { return simple_ != nullptr; }

  void arm() {
    std::lock_guard lock(m_);
    click_.reset();
    armed_ = true;
  }
  std::optional<long long> click() const {
    std::lock_guard lock(m_);
    return click_;
  }
  // When the read holding sample `index` returned, if it has.
  std::optional<Clock::time_point> timeOf(long long index) const {
    std::lock_guard lock(m_);
    for (const Read& r : reads_)
      if (index < r.end) return r.when;
    return std::nullopt;
  }

 private:
  struct Read {
    long long end;  // index after the read's last sample
    Clock::time_point when;
  };
  void run() {
    std::int16_t buf[32];
    long long next = 0;
    while (!stop_.load(std::memory_order_acquire)) {
      int err = 0;
      if (pa_simple_read(simple_, buf, sizeof buf, &err) < 0) return;
      const auto when = Clock::now();
      std::lock_guard lock(m_);
      for (int i = 0; i < 32; ++i) {
        if (armed_ && isClick(buf[i])) {
          click_ = next + i;
          armed_ = false;
        }
      }
      next += 32;
      reads_.push_back({next, when});
      // About 3 s kept, enough for a block that is late by a whole queue.
      if (reads_.size() > 2048) reads_.erase(reads_.begin(), reads_.begin() + 1024);
    }
  }

  pa_simple* simple_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Written by the tap thread, read by the benchmark thread: the reads, the
  // click's index.
  mutable std::mutex m_;
  std::vector<Read> reads_;
  bool armed_ = false;
  std::optional<long long> click_;
};

// Consumer of the capture: the hand-off time of the block where the click
// starts, and the click's place in that block.
class ClickConsumer : public zant::SampleReceiver {
 public:
  struct Hit {
    int position;
    Clock::time_point handOff;
  };
  void streamStart(const zant::StreamFormat&) override {}
  void streamEnd() override {}
  void streamData(std::span<const std::int16_t> block) override {
    const auto now = Clock::now();
    std::lock_guard lock(m_);
    if (!armed_) return;
    for (std::size_t i = 0; i < block.size(); ++i) {
      if (isClick(block[i])) {
        hit_ = Hit{int(i), now};
        armed_ = false;
        return;
      }
    }
  }
  void arm() {
    std::lock_guard lock(m_);
    hit_.reset();
    armed_ = true;
  }
  std::optional<Hit> hit() const {
    std::lock_guard lock(m_);
    return hit_;
  }

 private:
  // Written by the capture thread, read by the benchmark thread.
  mutable std::mutex m_;
  bool armed_ = false;
  std::optional<Hit> hit_;
};

// Plays silence, an 8-sample click, silence; returns once it has played.
bool playClick(pa_simple* out) {
  std::vector<std::int16_t> s(3 * kBlock + 8, 0);
  std::fill(s.begin() + kBlock, s.begin() + kBlock + 8, std::int16_t(20000));
  int err = 0;
  return pa_simple_write(out, s.data(), s.size() * 2, &err) == 0 && pa_simple_drain(out, &err) == 0;
}

void BM_CaptureHandOffLatency(benchmark::State& state) {
  if (!std::getenv("PULSE_SERVER")) {
    state.SkipWithError("PULSE_SERVER not set: start a private sound server first");
    return;
  }
  PlainTap tap;
  ClickConsumer consumer;
  zant::TALAudioIn capture;
  capture.addOutput(&consumer);
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
  int err = 0;
  pa_simple* out =
      pa_simple_new(nullptr, "latency-click", PA_STREAM_PLAYBACK, nullptr, "click", &spec, nullptr, nullptr, &err);
  try {
    capture.Start();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  if (!out || !tap.ok()) state.SkipWithError("no sound server");
  double worst = 0.0;
  for (auto _ : state) {
    // 1. Arm both sides, play the click.
    tap.arm();
    consumer.arm();
    if (!playClick(out)) {
      state.SkipWithError("cannot play");
      break;
    }
    // 2. Wait for both to find it and for the tap to have the block's end.
    const auto until = Clock::now() + std::chrono::seconds(3);
    std::optional<double> latency;
    while (!latency && Clock::now() < until) {
      const auto c = tap.click();
      const auto h = consumer.hit();
      if (c && h) {
        if (const auto t = tap.timeOf(*c + (kBlock - 1 - h->position)))
          latency = std::chrono::duration<double>(h->handOff - *t).count();
      }
      if (!latency) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!latency) {
      state.SkipWithError("click not found in both recordings");
      break;
    }
    worst = std::max(worst, *latency);
    // A hand-off can come before the tap's read returned (its thread was
    // not scheduled yet); the time counts as zero then.
    state.SetIterationTime(std::max(*latency, 0.0));
  }
  state.counters["worst_ms"] = worst * 1000.0;
  capture.Stop();
  if (out) pa_simple_free(out);
}
BENCHMARK(BM_CaptureHandOffLatency)->UseManualTime()->Iterations(30)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
