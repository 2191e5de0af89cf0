#pragma once
// MonitorClock: a plain record stream of the default source (on the private
// server, the null sink's monitor) on a thread of its own, keeping every
// sample and the instant the read that brought it returned. A benchmark
// finds a call in it by its samples, as the sound tests do, and takes the
// instant of the read that brought a given sample as the moment that sample
// was at the monitor.
//
// The server sends a monitor's samples on as soon as the sink has mixed
// them, each of the sink's cycles; reads of 32 samples (1.45 ms) stamp each
// such chunk as it comes. The stream asks for fragments of the console's
// capture block (TALAudioIn::BufferSize, 1024 samples) and no shorter: a
// record stream's fragment bounds the cycles of the sink it monitors, and
// a tap of short fragments would run the sink faster than the console's
// own capture does, and sound would reach the monitor sooner than it does
// for the operator.
#include "audio/StreamReceiver.h"
#include "plan/Sequences.h"
#include "plan/ToneSynth.h"

#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace zant::bench {

class MonitorClock {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kReadSamples = 32;
  static constexpr std::size_t kFragmentSamples = 1024;

  MonitorClock() {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, std::uint32_t(kSampleRate), 1};
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(2 * kFragmentSamples);
    int err = 0;
    simple_ = pa_simple_new(nullptr, "bench-monitor-clock", PA_STREAM_RECORD, nullptr, "monitor clock", &spec, nullptr,
                            &attr, &err);
    if (simple_) thread_ = std::thread([this] { run(); });
  }
  ~MonitorClock() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
    if (simple_) pa_simple_free(simple_);
  }
  MonitorClock(const MonitorClock&) = delete;
  MonitorClock& operator=(const MonitorClock&) = delete;

  // False when no record stream could be made, or a read failed since.
  bool ok() const { return simple_ != nullptr && !failed_.load(std::memory_order_acquire); }
  std::size_t size() const {
    std::lock_guard lock(m_);
    return samples_.size();
  }
  // When the read that brought sample i returned; i < size().
  Clock::time_point timeOf(std::size_t i) const {
    std::lock_guard lock(m_);
    return times_[i / kReadSamples];
  }
  // The first index at or after `from` at which the recording holds `head`
  // sample for sample.
  std::optional<std::size_t> find(std::span<const std::int16_t> head, std::size_t from) const {
    std::lock_guard lock(m_);
    for (std::size_t p = from; p + head.size() <= samples_.size(); ++p)
      if (std::equal(head.begin(), head.end(), samples_.begin() + long(p))) return p;
    return std::nullopt;
  }

 private:
  void run() {
    std::int16_t buf[kReadSamples];
    while (!stop_.load(std::memory_order_acquire)) {
      int err = 0;
      if (pa_simple_read(simple_, buf, sizeof buf, &err) < 0) {
        failed_.store(true, std::memory_order_release);
        return;
      }
      const auto when = Clock::now();
      std::lock_guard lock(m_);
      samples_.insert(samples_.end(), buf, buf + kReadSamples);
      times_.push_back(when);
    }
  }

  pa_simple* simple_ = nullptr;
  std::atomic<bool> stop_{false}, failed_{false};
  std::thread thread_;
  // Written by the record thread, read by the benchmark's: the samples, and
  // per read of kReadSamples the instant it returned.
  mutable std::mutex m_;
  std::vector<std::int16_t> samples_;
  std::vector<Clock::time_point> times_;
};

// The samples a tone sequence puts on the output, by the console's formulas
// (the sample count running on across the switch).
inline std::vector<std::int16_t> sequenceSamples(const ToneSequence& s) {
  std::vector<std::int16_t> out;
  const int total = s.blocks * kToneBlockSamples, sw = s.firstBlocks() * kToneBlockSamples;
  out.reserve(std::size_t(total));
  for (int n = 0; n < total; ++n) {
    const std::int32_t f = n < sw ? s.firstHz : s.secondHz;
    out.push_back(s.pilotMix ? toneWithPilotSample(f, n, kSampleRate) : toneSample(f, n, kSampleRate));
  }
  return out;
}

// The first 64 samples of a sequence: enough to find it in a recording.
inline std::vector<std::int16_t> sequenceHead(const ToneSequence& s) {
  std::vector<std::int16_t> all = sequenceSamples(s);
  all.resize(std::min<std::size_t>(all.size(), 64));
  return all;
}

}  // namespace zant::bench
