#include "decode/ToneFit.h"

#include <cmath>
#include <numbers>

namespace zant::decode {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The rotor is recomputed from the formula every so many samples, so its
// rounding never adds up.
constexpr std::int64_t kRotorSpan = 1024;

// e^{iθ} stepped by e^{iω} per sample, as two reals.
struct Rotor {
  double re, im, stepRe, stepIm;
  Rotor(double theta, double omega)
      : re(std::cos(theta)), im(std::sin(theta)), stepRe(std::cos(omega)), stepIm(std::sin(omega)) {}
  void advance() {
    const double r = re * stepRe - im * stepIm;
    im = re * stepIm + im * stepRe;
    re = r;
  }
};

double phaseAt(double omega, std::int64_t n) { return std::fmod(omega * double(n), kTwoPi); }

// Σ (x − dc) e^{−iωn} over [a, b), unscaled.
Phasor sum(const SampleHistory& h, std::int64_t a, std::int64_t b, double omega, double dc) {
  double re = 0.0, im = 0.0;
  for (std::int64_t p = a; p < b; p += kRotorSpan) {
    const std::int64_t q = std::min(b, p + kRotorSpan);
    Rotor r(-phaseAt(omega, p), -omega);
    for (std::int64_t n = p; n < q; ++n, r.advance()) {
      const double x = double(h[n]) - dc;
      re += x * r.re;
      im += x * r.im;
    }
  }
  return {re, im};
}

// Gain of counting sample n as tone: 2(x − dc)m − m², m the model, summed
// over [a, b) into out[n − a] as running totals from a on.
template <typename F>
void forEachGain(const SampleHistory& h, std::int64_t a, std::int64_t b, const ToneFit& fit, const ToneFit* with,
                 F&& f) {
  const double amp = fit.amplitude(), phi = std::arg(fit.c);
  const double amp2 = with ? with->amplitude() : 0.0, phi2 = with ? std::arg(with->c) : 0.0;
  const double omega2 = with ? with->omega : 0.0;
  for (std::int64_t p = a; p < b; p += kRotorSpan) {
    const std::int64_t q = std::min(b, p + kRotorSpan);
    Rotor r(phaseAt(fit.omega, p) + phi, fit.omega), r2(phaseAt(omega2, p) + phi2, omega2);
    for (std::int64_t n = p; n < q; ++n, r.advance(), r2.advance()) {
      const double m = amp * r.re + amp2 * r2.re;
      f(n, 2.0 * (double(h[n]) - fit.dc) * m - m * m);
    }
  }
}

}  // namespace

double mean(const SampleHistory& h, std::int64_t a, std::int64_t b) {
  if (b <= a) return 0.0;
  double s = 0.0;
  for (std::int64_t n = a; n < b; ++n) s += double(h[n]);
  return s / double(b - a);
}

Phasor demodulate(const SampleHistory& h, std::int64_t a, std::int64_t b, double omega, double dc) {
  if (b <= a) return {};
  return sum(h, a, b, omega, dc) * (2.0 / double(b - a));
}

ToneFit fitTone(const SampleHistory& h, std::int64_t a, std::int64_t b, double omega0) {
  ToneFit fit;
  const std::int64_t len = b - a;
  if (len < 64) return fit;
  // Chunks of 512 samples, shorter for short tones: at least three.
  int n = 512;
  while (n > 64 && len < 3 * n) n /= 2;
  const int chunks = int(len / n);
  const std::int64_t first = a + (len - std::int64_t(chunks) * n) / 2;
  fit.dc = mean(h, a, b);
  fit.chunkSamples = n;

  // 1. Phase slope: the chunk phases at omega0, unwrapped, fitted by a line
  //    weighted with the chunks' power.
  double sw = 0, st = 0, sp = 0, stt = 0, stp = 0, unwrapped = 0;
  Phasor prev;
  for (int k = 0; k < chunks; ++k) {
    const std::int64_t c0 = first + std::int64_t(k) * n;
    const Phasor z = demodulate(h, c0, c0 + n, omega0, fit.dc);
    unwrapped = k == 0 ? std::arg(z) : unwrapped + std::arg(z * std::conj(prev));
    prev = z;
    const double w = std::norm(z), t = double(c0 - first) + 0.5 * n;
    sw += w;
    st += w * t;
    sp += w * unwrapped;
    stt += w * t * t;
    stp += w * t * unwrapped;
  }
  const double det = sw * stt - st * st;
  if (!(sw > 0) || !(det > 0)) return fit;
  fit.omega = omega0 + (sw * stp - st * sp) / det;
  if (!std::isfinite(fit.omega) || fit.omega <= 0.0 || fit.omega >= std::numbers::pi) return fit;

  // 2. The amplitude over the whole stretch at that frequency.
  fit.c = demodulate(h, a, b, fit.omega, fit.dc);
  const double amp = fit.amplitude();
  if (!(amp > 0)) return fit;

  // 3. Steadiness: chunk by chunk, level and phase about the model.
  double s1 = 0, s2 = 0, sphase = 0;
  for (int k = 0; k < chunks; ++k) {
    const std::int64_t c0 = first + std::int64_t(k) * n;
    const Phasor z = demodulate(h, c0, c0 + n, fit.omega, fit.dc);
    const double level = std::abs(z);
    s1 += level;
    s2 += level * level;
    const double d = std::arg(z * std::conj(fit.c));
    sphase += d * d;
  }
  const double m1 = s1 / chunks;
  fit.levelSpread = std::sqrt(std::max(0.0, s2 / chunks - m1 * m1)) / amp;
  fit.phaseSpread = std::sqrt(sphase / chunks);

  // 4. What the model leaves.
  double power = 0;
  for (std::int64_t i = a; i < b; ++i) {
    const double x = double(h[i]) - fit.dc;
    power += x * x;
  }
  fit.residualVar = std::max(0.0, power / double(len) - 0.5 * amp * amp);
  fit.ok = true;
  return fit;
}

