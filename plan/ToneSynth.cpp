/*
 * Computes tone samples in two ways that must agree: the direct sine formula, one sample at a
 * time, and block fills that rotate a sine and cosine pair by a fixed angle. Each fill starts from
 * the phase of sample count, so the recurrence's error does not carry over between blocks. A
 * change to a level or a phase must reach both ways.
 */
#include "plan/ToneSynth.h"

#include <cmath>
#include <numbers>

namespace zant {

namespace {

constexpr double kFullScale = 32767.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kPilotOmega = 20734.511513692636;  // 2π × 3300
// The recurrence stays within about 1e-6 of a sample step of the formula
// over a block; a value closer than this to a rounding boundary is redone.
constexpr double kGuard = 1e-4;

// Stores the low byte first on any host; a negative value goes out in two's complement, so -2
// becomes the bytes FE FF.
void put(std::uint8_t* block, int i, long r) {
  const auto v = std::uint16_t(r & 0xFFFF);
  block[2 * i] = std::uint8_t(v & 0xFF);
  block[2 * i + 1] = std::uint8_t(v >> 8);
}

// lrint changes its result at a fraction of one half, so 12.49995 is redone, being 0.00005 away,
// and 12.4998 is not.
bool nearBoundary(double scaled) {
  const double frac = scaled - std::floor(scaled);
  return std::fabs(frac - 0.5) < kGuard;
}

// A sine that advances by a fixed angle per step: (s, c) rotated each step.
struct Rotor {
  double s, c, sd, cd;
  Rotor(double phase, double step) : s(std::sin(phase)), c(std::cos(phase)), sd(std::sin(step)), cd(std::cos(step)) {}
  void advance() {
    // The new s waits in s2 because the next line still needs the old one.
    const double s2 = s * cd + c * sd;
    c = c * cd - s * sd;
    s = s2;
  }
};

}  // namespace

double tonePhase(std::int32_t freq, std::int32_t n, std::int32_t rate) {
  // Converting freq first keeps the whole product in double, so a large n cannot overflow 32 bits.
  return double(freq) * kTwoPi * double(n) / double(rate);
}

double pilotPhase(std::int32_t n, std::int32_t rate) { return double(n) * kPilotOmega / double(rate); }

void storeSample(std::uint8_t* block, int i, double x) { put(block, i, std::lrint(x * kFullScale)); }

std::int16_t toneSample(std::int32_t freq, std::int32_t n, std::int32_t rate) {
  return std::int16_t(std::lrint(kToneLevel * std::sin(tonePhase(freq, n, rate)) * kFullScale));
}

std::int16_t toneWithPilotSample(std::int32_t freq, std::int32_t n, std::int32_t rate) {
  const double x = kMixToneLevel * std::sin(tonePhase(freq, n, rate)) + kMixPilotLevel * std::sin(pilotPhase(n, rate));
  return std::int16_t(std::lrint(x * kFullScale));
}

void fillTone(std::uint8_t* block, int len, std::int32_t freq, std::int32_t count, std::int32_t rate) {
  Rotor tone(tonePhase(freq, count, rate), double(freq) * kTwoPi / double(rate));
  for (int i = 0; i < len; ++i, tone.advance()) {
    const double scaled = kToneLevel * tone.s * kFullScale;
    if (nearBoundary(scaled)) {
      put(block, i, toneSample(freq, count + i, rate));
    } else {
      put(block, i, std::lrint(scaled));
    }
  }
}

void fillToneWithPilot(std::uint8_t* block, int len, std::int32_t freq, std::int32_t count, std::int32_t rate) {
  Rotor tone(tonePhase(freq, count, rate), double(freq) * kTwoPi / double(rate));
  Rotor pilot(pilotPhase(count, rate), kPilotOmega / double(rate));
  for (int i = 0; i < len; ++i, tone.advance(), pilot.advance()) {
    const double scaled = (kMixToneLevel * tone.s + kMixPilotLevel * pilot.s) * kFullScale;
    if (nearBoundary(scaled)) {
      put(block, i, toneWithPilotSample(freq, count + i, rate));
    } else {
      put(block, i, std::lrint(scaled));
    }
  }
}

}  // namespace zant
