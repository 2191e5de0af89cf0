#pragma once
// Arithmetic on 0x00BBGGRR colour values: shades and conversion to Qt.
#include <QColor>
#include <QRgb>

#include <algorithm>
#include <cstdint>

namespace zant {

// c + n (n > 0) or c - |n| (n < 0): red, green and blue each moved by n and
// kept within 0..255. Built from the low three bytes of c alone, so the
// result's high byte is 0 whatever c carries there.
constexpr std::uint32_t shade(std::uint32_t c, int n) {
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int v = std::clamp(static_cast<int>((c >> shift) & 0xFFu) + n, 0, 255);
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

// The opaque Qt pixel (0xAARRGGBB) of a colour value; the high byte of c is
// ignored.
constexpr QRgb toQRgb(std::uint32_t c) {
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// The same as a QColor, for painters and palettes.
inline QColor toQColor(std::uint32_t c) { return QColor::fromRgb(toQRgb(c)); }

}  // namespace zant
