#include "decode/Recogniser.h"

#include "fft/FftwRealPlan.h"
#include "plan/Sequences.h"
#include "plan/TonePlan.h"
#include "plan/ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#ifdef ZANT_DECODE_DEBUG
#include <cstdio>
#endif

namespace zant::decode {

namespace {

constexpr double kRate = kSampleRate;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kFullScale = 32767.0;
// The band searched for tones: below the lowest tone, above the pilot
// shifted by the tolerance.
constexpr double kBandLoHz = 250.0, kBandHiHz = 3600.0;
// A peak this far above the mean noise of a bin opens a line; a weaker
// one only keeps an open line company.
constexpr double kOpenPower = 10.0, kKeepPower = 3.0;
// Peaks closer than this to a line's frequency belong to it: under half
// the closest spacing of two tones that follow each other (34 Hz).
constexpr double kMatchHz = 12.0;
// A Hann window's sidelobes lie 31 dB and more below their peak: a peak
// this much weaker than a stronger one nearby is taken for one.
constexpr double kSidelobeRatio = 1e-3;
constexpr int kSidelobeBins = 10;
// Farther off, the sidelobes and the samples' rounding lie 70 dB down.
constexpr double kFarSidelobeRatio = 1e-7;
// A line whose chunk level jumps this far above its mean has caught a new
// tone: the old one ends there and the new one starts a line of its own.
constexpr double kJumpRatio = 3.0;
// Chunks followed before the line moves to the frequency their phases show
// (and again after four times as many).
constexpr int kRecentre = 4;
// A line that no spectrum has shown for this many hops is closed.
constexpr int kLostHops = 8;
// A tone counts when its energy over its length stands this far above the
// noise (17.8 dB): noise alone gives a few.
constexpr double kSignificance = 60.0;
// Shortest tone measured (about 40 ms).
constexpr std::int64_t kShortest = 882;
// The pilot stream is switched on for as long as a transmit key is held: a
// quarter of a second at least, its edges found to a few milliseconds. A
// shorter 3300 Hz piece (the splatter of a mixed call's end) is none.
constexpr std::int64_t kShortestPilot = 5512;
constexpr double kPilotEdgeStd = 64.0;
// A steady tone: level within 5 % and phase within 0.15 rad of a constant
// tone, beyond what the noise explains.
constexpr double kLevelSpread = 0.05, kPhaseSpread = 0.15;
// A pure tone: second harmonic below −20 dB; a third one as strong as
// clipping makes it only without a second.
constexpr double kSecondHarmonic = 0.1, kThirdWithSecond = 0.1, kSecondWithThird = 0.03;
// Tones that follow each other touch within this (plus their edges' noise).
constexpr double kJunctionSamples = 0.002 * kRate;
constexpr double kLengthSamples = 0.002 * kRate;
// The next tone of a sequence sounds at its level: an open line this much
// weaker than the tone before is none.
constexpr double kJoinLevel = 0.5;
// A line whose inside wanders this many times as far as a tone's may is
// doubtful at once.
constexpr double kWanderFactor = 3.0;
// An inside that changed by no more than this at either end is not
// measured again.
constexpr std::int64_t kRefitSamples = 8;
// Edge errors of the likelihood search have long tails: this many of its
// standard deviations are allowed.
constexpr double kEdgeSpread = 5.0;
// Two measures of one tone's level differ beyond their noise when they lie
// this many of its standard deviations apart.
constexpr double kAmplitudeSpread = 2.0;
// Overtones looked for: up to the fifth.
constexpr double kHarmonicsChecked = 5;
// A weaker tone under a stronger one for most of its length, this much
// weaker, is a product of it (a harmonic, a clipped sum's intermodulation).
constexpr double kProductRatio = 0.32;  // −10 dB
constexpr double kLeakRatio = 0.1;      // −20 dB
// Mix decisions on the 3300 Hz part against the tone, at the mix's own
// ratio of the two: present within −10..+6 dB of it (a telephone band's
// edge takes 5 dB off 3300 Hz), absent below −16 dB.
constexpr double kMixLow = 0.3, kMixHigh = 2.0, kMixAbsent = 0.15;

double hzOf(double omega) { return omega * kRate / kTwoPi; }
double omegaOf(double hz) { return hz * kTwoPi / kRate; }

// Edge noise in samples for a tone of amplitude a over residual variance v:
// the log-likelihood walk drifts by a²/2 a sample against a spread of
// a·√(2v) a sample; drift and spread meet after 4/snr samples.
double edgeStdOf(double amp, double residualVar) {
  const double snr = 0.5 * amp * amp / std::max(residualVar, 1e-3);
  return std::min(2048.0, 4.0 / snr);
}

bool overlapsMost(std::int64_t s, std::int64_t e, std::int64_t s2, std::int64_t e2) {
  const std::int64_t o = std::min(e, e2) - std::max(s, s2);
  return o > (e - s) / 2;
}

}  // namespace

Recogniser::Recogniser(Sink sink) : sink_(std::move(sink)), plan_(std::make_unique<FftwRealPlan>(kWindow)) {
  window_.resize(kWindow);
  for (int i = 0; i < kWindow; ++i) {
    window_[std::size_t(i)] = 0.5 - 0.5 * std::cos(kTwoPi * (i + 0.5) / kWindow);
    windowPower_ += window_[std::size_t(i)] * window_[std::size_t(i)];
  }
  binLo_ = int(std::floor(kBandLoHz * kWindow / kRate));
  binHi_ = int(std::ceil(kBandHiHz * kWindow / kRate));
  power_.resize(std::size_t(binHi_ - binLo_ + 2));
  scratch_.resize(power_.size());
  pending_.reserve(64);
  order_.reserve(64);
  run_.reserve(64);
  reset();
}

Recogniser::~Recogniser() = default;

bool Recogniser::valid() const { return plan_ && plan_->valid(); }

void Recogniser::reset() {
  history_.clear();
  for (Line& l : lines_) l = Line{};
  pending_.clear();
  recent_.fill({});
  recentNext_ = 0;
  crowded_ = false;
}

void Recogniser::feed(std::span<const std::int16_t> samples) {
  while (!samples.empty()) {
    const std::int64_t toHop = kHop - history_.end() % kHop;
    const std::size_t n = std::min<std::size_t>(samples.size(), std::size_t(toHop));
    history_.append(samples.first(n));
    samples = samples.subspan(n);
    if (history_.end() % kHop == 0) hop();
  }
}

void Recogniser::finish() {
  const std::int64_t b = history_.end();
  for (Line& l : lines_)
    if (l.open) closeLine(l, b, b);
  report(b, true);
}

void Recogniser::hop() {
  if (!valid()) return;
  const std::int64_t b = history_.end();
  spectrum(b);
  findPeaks();
  followLines(b);
  report(b, false);
}

void Recogniser::spectrum(std::int64_t b) {
  double* in = plan_->input();
  int i = 0;
  for (; i < kWindow && b - kWindow + i < 0; ++i) in[i] = 0.0;  // before the input: silence
  while (i < kWindow) {
    std::int64_t run = 0;
    const float* x = history_.contiguous(b - kWindow + i, &run);
    const int n = int(std::min<std::int64_t>(run, kWindow - i));
    const double* w = window_.data() + i;
    double* o = in + i;
    for (int j = 0; j < n; ++j) o[j] = w[j] * double(x[j]);
    i += n;
  }
  plan_->execute();
  const fftw_complex* out = plan_->output();
  const int count = binHi_ - binLo_ + 1;
  for (int k = 0; k < count; ++k) {
    const fftw_complex& z = out[binLo_ + k];
    power_[std::size_t(k)] = z[0] * z[0] + z[1] * z[1];
  }
  // The median over every second bin: neighbours of a Hann spectrum are
  // correlated, and half the bins cost half the selection.
  int half = 0;
  for (int k = 0; k < count; k += 2) scratch_[std::size_t(half++)] = power_[std::size_t(k)];
  const auto mid = scratch_.begin() + half / 2;
  std::nth_element(scratch_.begin(), mid, scratch_.begin() + half);
  // The median of exponentially distributed noise powers is ln 2 of their
  // mean; a quiet input still has the samples' rounding noise (1/12).
  floor_ = std::max(*mid / std::numbers::ln2, windowPower_ / 12.0);
  noiseVar_ = floor_ / windowPower_;
}

void Recogniser::findPeaks() {
  peakCount_ = 0;
  const int count = binHi_ - binLo_ + 1;
  const double keep = kKeepPower * floor_;
  for (int k = 1; k + 1 < count; ++k) {
    const double p = power_[std::size_t(k)];
    if (p <= keep || p <= power_[std::size_t(k - 1)] || p < power_[std::size_t(k + 1)]) continue;
    // Interpolated on the logarithm of the power (exact for a Gaussian,
    // close for Hann's main lobe).
    const double l0 = std::log(power_[std::size_t(k - 1)] + 1e-30), l1 = std::log(p),
                 l2 = std::log(power_[std::size_t(k + 1)] + 1e-30);
    const double den = l0 - 2.0 * l1 + l2;
    const double delta = den < 0 ? std::clamp(0.5 * (l0 - l2) / den, -0.5, 0.5) : 0.0;
    Peak peak{(binLo_ + k + delta) * kRate / kWindow, p, false};
    // Keep the strongest few.
    if (peakCount_ < int(peaks_.size())) {
      peaks_[std::size_t(peakCount_++)] = peak;
    } else {
      auto weakest = std::min_element(peaks_.begin(), peaks_.end(),
                                      [](const Peak& a, const Peak& c) { return a.power < c.power; });
      if (weakest->power < p) *weakest = peak;
    }
  }
  std::sort(peaks_.begin(), peaks_.begin() + peakCount_,
            [](const Peak& a, const Peak& c) { return a.power > c.power; });
  // Sidelobes of a strong peak are no tones.
  const double binHz = kRate / kWindow;
  for (int i = 0; i < peakCount_; ++i) {
    Peak& p = peaks_[std::size_t(i)];
    for (int j = 0; j < i && !p.taken; ++j) {
      const Peak& q = peaks_[std::size_t(j)];
      if (q.taken) continue;
      const bool near = std::fabs(p.hz - q.hz) < kSidelobeBins * binHz;
      if (p.power < (near ? kSidelobeRatio : kFarSidelobeRatio) * q.power) p.taken = true;
    }
  }
}

void Recogniser::followLines(std::int64_t b) {
  // 1. Each open line takes the strongest free peak near it.
  for (Line& l : lines_) {
    if (!l.open) continue;
    for (int i = 0; i < peakCount_; ++i) {
      Peak& p = peaks_[std::size_t(i)];
      // Against the mean of what the line has matched, so that it cannot
      // wander off to a neighbouring tone.
      if (p.taken || std::fabs(p.hz - l.hzSum / l.hits) > kMatchHz) continue;
      p.taken = true;
      l.hz = p.hz;
      l.hzSum += p.hz;
      l.lastMatch = b;
      ++l.hits;
      break;
    }
  }
  // 2. A strong free peak opens a line.
  crowded_ = false;
  for (int i = 0; i < peakCount_; ++i) {
    const Peak& p = peaks_[std::size_t(i)];
    if (p.taken || p.power < kOpenPower * floor_) continue;
    auto free = std::find_if(lines_.begin(), lines_.end(), [](const Line& l) { return !l.open; });
    if (free == lines_.end()) {
      crowded_ = true;
      break;
    }
    *free = Line{};
    free->open = true;
    free->hz = p.hz;
    free->omega0 = omegaOf(p.hz);
    free->firstHop = free->lastMatch = free->nextChunk = free->opened = b;
    free->hzSum = p.hz;
    free->hits = 1;
  }
  // 3. Chunk by chunk, whether each line's tone still sounds.
  for (Line& l : lines_) {
    if (!l.open) continue;
    // The spectrum three hops back lies wholly inside the tone when it
    // started after the line opened and the tone has not ended since.
    const double back = l.recentNoise[std::size_t((l.hops + 1) % 4)];
    if (l.hops >= 3 && b - 3 * kHop - kWindow >= l.firstHop) {
      l.noiseSum += back;
      ++l.noiseCount;
    }
    l.recentNoise[std::size_t(l.hops % 4)] = noiseVar_;
    l.noiseLeast = l.hops == 0 ? noiseVar_ : std::min(l.noiseLeast, noiseVar_);
    ++l.hops;
    if (l.hits < 2 && b - l.lastMatch >= 2 * kHop) {
      l.open = false;  // seen once: noise
      continue;
    }
    if (b - l.lastMatch > kLostHops * kHop) {
      closeLine(l, l.lastMatch, b);
      continue;
    }
    followChunks(l, b);
    // A tone longer than the history holds has its start found in time.
    if (l.open && !l.startKnown && b - l.firstHop > SampleHistory::kSize - 8 * kWindow) {
      l.startKnown = locateStart(l, b - kHop, &l.start);
      if (!l.startKnown) l.start = -1;
      l.startKnown = true;
    }
  }
}

double Recogniser::noiseOf(const Line& line) const {
  if (line.noiseCount) return line.noiseSum / line.noiseCount;
  return line.hops ? line.noiseLeast : noiseVar_;
}

void Recogniser::followChunks(Line& l, std::int64_t b) {
  while (l.open && l.nextChunk + kChunk <= b) {
    const std::int64_t c0 = l.nextChunk;
    l.nextChunk += kChunk;
    const Phasor z = demodulate(history_, c0, c0 + kChunk, l.omega0);
    const Phasor prev = l.recent[std::size_t((l.chunks + 15) % 16)];
    l.recent[std::size_t(l.chunks % 16)] = z;
    ++l.chunks;
    if (l.ampCount == 0) {  // the first chunk after the opening sounds surely
      l.ampSum += std::abs(z);
      ++l.ampCount;
      continue;
    }
    const double amp = l.ampSum / l.ampCount;
    if (std::abs(z) > kJumpRatio * amp) {
      const Line old = l;
      closeLine(l, c0, b);
      l = Line{};
      l.open = true;
      l.hz = old.hz;
      l.hzSum = 2 * old.hz;
      l.opened = old.opened;
      l.omega0 = old.omega0;
      l.firstHop = l.nextChunk = c0 + kChunk;
      l.lastMatch = old.lastMatch;
      l.hits = 2;
      l.noiseLeast = noiseVar_;
      l.hops = 1;
      continue;
    }
    // Chunks averaged: enough that noise alone halves the level once in
    // about 10^8 (5.5 standard deviations at half the level).
    const double chunkNoise = std::sqrt(2.0 * noiseOf(l) / kChunk);
    const double ratio = 11.0 * chunkNoise / std::max(amp, 1e-9);
    const int group = std::clamp(int(std::ceil(std::min(ratio * ratio, 16.0))), 1, std::min(16, l.chunks));
    const double turn = std::abs(l.turn) > 0 ? std::arg(l.turn) : 0.0;
    Phasor sum;
    for (int j = 0; j < group; ++j)
      sum += l.recent[std::size_t((l.chunks - 1 - j + 16) % 16)] * std::polar(1.0, turn * j);
    if (std::abs(sum) / group < 0.5 * amp) {
      closeLine(l, c0 + kChunk - std::int64_t(group) * kChunk, b);
      return;
    }
    l.ampSum += std::abs(z);
    ++l.ampCount;
    l.turn += z * std::conj(prev);
    if (l.ampCount == kRecentre || l.ampCount == 4 * kRecentre) recentre(l);
  }
}

// The line's first spectrum may have seen the tone's start only (its peak
// then lies up to a third of the way to a neighbouring tone); the phase
// advance of the chunks since tells the tone's frequency. Demodulated there
// from now on, the next tone of a pair, 34 Hz away, drops to a quarter.
void Recogniser::recentre(Line& l) {
  const double dw = std::arg(l.turn) / kChunk;
  l.omega0 += dw;
  // The held phasors as if demodulated at the new frequency.
  const int held = std::min(l.chunks, int(l.recent.size()));
  for (int j = 0; j < held; ++j) {
    const std::int64_t mid = l.nextChunk - std::int64_t(j + 1) * kChunk + kChunk / 2;
    Phasor& z = l.recent[std::size_t((l.chunks - 1 - j + 16) % 16)];
    z *= std::polar(1.0, -dw * double(mid));
  }
  // What is left of the advance is nothing now; the evidence keeps its weight.
  l.turn = std::abs(l.turn);
}

bool Recogniser::locateStart(const Line& l, std::int64_t interiorEnd, std::int64_t* start) const {
  const std::int64_t lo = std::max(history_.begin(), l.firstHop - kWindow - 2 * kWindow);
  const std::int64_t a = std::max(l.firstHop, history_.begin());
  if (interiorEnd - a < 256) return false;
  const ToneFit fit = fitTone(history_, a, interiorEnd, omegaOf(l.hzSum / l.hits));
  if (!fit.ok) return false;
  const std::int64_t hi = a + std::min<std::int64_t>((interiorEnd - a) / 2, kWindow);
  *start = findStart(history_, lo, hi, fit);
  return *start > lo || lo == 0;
}

void Recogniser::closeLine(Line& l, std::int64_t endHint, std::int64_t b) {
  l.open = false;
#ifdef ZANT_DECODE_DEBUG
  std::fprintf(stderr, "close %.4f line %.1f opened %.4f first %.4f hits %d end %.4f\n", b / kRate, l.hz,
               l.opened / kRate, l.firstHop / kRate, l.hits, endHint / kRate);
#endif
  if (l.hits < 2) return;
  const std::int64_t interiorEnd = std::min(endHint, b);
  // The tone sounds from before the spectrum that first showed it; a short
  // one (a transmit tone of 100 ms) may have ended soon after: then the
  // second half of that spectrum's window is taken for its inside too.
  std::int64_t a = std::max(l.firstHop, history_.begin() + 4 * kWindow);
  if (interiorEnd - a < kWindow) a = std::max(l.firstHop - kHop, history_.begin() + 4 * kWindow);
  if (interiorEnd - a < 256) return;
  const double lineHz = l.hzSum / l.hits;
  const ToneFit fit0 = fitTone(history_, a, interiorEnd, omegaOf(lineHz));
  // A fit that slid off to a neighbouring tone belongs to that tone's line.
  if (!fit0.ok || std::fabs(hzOf(fit0.omega) - lineHz) > kMatchHz) return;
  Segment seg;
  // 0. A long inside far from every tone of the plan whose level wanders
  //    far more than a tone's (a musical note's envelope, a vowel, noise)
  //    is doubtful as it stands: it is kept only so that whatever sounds
  //    beside it stays doubtful too, and not measured further. (Near a tone
  //    of the plan the inside may hold a piece of the next tone: measured
  //    in full.)
  const double noise0 = std::max(noiseOf(l), 1.0 / 12.0);
  const double wander = std::hypot(kLevelSpread, 3.0 * std::sqrt(2.0 * noise0 / fit0.chunkSamples) / fit0.amplitude());
  if (a == l.firstHop && interiorEnd - a >= 4 * kChunk && fit0.levelSpread > kWanderFactor * wander &&
      !table_.nearAnyTone(hzOf(fit0.omega))) {
    seg.s = std::max(history_.begin(), a - kHop);
    seg.e = interiorEnd;
    seg.fit = fit0;
    seg.hz = hzOf(fit0.omega);
    seg.noiseVar = noise0;
    seg.edgeStd = edgeStdOf(fit0.amplitude(), fit0.residualVar);
    seg.pilot = CallTable::nearPilot(seg.hz);
#ifdef ZANT_DECODE_DEBUG
    std::fprintf(stderr, "wander %.4f..%.4f hz %.3f amp %.0f spread %.3f\n", seg.s / kRate, seg.e / kRate, seg.hz,
                 fit0.amplitude(), fit0.levelSpread);
#endif
    if (pending_.size() < pending_.capacity()) pending_.push_back(seg);
    return;
  }
  bool reliable = true;
  // 1. Edges: the start before the first spectrum that showed the tone,
  //    the end after the last chunk that sounded.
  if (l.startKnown) {
    seg.s = l.start;
    reliable = l.start >= 0;
  } else {
    const std::int64_t lo = std::max(history_.begin(), l.firstHop - 3 * kWindow);
    const std::int64_t hi = a + std::min<std::int64_t>((interiorEnd - a) / 2, kWindow);
    seg.s = findStart(history_, lo, hi, fit0);
    reliable = seg.s > lo || lo == 0;
  }
  const std::int64_t endLo = interiorEnd - std::min<std::int64_t>((interiorEnd - a) / 2, kWindow);
  seg.e = findEnd(history_, endLo, b, fit0);
  if (seg.e >= b - 16 && b != history_.end()) reliable = false;
  if (seg.e >= b - 16 && b == history_.end() && endHint < b) reliable = false;
  if (seg.e - seg.s < kShortest) return;
  // 2. The inside measured again, clear of the edges' uncertainty.
  seg.edgeStd = edgeStdOf(fit0.amplitude(), fit0.residualVar);
  const std::int64_t guard = std::int64_t(std::ceil(32 + 2 * seg.edgeStd));
  const std::int64_t in0 = std::max(seg.s + guard, history_.begin()), in1 = seg.e - guard;
  if (in1 - in0 < 256) return;
  seg.fit = fitTone(history_, in0, in1, fit0.omega, true);
  seg.fitFrom = in0;
  seg.fitTo = in1;
  if (!seg.fit.ok) return;
  seg.hz = hzOf(seg.fit.omega);
  seg.noiseVar = std::min(noiseOf(l), std::max(seg.fit.residualVar, 1.0 / 12.0));
  seg.edgeStd = edgeStdOf(seg.fit.amplitude(), seg.fit.residualVar);
  // 2b. The edges once more with the better model, and the inside again.
  if (!l.startKnown) {
    const std::int64_t reach = std::min<std::int64_t>((seg.e - seg.s) / 2, kHop);
    seg.s = findStart(history_, std::max(history_.begin(), seg.s - kHop), seg.s + reach, seg.fit);
    seg.e = findEnd(history_, seg.e - reach, std::min(b, seg.e + kHop), seg.fit);
    refit(seg);
  }
  if (seg.e - seg.s < kShortest || std::fabs(seg.hz - lineHz) > kMatchHz) return;
  seg.reliable = reliable;
  if (!judge(seg)) return;
  seg.pilot = CallTable::nearPilot(seg.hz);
  if (pending_.size() < pending_.capacity()) pending_.push_back(seg);
}

bool Recogniser::judge(Segment& seg) const {
  seg.valid = false;
  const double amp = seg.fit.amplitude();
  // 1. Significance over the whole length.
  if (!seg.fit.ok || double(seg.e - seg.s) * 0.5 * amp * amp / seg.noiseVar < kSignificance) return false;
  // 2. Steady and pure.
  const double chunkNoise = std::sqrt(2.0 * seg.noiseVar / seg.fit.chunkSamples) / amp;
  const double levelLimit = std::hypot(kLevelSpread, 3.0 * chunkNoise);
  const double phaseLimit = std::hypot(kPhaseSpread, 3.0 * chunkNoise);
  // The pilot stream's level dips where a call's sum with it clips; its
  // phase stays.
  // (A note's overtone near 3300 Hz has its envelope: without clipping
  // the pilot stream is held to a tone's steadiness.)
  const bool nearPilot = CallTable::nearPilot(seg.hz) && clips(seg.fitFrom, seg.fitTo);
  const bool steady = seg.fit.levelSpread <= (nearPilot ? 3.0 : 1.0) * levelLimit && seg.fit.phaseSpread <= phaseLimit;
  // The fit's own harmonics (over the inside it was measured on); noise
  // alone gives them about this (relative) size.
  const double h2 = seg.fit.harmonic2, h3 = seg.fit.harmonic3;
  const double inside = double(std::max<std::int64_t>(1, seg.e - seg.s - 2 * std::int64_t(32 + 2 * seg.edgeStd)));
  const double hn = 3.0 * std::sqrt(2.0 * seg.noiseVar / inside) / amp;
  const bool pure = h2 <= kSecondHarmonic + hn && !(h3 > kThirdWithSecond + hn && h2 > kSecondWithThird + hn);
  seg.valid = seg.reliable && steady && pure;
#ifdef ZANT_DECODE_DEBUG
  std::fprintf(stderr,
               "seg %.4f..%.4f hz %.3f amp %.0f rel %d steady %d (%.3f/%.3f %.3f/%.3f) pure %d (%.3f %.3f) noise %.2f "
               "edge %.1f\n",
               seg.s / kRate, seg.e / kRate, seg.hz, amp, seg.reliable, steady, seg.fit.levelSpread, levelLimit,
               seg.fit.phaseSpread, phaseLimit, pure, h2, h3, seg.noiseVar, seg.edgeStd);
#endif
  return true;
}

bool Recogniser::clips(std::int64_t a, std::int64_t b) const {
  for (std::int64_t n = std::max(a, history_.begin()); n < b; ++n)
    if (std::fabs(history_[n]) >= kFullScale) return true;
  return false;
}

bool Recogniser::lineMayJoin(const Segment& last) const {
  // An open line whose first spectrum came soon enough after the last
  // tone's end may be the next tone of the same sequence: unless it is on
  // that tone's own frequency (its end's splatter) or far weaker than it
  // just after its end (a sequence's tones have one level).
  // A tone the newest spectrum showed that found no free line (a clipped
  // tone's products hold them all) may be that next tone.
  if (crowded_) return true;
  for (const Line& l : lines_) {
    if (!l.open || CallTable::nearPilot(l.hz) || l.opened - kWindow > last.e + kHop) continue;
    if (std::fabs(l.hzSum / l.hits - last.hz) < kMatchHz) {
      // The rest of the same tone, when its line restarted at a jump in
      // level before the end (the line had opened on the tone before it).
      if (l.firstHop < last.e) return true;
      continue;
    }
    // Its level just after the tone's end, measured at once: a line opened
    // on splatter need not be followed for a chunk to be found weak, and a
    // next tone that began while the line still held the tone before (its
    // first chunks weak) is not taken for weak.
    const std::int64_t a = last.e + 16, z = std::min(history_.end(), a + kChunk);
    if (z - a >= kChunk / 2 && std::abs(demodulate(history_, a, z, omegaOf(l.hzSum / l.hits), last.fit.dc)) <
                                   kJoinLevel * last.fit.amplitude())
      continue;
    return true;
  }
  return false;
}

void Recogniser::dropProducts() {
  for (Segment& t : pending_) {
    if (t.dropped) continue;
    for (const Segment& u : pending_) {
      if (&u == &t || u.dropped) continue;
      const std::int64_t o = std::min(t.e, u.e) - std::max(t.s, u.s);
      const double ta = t.fit.amplitude(), ua = u.fit.amplitude();
      // A doubtful line just before or after a good tone and much weaker
      // than it (noise or splatter taken up by a line that opened as the
      // tone ended) is no tone of its sequence.
      if (o <= 0) {
        const double slack = kJunctionSamples + kEdgeSpread * std::hypot(t.edgeStd, u.edgeStd);
        if (!t.valid && u.valid && !u.pilot && ta < kProductRatio * ua && double(-o) <= slack) {
          t.dropped = true;
          break;
        }
        continue;
      }
      // The same tone followed by two lines: the valid one stays, else the
      // stronger (the other holds sound beside the tone: its measure is
      // lowered by it), else the longer. Stronger by more than the noise
      // lets two measures of one short tone differ (one of them may have
      // an edge wrong and its inside short).
      const double inside = double(std::max<std::int64_t>(256, std::min(t.fitTo - t.fitFrom, u.fitTo - u.fitFrom)));
      const double apart = std::max(0.01 * std::max(ta, ua),
                                    kAmplitudeSpread * std::sqrt(2.0 * std::max(t.noiseVar, u.noiseVar) / inside));
      const bool clearlyWeaker = ta < ua - apart, clearlyStronger = ua < ta - apart;
      const bool same =
          std::fabs(t.hz - u.hz) < 0.005 * u.hz &&
          ((u.valid && !t.valid) ||
           (u.valid == t.valid &&
            (clearlyWeaker || (!clearlyStronger && (t.e - t.s < u.e - u.s || (t.e - t.s == u.e - u.s && &t > &u))))));
      // A much weaker line beside a strong tone is its leakage; one under
      // it for most of its length is a product of it.
      const bool leak = !u.pilot && ta < kLeakRatio * ua;
      const bool product = !u.pilot && overlapsMost(t.s, t.e, u.s, u.e) && ta < kProductRatio * ua;
      // A doubtful line touching a good tone, much weaker or weaker and near
      // its frequency (a line opened off the tone as it ended), is the
      // splatter of its edge; it must not make the tone's sequence doubtful.
      const bool splatter = !t.valid && u.valid && !u.pilot &&
                            (ta < kProductRatio * ua || (ta < ua && std::fabs(t.hz - u.hz) < 2 * kMatchHz));
      // A doubtful line wholly inside a good tone and well below its level
      // is noise under it, not a second tone sounding with it.
      const double slack = kJunctionSamples + kEdgeSpread * std::hypot(t.edgeStd, u.edgeStd);
      const bool under = !t.valid && u.valid && !u.pilot && ta < kJoinLevel * ua && double(u.s - t.s) <= slack &&
                         double(t.e - u.e) <= slack;
      if (same || leak || product || splatter || under) {
        t.dropped = true;
        break;
      }
    }
  }
}

// A line at a whole multiple of a tone sounding with it for most of its
// length is that tone's harmonic (a musical note's overtone near the pilot
// or a tone of the plan), however strong: doubtful, never a tone of its own.
void Recogniser::markHarmonics() {
  auto harmonicOf = [](double hz, double base) {
    const double k = std::round(hz / base);
    return k >= 2 && k <= kHarmonicsChecked && std::fabs(hz - k * base) <= std::max(0.5, 2e-4 * hz);
  };
  for (Segment& t : pending_) {
    if (t.dropped || !t.valid) continue;
    for (const Segment& u : pending_)
      if (&u != &t && !u.dropped && overlapsMost(t.s, t.e, u.s, u.e) && harmonicOf(t.hz, u.hz)) t.valid = false;
    for (const Interval& u : recent_)
      if (u.e > u.s && overlapsMost(t.s, t.e, u.s, u.e) && harmonicOf(t.hz, u.hz)) t.valid = false;
  }
}

// A steady line near 3300 Hz may be the overtone of a musical note whose
// lower lines were not measured well enough for markHarmonics (two notes
// on one pitch beat, their line wanders): what sounds over the line's own
// inside at a whole fraction of its frequency tells. The pilot stream has
// nothing there; of the plan's tones only 1649 Hz lies near half of it,
// 2 Hz off twice over.
bool Recogniser::isOvertone(const Segment& p) const {
  const double a = p.fit.amplitude(), length = double(p.fitTo - p.fitFrom);
  if (length < 256) return false;
  for (int k = 2; k <= int(kHarmonicsChecked); ++k) {
    const ToneFit f = fitTone(history_, p.fitFrom, p.fitTo, p.fit.omega / k);
    if (!f.ok) continue;
    const double fa = f.amplitude();
    const bool sounds = fa >= kProductRatio * a && length * 0.5 * fa * fa / p.noiseVar >= kSignificance;
    if (sounds && std::fabs(k * hzOf(f.omega) - p.hz) <= std::max(0.5, 2e-4 * p.hz)) return true;
  }
  return false;
}

// Two tones that follow each other: the end of one and the start of the
// other (the same sample, or a pause between when one call cut another)
// are found again against both models at once (each edge alone is thrown
// off by the other tone when their frequencies are close).
void Recogniser::joinTones() {
  for (Segment& t : pending_) {
    if (t.dropped || t.pilot || t.joined) continue;
    for (Segment& p : pending_) {
      if (&p == &t || p.dropped || p.pilot) continue;
      const std::int64_t gap = t.s - p.e;
      if (p.s >= t.s || gap > kHop || gap < -kHop) continue;
      // A tone that runs on into the next (its end thrown off by it) may be
      // doubtful only for that: it is measured again once they are apart.
      if ((!p.valid || !t.valid) && (gap >= 0 || !p.reliable || !t.reliable)) continue;
      // Tones of one call: the same level, frequencies apart.
      const double ratio = t.fit.amplitude() / p.fit.amplitude();
      if (ratio < 0.5 || ratio > 2.0 || std::fabs(t.hz - p.hz) < kMatchHz) continue;
      const std::int64_t lo = std::max({p.s + (p.e - p.s) / 2, std::min(p.e, t.s) - kHop, history_.begin()});
      const std::int64_t hi = std::min(t.s + (t.e - t.s) / 2, std::max(p.e, t.s) + kHop);
      if (hi <= lo) continue;
      const Junction at = findJunction(history_, lo, hi, p.fit, t.fit);
      const double reach = std::fabs(double(gap)) + kEdgeSpread * std::hypot(p.edgeStd, t.edgeStd) + 64;
      if (std::fabs(double(at.start - t.s)) > reach || std::fabs(double(at.end - p.e)) > reach) continue;
      p.e = at.end;
      t.s = at.start;
      t.joined = true;
      // Where the two tones run in phase about the switch (the console
      // switches without a phase jump), its place is told only by their
      // frequency difference: over a stretch of d samples centred on the
      // point in phase the log-likelihood of either reading differs by
      // about A²Δω²d³/(24σ²), so d reaches this; half as far again for
      // the models' own errors (short tones in noise showed them).
      const double amp = 0.5 * (p.fit.amplitude() + t.fit.amplitude()), dw = std::fabs(p.fit.omega - t.fit.omega);
      const double noise = std::max(p.noiseVar, t.noiseVar);
      const double beat =
          1.5 * std::cbrt(12.0 * kEdgeSpread * kEdgeSpread * noise / std::max(amp * amp * dw * dw, 1e-30));
      p.junctionSpread = std::max(p.junctionSpread, beat);
      t.junctionSpread = std::max(t.junctionSpread, beat);
      refit(p);
      refit(t);
      judge(p);
      judge(t);
      break;
    }
  }
}

// The inside measured again after an edge moved.
void Recogniser::refit(Segment& t) {
  const std::int64_t guard = std::int64_t(std::ceil(32 + 2 * t.edgeStd));
  const std::int64_t in0 = std::max(t.s + guard, history_.begin()), in1 = t.e - guard;
  if (in1 - in0 < 256) return;
  // Edges that moved by a few samples leave the measure as it was.
  if (std::abs(in0 - t.fitFrom) <= kRefitSamples && std::abs(in1 - t.fitTo) <= kRefitSamples) return;
  const ToneFit fit = fitTone(history_, in0, in1, t.fit.omega, true);
  if (!fit.ok) return;
  t.fit = fit;
  t.fitFrom = in0;
  t.fitTo = in1;
  t.hz = hzOf(fit.omega);
  t.noiseVar = std::min(t.noiseVar, std::max(fit.residualVar, 1.0 / 12.0));
  t.edgeStd = edgeStdOf(fit.amplitude(), fit.residualVar);
}

void Recogniser::report(std::int64_t b, bool final) {
  if (pending_.empty()) return;
  dropProducts();
  markHarmonics();
  joinTones();
  // Sequences in order of their start, one at a time.
  for (;;) {
    order_.clear();
    for (int i = 0; i < int(pending_.size()); ++i)
      if (!pending_[std::size_t(i)].dropped && !pending_[std::size_t(i)].pilot) order_.push_back(i);
    std::sort(order_.begin(), order_.end(),
              [&](int x, int y) { return pending_[std::size_t(x)].s < pending_[std::size_t(y)].s; });
    if (order_.empty()) break;
    run_.clear();
    run_.push_back(order_[0]);
    for (std::size_t k = 1; k < order_.size(); ++k) {
      const Segment& last = pending_[std::size_t(run_.back())];
      const Segment& next = pending_[std::size_t(order_[k])];
      const double slack = kJunctionSamples + kEdgeSpread * std::hypot(last.edgeStd, next.edgeStd);
      if (double(next.s) > double(last.e) + slack) break;
      run_.push_back(order_[k]);
    }
    const Segment& last = pending_[std::size_t(run_.back())];
    // Long enough after the last tone's end for a next tone of the
    // sequence to show in a spectrum (in the newer half of the window; in
    // noise, more of it).
    const double wait = 1024.0 + (last.edgeStd > 16 ? 512.0 : 0.0) + (last.edgeStd > 64 ? 4096.0 : 0.0);
    if (!final && (double(b) < double(last.e) + wait || lineMayJoin(last))) break;
#ifdef ZANT_DECODE_DEBUG
    std::fprintf(stderr, "run at %.4f:", double(b) / kRate);
    for (const int i : run_)
      std::fprintf(stderr, " %.4f..%.4f/%.1f", pending_[std::size_t(i)].s / kRate, pending_[std::size_t(i)].e / kRate,
                   pending_[std::size_t(i)].hz);
    for (const Line& l : lines_)
      if (l.open) std::fprintf(stderr, " [line %.1f from %.4f]", l.hz, l.firstHop / kRate);
    std::fprintf(stderr, "\n");
#endif
    classifyRun(run_);
    for (const int i : run_) {
      Segment& t = pending_[std::size_t(i)];
      t.dropped = true;
      recent_[std::size_t(recentNext_++ % int(recent_.size()))] = {t.s, t.e, false, t.hz};
    }
  }
  // The pilot stream: a 3300 Hz tone that is not the mix of a call.
  for (Segment& p : pending_) {
    if (p.dropped || !p.pilot) continue;
    if (!final && double(b) < double(p.e) + 1024.0) continue;
    bool waits = false, mix = false;
    for (const Segment& t : pending_)
      if (!t.dropped && !t.pilot && t.s < p.e && p.s < t.e) waits = true;
    for (const Line& l : lines_)
      if (l.open && !CallTable::nearPilot(l.hz) && l.firstHop - kWindow < p.e) waits = true;
    if (waits && !final) continue;
    // The 3300 Hz part of a mixed call, or a 3300 Hz tone that starts and
    // ends with a tone of a call, is no pilot stream.
    for (const Interval& m : recent_) {
      if (m.e <= m.s) continue;
      if (m.mix && overlapsMost(p.s, p.e, m.s, m.e)) mix = true;
      if (std::abs(m.s - p.s) < kWindow && std::abs(m.e - p.e) < kWindow) mix = true;
    }
    if (!mix && p.valid && p.e - p.s >= kShortestPilot && p.edgeStd <= kPilotEdgeStd && !isOvertone(p)) {
      Record r;
      r.kind = Kind::Pilot;
      r.modes = 1u;  // the pilot stream is mode 0's transmit
      r.toneCount = 1;
      fillTone(r, 0, p);
      r.start = double(p.s) / kRate;
      r.endSample = p.e;
      const double a = p.fit.amplitude();
      r.snrDb = 10.0 * std::log10(0.5 * a * a / p.noiseVar);
      publish(r);
    }
    p.dropped = true;
  }
  std::erase_if(pending_, [](const Segment& s) { return s.dropped; });
}

Recogniser::Segment* Recogniser::mixPartner(const Segment& t) {
  Segment* partner = nullptr;
  for (Segment& m : pending_)
    if (!m.dropped && m.pilot && std::abs(m.s - t.s) < kWindow && std::abs(m.e - t.e) < kWindow) partner = &m;
  return partner;
}

// A 3300 Hz line that came and went with a tone: both edges are found
// again against the two together (twice the evidence of the tone alone,
// whose level is halved in a mix), and the tone measured again; before
// its length is judged.
void Recogniser::alignWithPartner(Segment& t) {
  Segment* partner = mixPartner(t);
  if (!partner || !partner->fit.ok) return;
  const std::int64_t reach = std::min<std::int64_t>((t.e - t.s) / 2, kHop);
  const std::int64_t s0 = std::min(t.s, partner->s), e0 = std::max(t.e, partner->e);
  t.s = partner->s = findStart(history_, std::max(history_.begin(), s0 - kHop), s0 + reach, t.fit, &partner->fit);
  t.e = partner->e = findEnd(history_, e0 - reach, std::min(history_.end(), e0 + kHop), t.fit, &partner->fit);
  refit(t);
}

MixState Recogniser::measureMix(Segment& t, double shift, double* mixPower) {
  const Segment* partner = mixPartner(t);
  const double omega = omegaOf(PilotTone * (1.0 + shift));
  const std::int64_t guard = std::int64_t(std::ceil(32 + 2 * t.edgeStd));
  const std::int64_t in0 = std::max(t.s + guard, history_.begin()), in1 = t.e - guard;
  const Phasor inside = demodulate(history_, in0, in1, omega, t.fit.dc);
  // A pilot stream beside the call is there before and after it as well:
  // what is there outside is taken away when it stands out of the noise.
  const std::int64_t span = 2048;
  const std::int64_t b0 = std::max(history_.begin(), t.s - guard - span), b1 = t.s - guard;
  const std::int64_t a0 = t.e + guard, a1 = std::min(history_.end(), t.e + guard + span);
  Phasor outside;
  std::int64_t n = 0;
  if (b1 - b0 >= 256) {
    outside += demodulate(history_, b0, b1, omega) * double(b1 - b0);
    n += b1 - b0;
  }
  if (a1 - a0 >= 256) {
    outside += demodulate(history_, a0, a1, omega) * double(a1 - a0);
    n += a1 - a0;
  }
  if (n > 0) {
    outside /= double(n);
    if (std::abs(outside) < 4.0 * std::sqrt(2.0 * t.noiseVar / double(n))) outside = 0;
  }
  const double mix = std::abs(inside - outside);
  *mixPower = 0.5 * mix * mix;
  const double ratio = mix / (t.fit.amplitude() * (kMixPilotLevel / kMixToneLevel));
  if (ratio <= kMixAbsent) return partner ? MixState::Undecided : MixState::Absent;
  if (ratio >= kMixLow && ratio <= kMixHigh) return MixState::Present;
  return MixState::Undecided;
}

void Recogniser::fillTone(Record& r, int index, const Segment& t) const {
  ToneMeasure& m = r.tones[std::size_t(index)];
  m.hz = t.hz;
  m.ms = double(t.e - t.s) * 1000.0 / kRate;
  m.dbfs = 20.0 * std::log10(std::max(t.fit.amplitude(), 1e-9) / kFullScale);
}

void Recogniser::publish(Record& r) {
  if (sink_) sink_(r);
}

void Recogniser::emitUnknown(const std::vector<int>& run, std::size_t from, std::size_t count) {
  Record r;
  r.kind = Kind::Unknown;
  double power = 0, noise = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Segment& t = pending_[std::size_t(run[from + i])];
    fillTone(r, int(i), t);
    const double a = t.fit.amplitude(), len = double(t.e - t.s);
    power += 0.5 * a * a * len;
    noise += t.noiseVar * len;
  }
  r.toneCount = int(count);
  r.start = double(pending_[std::size_t(run[from])].s) / kRate;
  r.endSample = pending_[std::size_t(run[from + count - 1])].e;
  r.snrDb = 10.0 * std::log10(power / noise);
  publish(r);
}

