#pragma once
// Measurement of one steady tone in the sample history: its frequency from
// the phase slope over chunks of the tone (near the Cramér–Rao bound), its
// complex amplitude by least squares, how steady its level and phase are,
// its harmonics, and its edges to the sample. The tone model is
// x[n] ≈ dc + Re(c e^{iωn}) with n the absolute sample index.
#include "decode/SampleHistory.h"

#include <complex>
#include <cstdint>

namespace zant::decode {

using Phasor = std::complex<double>;

struct ToneFit {
  double omega = 0.0;  // radians per sample
  Phasor c;            // amplitude |c|, phase arg c at n = 0
  double dc = 0.0;
  double residualVar = 0.0;                 // what the model leaves, per sample (noise and any other sound)
  double levelSpread = 0.0;                 // standard deviation of the chunk amplitudes over |c|
  double phaseSpread = 0.0;                 // RMS of the chunk phases about the model, radians
  double levelMean = 0.0;                   // the chunks' mean level over |c|
  double levelLow = 0.0, levelHigh = 0.0;   // the weakest and strongest chunk over |c|
  double levelJitter = 0.0;                 // the chunk-to-chunk change of level over |c|, as a deviation of one chunk
  double phaseJitter = 0.0;                 // the chunk-to-chunk change of phase advance, as a deviation of one phase
  double harmonic2 = 0.0, harmonic3 = 0.0;  // amplitudes at 2ω and 3ω over |c|
  int chunkSamples = 0;                     // the chunk length used
  bool ok = false;
  double amplitude() const { return std::abs(c); }
};

// 2/N Σ (x[n] − dc) e^{−iωn} over [a, b): the least-squares complex
// amplitude of a sinusoid spanning many cycles.
Phasor demodulate(const SampleHistory& h, std::int64_t a, std::int64_t b, double omega, double dc = 0.0);
double mean(const SampleHistory& h, std::int64_t a, std::int64_t b);

// A stretch inside a tone where it was not heard (a radio channel's
// dropout): left out of its fit. Empty when e <= s.
struct ToneHole {
  std::int64_t s = 0, e = 0;
};

// Fits a tone near omega0 (within about a chunk's resolution) over [a, b),
// less the hole: two passes over the samples. The harmonics are measured
// when asked. A strong tone whose phase wandered far over [a, b) has the
// chunks' mean level for its amplitude.
ToneFit fitTone(const SampleHistory& h, std::int64_t a, std::int64_t b, double omega0, bool harmonics = false,
                ToneHole hole = {});

// The first sample of the tone, searched in [lo, hi): the n whose
// log-likelihood ratio of "tone from n on" against "no tone before n",
// summed up to hi, is largest.
// With `with`, two tones that start and end together (a tone and its mix).
std::int64_t findStart(const SampleHistory& h, std::int64_t lo, std::int64_t hi, const ToneFit& fit,
                       const ToneFit* with = nullptr);
// One past the tone's last sample, searched in (lo, hi].
std::int64_t findEnd(const SampleHistory& h, std::int64_t lo, std::int64_t hi, const ToneFit& fit,
                     const ToneFit* with = nullptr);
// Where `first` ends and `second` starts when one follows the other within
// [lo, hi), directly or after a pause: the ending and starting samples
// whose log-likelihood of "first, nothing, second" is largest. Exact
// however close their frequencies.
struct Junction {
  std::int64_t end = 0, start = 0;  // end <= start
};
Junction findJunction(const SampleHistory& h, std::int64_t lo, std::int64_t hi, const ToneFit& first,
                      const ToneFit& second);

}  // namespace zant::decode
