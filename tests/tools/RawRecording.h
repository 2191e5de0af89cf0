#pragma once
// A raw recording as the test tools read it: signed 16-bit little-endian
// mono samples, as parec --raw writes them.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

inline std::vector<std::int16_t> readRawRecording(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> rec(bytes.size() / 2);
  for (std::size_t i = 0; i < rec.size(); ++i)
    rec[i] = std::int16_t(std::uint16_t(std::uint8_t(bytes[2 * i]) | (std::uint8_t(bytes[2 * i + 1]) << 8)));
  return rec;
}
