#include "decode/ToneFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

namespace zant::decode {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The rotor is recomputed from the formula every so many samples, so its
// rounding never adds up.
constexpr std::int64_t kRotorSpan = 1024;
// Chunks a fit uses at most (the history holds 2048 of 512 samples).
constexpr int kMaxChunks = 2048;
// A tone's chunks whose phases spread this far (radians) about one
// frequency's have wandered; each of them this strong (20 dB over its
// noise) tells the tone's level.
constexpr double kWanderingPhase = 0.5, kStrongChunks = 100.0;

double phaseAt(double omega, std::int64_t n) { return std::fmod(omega * double(n), kTwoPi); }

// Σ e^{−iωn} over [a, b), in closed form.
Phasor rotorTotal(std::int64_t a, std::int64_t b, double omega) {
  const std::int64_t len = b - a;
  if (len <= 0) return {};
  const Phasor step = std::polar(1.0, -omega);
  if (std::abs(1.0 - step) < 1e-12) return std::polar(double(len), -phaseAt(omega, a));
  return std::polar(1.0, -phaseAt(omega, a)) * (1.0 - std::polar(1.0, -phaseAt(omega, len))) / (1.0 - step);
}

// What one pass over [a, b) gathers: Σ x e^{−ikωn} for k = 1..K, and Σ x, Σ x².
template <int K>
struct Sums {
  std::array<Phasor, K> x{};
  double sx = 0.0, sxx = 0.0;
};

// The rotor's steps at one frequency: e^{−iω} and e^{−4iω}.
struct Steps {
  double c1, s1, c4, s4;
  explicit Steps(double omega)
      : c1(std::cos(omega)), s1(-std::sin(omega)), c4(std::cos(4.0 * omega)), s4(-std::sin(4.0 * omega)) {}
};

// One pass over held samples at one frequency. Four rotors a quarter of
// the way apart each step by e^{−4iω}, so that no multiplication waits for
// the one before; they are set again from the formula every kRotorSpan
// samples, so their rounding never adds up.
template <int K>
Sums<K> pass(const SampleHistory& h, std::int64_t a, std::int64_t b, double omega, const Steps& steps) {
  Sums<K> out;
  double sr[K][4] = {}, si[K][4] = {}, sx[4] = {}, sxx[4] = {};
  const double c1 = steps.c1, s1 = steps.s1, c4 = steps.c4, s4 = steps.s4;
  std::int64_t n = std::max<std::int64_t>(a, 0);  // before the input: silence
  while (n < b) {
    std::int64_t run = 0;
    const float* x = h.contiguous(n, &run);
    run = std::min({run, b - n, kRotorSpan});
    double re[4], im[4];
    const double phase = phaseAt(omega, n);
    re[0] = std::cos(phase);
    im[0] = -std::sin(phase);
    for (int j = 1; j < 4; ++j) {
      re[j] = re[j - 1] * c1 - im[j - 1] * s1;
      im[j] = re[j - 1] * s1 + im[j - 1] * c1;
    }
    std::int64_t i = 0;
    for (; i + 4 <= run; i += 4) {
      for (int j = 0; j < 4; ++j) {
        const double v = x[i + j];
        sx[j] += v;
        sxx[j] += v * v;
        sr[0][j] += v * re[j];
        si[0][j] += v * im[j];
        if constexpr (K >= 2) {
          const double r2 = re[j] * re[j] - im[j] * im[j], i2 = 2.0 * re[j] * im[j];
          sr[1][j] += v * r2;
          si[1][j] += v * i2;
          if constexpr (K >= 3) {
            sr[2][j] += v * (r2 * re[j] - i2 * im[j]);
            si[2][j] += v * (r2 * im[j] + i2 * re[j]);
          }
        }
        const double r = re[j] * c4 - im[j] * s4;
        im[j] = re[j] * s4 + im[j] * c4;
        re[j] = r;
      }
    }
    // The last few, on the first rotor.
    for (int j = 0; i < run; ++i, ++j) {
      const double v = x[i];
      sx[0] += v;
      sxx[0] += v * v;
      sr[0][0] += v * re[j];
      si[0][0] += v * im[j];
      if constexpr (K >= 2) {
        const double r2 = re[j] * re[j] - im[j] * im[j], i2 = 2.0 * re[j] * im[j];
        sr[1][0] += v * r2;
        si[1][0] += v * i2;
        if constexpr (K >= 3) {
          sr[2][0] += v * (r2 * re[j] - i2 * im[j]);
          si[2][0] += v * (r2 * im[j] + i2 * re[j]);
        }
      }
    }
    n += run;
  }
  for (int j = 0; j < 4; ++j) {
    out.sx += sx[j];
    out.sxx += sxx[j];
    for (int k = 0; k < K; ++k) out.x[std::size_t(k)] += Phasor(sr[k][j], si[k][j]);
  }
  return out;
}

// A pass without harmonics in the form of one with.
Sums<3> widen(const Sums<1>& s) {
  Sums<3> out;
  out.x[0] = s.x[0];
  out.sx = s.sx;
  out.sxx = s.sxx;
  return out;
}

// Σ (x − dc) e^{−iωn} over [a, b), unscaled.
Phasor sum(const SampleHistory& h, std::int64_t a, std::int64_t b, double omega, double dc) {
  const Sums<1> s = pass<1>(h, a, b, omega, Steps(omega));
  return dc == 0.0 ? s.x[0] : s.x[0] - dc * rotorTotal(a, b, omega);
}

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

// Gain of counting sample n as tone: 2(x − dc)m − m², m the model, summed
// over [a, b) into out[n − a] as running totals from a on.
template <typename F>
void forEachGain(const SampleHistory& h, std::int64_t a, std::int64_t b, const ToneFit& fit, const ToneFit* with,
                 F&& f) {
  const double amp = fit.amplitude(), phi = std::arg(fit.c);
  for (std::int64_t p = a; p < b; p += kRotorSpan) {
    const std::int64_t q = std::min(b, p + kRotorSpan);
    Rotor r(phaseAt(fit.omega, p) + phi, fit.omega);
    if (!with) {
      for (std::int64_t n = p; n < q; ++n, r.advance()) {
        const double m = amp * r.re;
        f(n, 2.0 * (double(h[n]) - fit.dc) * m - m * m);
      }
      continue;
    }
    Rotor r2(phaseAt(with->omega, p) + std::arg(with->c), with->omega);
    const double amp2 = with->amplitude();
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

namespace {

// The weighted line through chunk phases: from chunk phasors z_k at the
// times t_k, the advance per unit of t. The mean advance from one chunk to
// the next (Σ z_k z̄_k−1, which weak chunks hardly move) is taken out
// first, so that the phases left lie near one value and need no
// unwrapping; a weak chunk's random phase then counts as little as its
// power.
double phaseSlope(const Phasor* z, const double* t, int count, double spacing) {
  Phasor turn;
  for (int k = 1; k < count; ++k) turn += z[k] * std::conj(z[k - 1]);
  const double advance = std::abs(turn) > 0 ? std::arg(turn) / spacing : 0.0;
  Phasor mean;
  for (int k = 0; k < count; ++k) mean += z[k] * std::polar(1.0, -advance * t[k]);
  double sw = 0, st = 0, sp = 0, stt = 0, stp = 0;
  for (int k = 0; k < count; ++k) {
    const double w = std::norm(z[k]);
    const double p = std::arg(z[k] * std::polar(1.0, -advance * t[k]) * std::conj(mean));
    sw += w;
    st += w * t[k];
    sp += w * p;
    stt += w * t[k] * t[k];
    stp += w * t[k] * p;
  }
  const double det = sw * stt - st * st;
  if (!(sw > 0) || !(det > 0)) return std::numeric_limits<double>::quiet_NaN();
  return advance + (sw * stp - st * sp) / det;
}

}  // namespace

namespace {

// Level and phase of the chunks about the model (`mean` is one chunk's
// phasor of it); and how they move from one chunk to the next (a
// receiver's slow level and frequency wander hardly does).
void measureSteadiness(ToneFit& fit, const Phasor* z2, int chunks, int n, Phasor mean, double amp) {
  double s1 = 0, s2 = 0, sphase = 0, low = 0, high = 0, dl2 = 0, dp2 = 0;
  double prevLevel = 0, prevAdvance = 0;
  for (int k = 0; k < chunks; ++k) {
    const Phasor zk = z2[k];
    const double level = std::abs(zk) * (2.0 / n);
    s1 += level;
    s2 += level * level;
    const double d = std::arg(zk * std::conj(mean));
    sphase += d * d;
    low = k == 0 ? level : std::min(low, level);
    high = std::max(high, level);
    if (k > 0) {
      dl2 += (level - prevLevel) * (level - prevLevel);
      const double advance = std::arg(zk * std::conj(z2[k - 1]));
      if (k > 1) dp2 += (advance - prevAdvance) * (advance - prevAdvance);
      prevAdvance = advance;
    }
    prevLevel = level;
  }
  const double m1 = s1 / chunks;
  fit.levelMean = m1 / amp;
  fit.levelSpread = std::sqrt(std::max(0.0, s2 / chunks - m1 * m1)) / amp;
  fit.phaseSpread = std::sqrt(sphase / chunks);
  fit.levelLow = low / amp;
  fit.levelHigh = high / amp;
  // A difference of two independent chunks has twice the variance of one,
  // a second difference six times.
  fit.levelJitter = chunks > 1 ? std::sqrt(dl2 / (2.0 * (chunks - 1))) / amp : 0.0;
  fit.phaseJitter = chunks > 2 ? std::sqrt(dp2 / (6.0 * (chunks - 2))) : 0.0;
}

}  // namespace

namespace {

// Where a fit's samples lie: [a, b) less a hole, cut into chunks of n
// samples per piece (the few left over at either end of a piece are the
// "ends"); chunk times from the first chunk's start.
struct Layout {
  std::array<std::pair<std::int64_t, std::int64_t>, 2> spans{};
  int spanCount = 0;
  std::int64_t len = 0, first = 0;
  int n = 512, chunks = 0;
  std::array<std::int64_t, kMaxChunks> starts{};
  std::array<std::pair<std::int64_t, std::int64_t>, 4> ends{};
  int endCount = 0;
  // Σ e^{−iωn} over every sample the fit uses.
  Phasor rotor(double omega) const {
    Phasor out;
    for (int s = 0; s < spanCount; ++s)
      out += rotorTotal(spans[std::size_t(s)].first, spans[std::size_t(s)].second, omega);
    return out;
  }
};

Layout layOut(std::int64_t a, std::int64_t b, ToneHole hole) {
  Layout l;
  if (hole.e > hole.s && hole.s > a && hole.e < b) {
    l.spans = {std::pair{a, hole.s}, std::pair{hole.e, b}};
    l.spanCount = 2;
  } else {
    l.spans[0] = {a, b};
    l.spanCount = 1;
  }
  for (int s = 0; s < l.spanCount; ++s) l.len += l.spans[std::size_t(s)].second - l.spans[std::size_t(s)].first;
  // Chunks of 512 samples, shorter for short tones: at least three.
  while (l.n > 64 && l.len < 3 * l.n) l.n /= 2;
  for (int s = 0; s < l.spanCount; ++s) {
    const auto [p, q] = l.spans[std::size_t(s)];
    const int count = std::min(int((q - p) / l.n), kMaxChunks - l.chunks);
    const std::int64_t first = p + (q - p - std::int64_t(count) * l.n) / 2, last = first + std::int64_t(count) * l.n;
    for (int k = 0; k < count; ++k) l.starts[std::size_t(l.chunks++)] = first + std::int64_t(k) * l.n;
    l.ends[std::size_t(l.endCount++)] = {p, first};
    l.ends[std::size_t(l.endCount++)] = {last, q};
  }
  l.first = l.chunks ? l.starts[0] : a;
  return l;
}

// 2. Again at the first estimate's frequency, with the second and third
//    harmonics: what is left of the slope (noise moved the first
//    estimate) is taken in, and the amplitude is the chunks' sum turned by
//    it. 3. Steadiness, chunk by chunk.
void refine(ToneFit& fit, const SampleHistory& h, const Layout& l, const double* t, bool harmonics) {
  const int n = l.n, chunks = l.chunks;
  std::array<Phasor, kMaxChunks> z2;
  Phasor h2, h3;
  const Steps steps(fit.omega);
  for (int k = 0; k < chunks; ++k) {
    const std::int64_t c0 = l.starts[std::size_t(k)];
    const Sums<3> s =
        harmonics ? pass<3>(h, c0, c0 + n, fit.omega, steps) : widen(pass<1>(h, c0, c0 + n, fit.omega, steps));
    z2[std::size_t(k)] = s.x[0] - fit.dc * rotorTotal(c0, c0 + n, fit.omega);
    h2 += s.x[1];
    h3 += s.x[2];
  }
  std::array<Phasor, 4> ends;
  std::array<double, 4> endMid{};
  for (int e = 0; e < l.endCount; ++e) {
    const auto [p, q] = l.ends[std::size_t(e)];
    const Sums<3> s = harmonics ? pass<3>(h, p, q, fit.omega, steps) : widen(pass<1>(h, p, q, fit.omega, steps));
    ends[std::size_t(e)] = s.x[0] - fit.dc * rotorTotal(p, q, fit.omega);
    endMid[std::size_t(e)] = 0.5 * double(p + q) - double(l.first);
    h2 += s.x[1];
    h3 += s.x[2];
  }
  const double more = phaseSlope(z2.data(), t, chunks, double(n));
  const double delta = std::isfinite(more) ? more : 0.0;
  fit.omega += delta;
  // Turned about the middle of the chunks, where the estimate's phase is
  // least uncertain; times relative to the first chunk.
  Phasor total;
  for (int k = 0; k < chunks; ++k) {
    z2[std::size_t(k)] *= std::polar(1.0, -delta * t[k]);
    total += z2[std::size_t(k)];
  }
  for (int e = 0; e < l.endCount; ++e) total += ends[std::size_t(e)] * std::polar(1.0, -delta * endMid[std::size_t(e)]);
  // The chunks' phases were turned back to the first chunk; the model's
  // phase is the one at n = 0.
  fit.c = total * (2.0 / double(l.len)) * std::polar(1.0, -delta * double(l.first));
  const double amp = fit.amplitude();
  if (!(amp > 0)) return;
  if (harmonics) {
    fit.harmonic2 = std::abs(h2 - fit.dc * l.rotor(2 * (fit.omega - delta))) * (2.0 / double(l.len)) / amp;
    fit.harmonic3 = std::abs(h3 - fit.dc * l.rotor(3 * (fit.omega - delta))) * (2.0 / double(l.len)) / amp;
  }
  measureSteadiness(fit, z2.data(), chunks, n, total / double(std::max<std::int64_t>(1, l.len)) * double(n), amp);
}

}  // namespace

// A tone whose phase wanders far from any one frequency's over its length
// (a radio's slow frequency drift over a long tone) adds up to less than
// its level: where every chunk stands far out of the noise, the tone's
// level is the chunks' mean, and the measures against it are rescaled.
void levelOverChunks(ToneFit& fit, double power) {
  if (fit.phaseSpread <= kWanderingPhase) return;
  const double amp = fit.amplitude(), level = fit.levelMean * amp;
  const double residual = std::max(power - 0.5 * level * level, 1e-3);
  if (0.5 * level * level * fit.chunkSamples / residual < kStrongChunks || fit.levelMean <= 1.0) return;
  const double scale = 1.0 / fit.levelMean;
  fit.c *= fit.levelMean;
  fit.levelMean = 1.0;
  fit.levelSpread *= scale;
  fit.levelLow *= scale;
  fit.levelHigh *= scale;
  fit.levelJitter *= scale;
  fit.harmonic2 *= scale;
  fit.harmonic3 *= scale;
  fit.residualVar = residual;
}

ToneFit fitTone(const SampleHistory& h, std::int64_t a, std::int64_t b, double omega0, bool harmonics, ToneHole hole) {
  ToneFit fit;
  const Layout l = layOut(a, b, hole);
  if (l.len < 64 || l.chunks < 1) return fit;
  const int n = l.n, chunks = l.chunks;
  fit.chunkSamples = n;
  std::array<Phasor, kMaxChunks> z;
  std::array<double, kMaxChunks> t;

  // 1. Chunk phasors at omega0, with the sums for the mean and the power.
  double sx = 0, sxx = 0;
  const Steps steps0(omega0);
  for (int k = 0; k < chunks; ++k) {
    const std::int64_t c0 = l.starts[std::size_t(k)];
    const Sums<1> s = pass<1>(h, c0, c0 + n, omega0, steps0);
    z[std::size_t(k)] = s.x[0];
    sx += s.sx;
    sxx += s.sxx;
    t[std::size_t(k)] = double(c0 - l.first) + 0.5 * n;
  }
  for (int e = 0; e < l.endCount; ++e) {
    const Sums<1> s = pass<1>(h, l.ends[std::size_t(e)].first, l.ends[std::size_t(e)].second, omega0, steps0);
    sx += s.sx;
    sxx += s.sxx;
  }
  fit.dc = sx / double(l.len);
  for (int k = 0; k < chunks; ++k) {
    const std::int64_t c0 = l.starts[std::size_t(k)];
    z[std::size_t(k)] -= fit.dc * rotorTotal(c0, c0 + n, omega0);
  }
  const double slope = phaseSlope(z.data(), t.data(), chunks, double(n));
  fit.omega = omega0 + slope;
  if (!std::isfinite(fit.omega) || fit.omega <= 0.0 || fit.omega >= std::numbers::pi) return fit;
  refine(fit, h, l, t.data(), harmonics);
  // 4. What the model leaves.
  const double power = sxx / double(l.len) - fit.dc * fit.dc;
  fit.residualVar = std::max(0.0, power - 0.5 * fit.amplitude() * fit.amplitude());
  fit.ok = fit.amplitude() > 0;
  if (fit.ok) levelOverChunks(fit, power);
  return fit;
}

std::int64_t findStart(const SampleHistory& h, std::int64_t lo, std::int64_t hi, const ToneFit& fit,
                       const ToneFit* with) {
  if (hi <= lo) return lo;
  // The total from n to hi is the whole total less the running total up to
  // n: largest where the running total is least (the first such n), when
  // it is above zero at all.
  double total = 0, least = 0;
  std::int64_t at = lo;
  forEachGain(h, lo, hi, fit, with, [&](std::int64_t n, double g) {
    if (total < least) {
      least = total;
      at = n;
    }
    total += g;
  });
  return total - least > 0 ? at : hi;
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
