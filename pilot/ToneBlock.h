#pragma once
// ToneBlock: computes the pilot cosine block by block. The phase accumulator
// and the relative frequency are single-precision floats, kept between
// blocks, so consecutive blocks continue one unbroken cosine.
#include <cstdint>
#include <span>

namespace zant::pilot {

class ToneBlock {
 public:
  // r = frequency / rate (computed in double, kept as float); the phase
  // starts at `phase` radians. Amplitudes above 32767 are clamped to it.
  void start(double frequency, int sampleRate, std::int32_t amplitude, double phase);

  // Fills one block and advances the phase past it. Out of range (r not in
  // [0, 0.5), amplitude <= 0, phase not in [0, 2 pi)): silence, phase kept.
  void fill(std::span<std::int16_t> block);

  float phase() const { return phase_; }
  float relativeFrequency() const { return r_; }

 private:
  bool inRange() const;

  float phase_ = 0.0f;
  float r_ = 0.0f;
  std::int32_t amplitude_ = 0;
};

}  // namespace zant::pilot