std::int64_t findStart(const SampleHistory& h, std::int64_t lo, std::int64_t hi, const ToneFit& fit,
                       const ToneFit* with) {
  if (hi <= lo) return lo;
  // Totals from lo on; the total from n to hi is total(hi) − total(n).
  double total = 0, best = 0;
  std::int64_t at = hi;
  double all = 0;
  forEachGain(h, lo, hi, fit, with, [&](std::int64_t, double g) { all += g; });
  forEachGain(h, lo, hi, fit, with, [&](std::int64_t n, double g) {
    const double fromHere = all - total;  // Σ over [n, hi)
    if (fromHere > best) {
      best = fromHere;
      at = n;
    }
    total += g;
  });
  return at;
}

std::int64_t findEnd(const SampleHistory& h, std::int64_t lo, std::int64_t hi, const ToneFit& fit,
                     const ToneFit* with) {
  double total = 0, best = 0;
  std::int64_t at = lo;
  forEachGain(h, lo, hi, fit, with, [&](std::int64_t n, double g) {
    total += g;
    if (total > best) {
      best = total;
      at = n + 1;
    }
  });
  return at;
}

Junction findJunction(const SampleHistory& h, std::int64_t lo, std::int64_t hi, const ToneFit& first,
                      const ToneFit& second) {
  // With P(a) the gain of [lo, a) as `first` and S(c) that of [c, hi) as
  // `second` (gain against silence: 2(x − dc)m − m²), the best a ≤ c. One
  // pass builds P and keeps, for every c, the best a up to it; S(c) is the
  // total of `second` less its running sum.
  if (hi <= lo) return {lo, lo};
  double all = 0;
  forEachGain(h, lo, hi, second, nullptr, [&](std::int64_t, double g) { all += g; });
  double prefix = 0, bestPrefix = 0, secondSoFar = 0, best = -1e300;
  std::int64_t bestA = lo;
  Junction j{lo, lo};
  const double a1 = first.amplitude(), p1 = std::arg(first.c);
  const double a2 = second.amplitude(), p2 = std::arg(second.c);
  for (std::int64_t p = lo; p <= hi; p += kRotorSpan) {
    const std::int64_t q = std::min(hi + 1, p + kRotorSpan);
    Rotor r1(phaseAt(first.omega, p) + p1, first.omega), r2(phaseAt(second.omega, p) + p2, second.omega);
    for (std::int64_t n = p; n < q; ++n, r1.advance(), r2.advance()) {
      // Here a = n and c = n are both possible: P(n) and S(n) are known.
      if (prefix > bestPrefix) {
        bestPrefix = prefix;
        bestA = n;
      }
      const double total = bestPrefix + (all - secondSoFar);
      if (total > best) {
        best = total;
        j = {bestA, n};
      }
      if (n == hi) break;
      const double m1 = a1 * r1.re, m2 = a2 * r2.re;
      prefix += 2.0 * (double(h[n]) - first.dc) * m1 - m1 * m1;
      secondSoFar += 2.0 * (double(h[n]) - second.dc) * m2 - m2 * m2;
    }
  }
  return j;
}

}  // namespace zant::decode
