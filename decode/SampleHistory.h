#pragma once
// SampleHistory: the last 2^20 samples of the input (about 47.5 s at
// 22050 Hz), addressed by their index from the start of the input, so a
// tone can be measured again once it has ended. Made once; appending
// never allocates.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace zant::decode {

class SampleHistory {
 public:
  static constexpr int kBits = 20;
  static constexpr std::int64_t kSize = std::int64_t(1) << kBits;

  SampleHistory() : data_(std::size_t(kSize)) {}

  void clear() { end_ = 0; }
  void append(std::span<const std::int16_t> samples) {
    while (!samples.empty()) {
      const std::size_t at = std::size_t(end_ & kMask);
      const std::size_t n = std::min(samples.size(), std::size_t(kSize) - at);
      float* out = data_.data() + at;
      for (std::size_t i = 0; i < n; ++i) out[i] = float(samples[i]);
      end_ += std::int64_t(n);
      samples = samples.subspan(n);
    }
  }
  // Samples [begin(), end()) are held.
  std::int64_t end() const { return end_; }
  std::int64_t begin() const { return std::max<std::int64_t>(0, end_ - kSize); }
  // Sample n; samples before the input's start read as silence.
  float operator[](std::int64_t n) const { return n < 0 ? 0.0f : data_[std::size_t(n & kMask)]; }
  // Samples n, n + 1, ... as they lie in memory, up to the ring's wrap:
  // *count of them (n >= 0).
  const float* contiguous(std::int64_t n, std::int64_t* count) const {
    *count = kSize - (n & kMask);
    return data_.data() + (n & kMask);
  }

 private:
  static constexpr std::int64_t kMask = kSize - 1;
  std::vector<float> data_;
  std::int64_t end_ = 0;
};

}  // namespace zant::decode