void Recogniser::classifyRun(const std::vector<int>& run) {
  // A doubtful tone (not steady, not pure, an edge not found) or two tones
  // sounding together make the whole sequence doubtful: nothing is said.
  for (std::size_t k = 0; k < run.size(); ++k) {
    const Segment& t = pending_[std::size_t(run[k])];
    if (!t.valid) return;
    if (k > 0) {
      const Segment& p = pending_[std::size_t(run[k - 1])];
      const double slack = kJunctionSamples + kEdgeSpread * std::hypot(p.edgeStd, t.edgeStd);
      if (double(t.s) < double(p.e) - slack) return;
    }
  }
  auto evidence = [&](std::size_t k) {
    const Segment& t = pending_[std::size_t(run[k])];
    return ToneEvidence{t.hz, t.e - t.s,
                        kLengthSamples + std::max(kEdgeSpread * std::sqrt(2.0) * t.edgeStd, t.junctionSpread)};
  };
  auto junctionTight = [&](std::size_t k) {
    const Segment& p = pending_[std::size_t(run[k])];
    const Segment& t = pending_[std::size_t(run[k + 1])];
    return std::fabs(double(t.s - p.e)) <= kJunctionSamples + kEdgeSpread * std::hypot(p.edgeStd, t.edgeStd);
  };
  auto two = [&](std::size_t k) -> const CallTemplate* {
    if (k + 1 >= run.size() || !junctionTight(k)) return nullptr;
    const ToneEvidence ev[2] = {evidence(k), evidence(k + 1)};
    return table_.match(ev, 2, MixState::Absent);
  };
  std::size_t k = 0, unknownFrom = 0;
  auto flushUnknown = [&](std::size_t upTo) {
    while (unknownFrom < upTo) {
      const std::size_t n = std::min<std::size_t>(2, upTo - unknownFrom);
      emitUnknown(run, unknownFrom, n);
      unknownFrom += n;
    }
  };
  while (k < run.size()) {
    const CallTemplate* pair = two(k);
    if (pair && two(k + 1)) return;  // two ways to read the tones: unsure
    Record r;
    const CallTemplate* found = pair;
    double mixPower = 0;
    const Segment& t = pending_[std::size_t(run[k])];
    if (!found) {
      alignWithPartner(pending_[std::size_t(run[k])]);
      const ToneEvidence ev = evidence(k);
      MixState mix = MixState::Absent;
      if (table_.needsMix(ev)) {
        double shift = 0;
        for (const CallTemplate& c : table_.templates())
          if (c.toneCount == 1 && std::fabs(CallTable::shift(ev.hz, c.hz[0])) <= CallTable::kShiftTolerance)
            shift = CallTable::shift(ev.hz, c.hz[0]);
        mix = measureMix(pending_[std::size_t(run[k])], shift, &mixPower);
        if (mix != MixState::Absent) recent_[std::size_t(recentNext_++ % int(recent_.size()))] = {t.s, t.e, true, t.hz};
      }
      found = table_.match(&ev, 1, mix);
      if (!found && mix == MixState::Undecided) return;
      if (!found || !found->mix) mixPower = 0;
    }
    if (!found) {
      ++k;
      continue;
    }
    flushUnknown(k);
    r.kind = found->kind;
    r.modes = found->modes;
    if (found->kind == Kind::Channel) r.channel = found->number;
    if (found->kind == Kind::Service) r.service = found->number;
    r.toneCount = found->toneCount;
    double power = mixPower * double(t.e - t.s), length = 0, noise = 0;
    for (int i = 0; i < found->toneCount; ++i) {
      const Segment& u = pending_[std::size_t(run[k + std::size_t(i)])];
      fillTone(r, i, u);
      const double a = u.fit.amplitude(), len = double(u.e - u.s);
      power += 0.5 * a * a * len;
      length += len;
      noise += u.noiseVar * len;
    }
    r.start = double(t.s) / kRate;
    r.endSample = pending_[std::size_t(run[k + std::size_t(found->toneCount) - 1])].e;
    r.snrDb = 10.0 * std::log10(power / noise);
    (void)length;
    publish(r);
    k += std::size_t(found->toneCount);
    unknownFrom = k;
  }
  flushUnknown(run.size());
}

}  // namespace zant::decode
