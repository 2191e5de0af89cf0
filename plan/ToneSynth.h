#pragma once
// Tone synthesis of the tone blocks: 16-bit little-endian samples of
//   tone:        x = 0.85 sin(f 2π n / rate)
//   tone+pilot:  x = 0.42 sin(f 2π n / rate) + 0.42 sin(n 2π 3300 / rate)
// stored as round(x × 32767), ties to even, for n = count .. count + len − 1.
#include <cstdint>

namespace zant {

// The weights of the formulas above.
inline constexpr double kToneLevel = 0.85;
inline constexpr double kMixToneLevel = 0.42;
inline constexpr double kMixPilotLevel = 0.42;

// Writes sample i of a block from x in [−1, 1].
void storeSample(std::uint8_t* block, int i, double x);

// Fast fills: a rotation recurrence per block, with every sample that lies
// near a rounding boundary recomputed from the formula, so the stored
// samples equal those of the direct formula exactly.
void fillTone(std::uint8_t* block, int len, std::int32_t freq, std::int32_t count, std::int32_t rate);
void fillToneWithPilot(std::uint8_t* block, int len, std::int32_t freq, std::int32_t count, std::int32_t rate);

// The formulas sample by sample, as reference.
double tonePhase(std::int32_t freq, std::int32_t n, std::int32_t rate);
double pilotPhase(std::int32_t n, std::int32_t rate);
std::int16_t toneSample(std::int32_t freq, std::int32_t n, std::int32_t rate);
std::int16_t toneWithPilotSample(std::int32_t freq, std::int32_t n, std::int32_t rate);

}  // namespace zant
