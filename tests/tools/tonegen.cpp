// tonegen HZ SECONDS [PEAK]: writes a sine of HZ hertz, SECONDS long, as raw
// signed 16-bit little-endian mono samples at 22050 Hz to standard output
// (PEAK defaults to 16000), for pacat or paplay --raw.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: tonegen HZ SECONDS [PEAK]\n");
    return 2;
  }
  constexpr int kRate = 22050;
  const double hz = std::atof(argv[1]);
  const long long total = std::llround(std::atof(argv[2]) * kRate);
  const double peak = argc == 4 ? std::atof(argv[3]) : 16000.0;
  std::vector<std::uint8_t> block;
  for (long long n = 0; n < total;) {
    block.clear();
    for (int i = 0; i < 4096 && n < total; ++i, ++n) {
      const auto s =
          std::uint16_t(std::int16_t(std::lrint(peak * std::sin(6.283185307179586 * hz * double(n) / kRate))));
      block.push_back(std::uint8_t(s & 0xFF));
      block.push_back(std::uint8_t(s >> 8));
    }
    if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size()) return 1;
  }
  return 0;
}
