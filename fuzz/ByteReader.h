#pragma once
// Reads a fuzz input front to back. Past the end every read gives zeros, so
// any byte string, the empty one included, decodes to something.
#include <cstddef>
#include <cstdint>
#include <span>

namespace zant::fuzz {

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  bool empty() const { return rest_.empty(); }
  std::size_t size() const { return rest_.size(); }

  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const std::uint8_t b = rest_.front();
    rest_ = rest_.subspan(1);
    return b;
  }

  // Little-endian, as the sound card delivers its 16-bit samples.
  std::uint16_t word() {
    const std::uint16_t lo = byte();
    const std::uint16_t hi = byte();
    return static_cast<std::uint16_t>(lo | hi << 8);
  }

  // Up to n bytes, fewer near the end.
  std::span<const std::uint8_t> take(std::size_t n) {
    const std::size_t k = n < rest_.size() ? n : rest_.size();
    const std::span<const std::uint8_t> out = rest_.first(k);
    rest_ = rest_.subspan(k);
    return out;
  }

 private:
  std::span<const std::uint8_t> rest_;
};

}  // namespace zant::fuzz
