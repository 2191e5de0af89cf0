// The recogniser fed arbitrary samples in arbitrary pieces: the first byte
// of each piece gives its length, the rest its samples; a piece of length
// 0 ends the stream and starts a new one. Nothing it is fed may crash it,
// and every record it gives is finite and well formed.
#include "decode/Recogniser.h"
#include "decode/Record.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zant::decode::Recogniser* recogniser = nullptr;
  static std::vector<zant::decode::Record>* records = nullptr;
  if (!recogniser) {
    records = new std::vector<zant::decode::Record>();
    recogniser = new zant::decode::Recogniser([](const zant::decode::Record& r) { records->push_back(r); });
  }
  recogniser->reset();
  records->clear();
  std::vector<std::int16_t> piece;
  std::size_t i = 0;
  while (i < size) {
    const int len = data[i++] * 8;
    if (len == 0) {
      recogniser->finish();
      recogniser->reset();
      continue;
    }
    piece.clear();
    // Samples repeat the bytes that follow, so that short inputs make long tones.
    for (int k = 0; k < len; ++k) {
      const std::size_t at = i + std::size_t(2 * (k % 64));
      const std::uint8_t lo = at < size ? data[at] : 0, hi = at + 1 < size ? data[at + 1] : 0;
      piece.push_back(std::int16_t(std::uint16_t(lo | (hi << 8))));
    }
    i += 128;
    recogniser->feed(piece);
  }
  recogniser->finish();
  for (const zant::decode::Record& r : *records) {
    if (r.toneCount < 1 || r.toneCount > 2 || !std::isfinite(r.start) || r.start < 0) std::abort();
    const std::string json = zant::decode::toJson(r);
    if (json.find("nan") != std::string::npos || json.find("inf") != std::string::npos) std::abort();
  }
  return 0;
}
