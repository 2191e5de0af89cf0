#pragma once
// Drives the recogniser with arbitrary samples in arbitrary pieces decoded
// from bytes and checks what it reports: the first byte of each piece gives
// its length (in eights of samples), the next 128 bytes its samples
// (repeated, so that short inputs make long tones); a piece of length 0
// ends the stream and starts a new one. Nothing may crash it, and every
// record must be finite and well formed. Shared by the fuzz target and the
// replay test, which report what the check returns.
#include "decode/Recogniser.h"
#include "decode/Record.h"

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zant::fuzz {

// "" when every record is well formed, else what is wrong with the first
// that is not. One recogniser serves every call (its transform plan is
// made once).
inline std::string checkDecode(std::span<const std::uint8_t> data) {
  static std::vector<decode::Record> records;
  static decode::Recogniser recogniser([](const decode::Record& r) { records.push_back(r); });
  recogniser.reset();
  records.clear();
  std::vector<std::int16_t> piece;
  std::size_t i = 0;
  while (i < data.size()) {
    const int len = data[i++] * 8;
    if (len == 0) {
      recogniser.finish();
      recogniser.reset();
      continue;
    }
    piece.clear();
    for (int k = 0; k < len; ++k) {
      const std::size_t at = i + std::size_t(2 * (k % 64));
      const std::uint8_t lo = at < data.size() ? data[at] : 0, hi = at + 1 < data.size() ? data[at + 1] : 0;
      piece.push_back(std::int16_t(std::uint16_t(lo | (hi << 8))));
    }
    i += 128;
    recogniser.feed(piece);
  }
  recogniser.finish();
  for (const decode::Record& r : records) {
    const std::string json = decode::toJson(r);
    if (r.toneCount < 1 || r.toneCount > 2) return "tone count out of range: " + json;
    if (!std::isfinite(r.start) || r.start < 0) return "start not a time in the input: " + json;
    if (!std::isfinite(r.snrDb)) return "SNR not finite: " + json;
    for (int t = 0; t < r.toneCount; ++t)
      if (!std::isfinite(r.tones[t].hz) || !std::isfinite(r.tones[t].ms) || !std::isfinite(r.tones[t].dbfs) ||
          r.tones[t].hz <= 0 || r.tones[t].ms <= 0)
        return "tone not measured: " + json;
    if (json.find("nan") != std::string::npos || json.find("inf") != std::string::npos)
      return "not a number in the line: " + json;
  }
  return "";
}

}  // namespace zant::fuzz
