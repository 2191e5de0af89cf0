#pragma once
// Shared helpers of the pilot tests: the direct cosine as a reference, and
// receivers that record or count what reaches them.
#include "audio/StreamReceiver.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace zant::pilot::test {

// The pilot computed sample by sample with the direct cosine: A cos(phi + 2 pi r n),
// truncated, the phase carried from block to block as a float.
inline std::vector<std::int16_t> directCosine(std::size_t samples, double frequency = 3300.0,
                                              double amplitude = 20000.0) {
  constexpr double twoPi = 2.0 * std::numbers::pi;
  const float r = float(frequency / 22050.0);
  std::vector<std::int16_t> out;
  float phi = 0.0f;
  while (out.size() < samples) {
    for (int n = 0; n < 1024; ++n)
      out.push_back(std::int16_t(amplitude * std::cos(double(phi) + twoPi * double(r) * n)));
    const double s = double(phi) + twoPi * double(r) * 1024.0;
    phi = float(s - twoPi * std::floor(s / twoPi));
  }
  out.resize(samples);
  return out;
}

// Checks rec[start ...] against the pilot from phase 0, within one step.
inline void expectPilotAt(const std::vector<std::int16_t>& rec, long start, std::size_t samples) {
  ASSERT_GE(start, 0) << "no tone found";
  ASSERT_GE(rec.size(), std::size_t(start) + samples) << "recording too short";
  const auto want = directCosine(samples);
  for (std::size_t i = 0; i < samples; ++i)
    ASSERT_LE(std::abs(int(rec[std::size_t(start) + i]) - int(want[i])), 1) << "sample " << i << " of the tone";
}

// Length of the run of tone starting at `start`: up to the first stretch of
// 8 zero samples (the cosine never has two zeros in a row).
inline std::size_t toneRun(const std::vector<std::int16_t>& rec, std::size_t start) {
  std::size_t i = start, zeros = 0;
  for (; i < rec.size(); ++i) {
    zeros = rec[i] == 0 ? zeros + 1 : 0;
    if (zeros == 8) return i + 1 - 8 - start;
  }
  return i - zeros - start;
}

// Records the stream calls that reach it. Data arrives on the producer
// thread; the test thread reads under the lock.
class RecordingReceiver : public SampleReceiver {
 public:
  void streamStart(const StreamFormat& format) override {
    std::lock_guard lock(mutex_);
    formats_.push_back(format);
    events_.push_back('S');
  }
  void streamData(std::span<const std::int16_t> block) override {
    if (beforeData) beforeData();
    std::lock_guard lock(mutex_);
    blocks_.emplace_back(block.begin(), block.end());
    events_.push_back('D');
  }
  void streamEnd() override {
    std::lock_guard lock(mutex_);
    events_.push_back('E');
  }

  std::size_t blockCount() const {
    std::lock_guard lock(mutex_);
    return blocks_.size();
  }
  std::vector<std::vector<std::int16_t>> blocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
  }
  std::vector<std::int16_t> samples() const {
    std::lock_guard lock(mutex_);
    std::vector<std::int16_t> all;
    for (const auto& b : blocks_) all.insert(all.end(), b.begin(), b.end());
    return all;
  }
  std::vector<StreamFormat> formats() const {
    std::lock_guard lock(mutex_);
    return formats_;
  }
  std::string events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  [[nodiscard]] bool waitBlocks(std::size_t n, std::chrono::milliseconds deadline = std::chrono::seconds(5)) const {
    return zant::test::waitUntil([&] { return blockCount() >= n; }, deadline);
  }

  // Runs on the producer thread before each block is recorded (set before
  // the generator starts).
  std::function<void()> beforeData;

 private:
  mutable std::mutex mutex_;
  std::vector<StreamFormat> formats_;
  std::vector<std::vector<std::int16_t>> blocks_;
  std::string events_;
};

// Passes the stream on and counts the blocks the next receiver has taken.
class CountingRelay : public SampleReceiver {
 public:
  explicit CountingRelay(SampleReceiver* next) : next_(next) {}
  void streamStart(const StreamFormat& format) override { next_->streamStart(format); }
  void streamData(std::span<const std::int16_t> block) override {
    next_->streamData(block);
    count_.fetch_add(1, std::memory_order_release);
  }
  void streamEnd() override { next_->streamEnd(); }
  std::size_t count() const { return count_.load(std::memory_order_acquire); }
  [[nodiscard]] bool waitCount(std::size_t n, std::chrono::milliseconds deadline = std::chrono::seconds(5)) const {
    return zant::test::waitUntil([&] { return count() >= n; }, deadline);
  }

 private:
  SampleReceiver* next_;
  std::atomic<std::size_t> count_{0};
};

}  // namespace zant::pilot::test
