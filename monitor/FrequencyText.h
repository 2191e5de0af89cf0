#pragma once
// The frequency readout: a result frequency as the whole hertz shown on the
// segment display.
#include <QString>

#include <cstdint>

namespace zant {

// Nearest whole number, halves to the even neighbour (5512.5 -> 5512,
// 1071.5 -> 1072). Not a number gives 0; values beyond the 64-bit range are
// clamped to it.
std::int64_t roundHalfEven(double value);

// Decimal digits of roundHalfEven(frequency), a leading '-' when negative.
QString frequencyText(double frequency);

}  // namespace zant
