// Lines into tones: each line follows one tone chunk by chunk from the
// spectrum that first showed it until its level drops; a closed line is
// measured (edges to the sample, the inside clear of them) and judged.
#include "decode/Recogniser.h"
#include "decode/RecogniserTuning.h"

#include <algorithm>
#include <cmath>

namespace zant::decode {

using namespace tuning;

void Recogniser::followLines(std::int64_t b) {
  matchPeaks(b);
  openLines(b);
  // Chunk by chunk, whether each line's tone still sounds.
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

// Each open line takes the strongest free peak near it.
void Recogniser::matchPeaks(std::int64_t b) {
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
}

// A strong free peak opens a line.
void Recogniser::openLines(std::int64_t b) {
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
      restartLine(l, c0, b);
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
    // A strong line whose phase advance turns away from its own, chunk
    // after chunk, holds another tone now: a tone a few tens of hertz off
    // (another encoder's next tone) keeps half its level in a chunk.
    const double strong = kStrongChunk * chunkNoise;
    const bool steadyTurn = std::abs(l.turn) > 0 && l.ampCount >= 2;
    // A turn or two (a jump inside a chunk shows in two) and the advance
    // back to the line's at once is a jump of phase: a new sequence on the
    // same frequency (each starts at phase 0) cut the one before.
    const bool judged = steadyTurn && std::abs(z) > strong && std::abs(prev) > strong;
    const double away = judged ? std::arg(z * std::conj(prev) * std::polar(1.0, -turn)) : 0.0;
    if (judged && std::fabs(away) > kTurnAway) {
      if (++l.turnedAway >= 2 && l.jumpCount >= 2) {
        restartLine(l, c0 - kChunk, b);
        continue;
      }
    } else {
      l.turnedAway = 0;
    }
    // Against the chunks' own phase noise: a clean tone shows a jump of a
    // few tenths of a radian.
    const double phaseNoise = judged ? chunkNoise / std::abs(z) : 0.0;
    if (judged && std::fabs(away) > std::max(kAdvanceSmall, 6.0 * phaseNoise)) {
      l.jumpSum += away;
      ++l.jumpCount;
    } else {
      const double jump = std::fabs(std::arg(std::polar(1.0, l.jumpSum)));
      if (judged && l.jumpCount >= 1 && l.jumpCount <= 2 && jump > std::max(kJumpLeast, 20.0 * phaseNoise)) {
        restartLine(l, c0 - std::int64_t(l.jumpCount + 1) * kChunk, b, true);
        continue;
      }
      l.jumpSum = 0;
      l.jumpCount = 0;
    }
    l.ampSum += std::abs(z);
    ++l.ampCount;
    l.turn += z * std::conj(prev);
    if (l.ampCount == kRecentre || l.ampCount == 4 * kRecentre) recentre(l);
  }
}

// The line's tone ended at c0 and another took its place: the old one is
// closed there and the line follows the new one from the next chunk on.
void Recogniser::restartLine(Line& l, std::int64_t c0, std::int64_t b, bool jump) {
  const Line old = l;
  // At a jump of phase the old tone's end is looked for near it only (the
  // same frequency sounds on); the two are parted against each other once
  // both are measured (joinTones).
  closeLine(l, c0, jump ? std::min(b, c0 + 4 * kChunk) : b, jump);
  l = Line{};
  l.open = true;
  l.hz = old.hz;
  l.hzSum = 2 * old.hz;
  l.opened = old.opened;
  l.omega0 = old.omega0;
  l.firstHop = l.nextChunk = std::max(c0 + kChunk, old.nextChunk);
  l.lastMatch = old.lastMatch;
  l.hits = 2;
  l.noiseLeast = noiseVar_;
  l.hops = 1;
  l.jumpNear = jump ? c0 + kChunk : -1;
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
  if (interiorEnd - a < kLeastInside) return false;
  const ToneFit fit = fitTone(history_, a, interiorEnd, omegaOf(l.hzSum / l.hits));
  if (!fit.ok) return false;
  const std::int64_t hi = a + std::min<std::int64_t>((interiorEnd - a) / 2, kWindow);
  *start = findStart(history_, lo, hi, fit);
  return *start > lo || lo == 0;
}

void Recogniser::closeLine(Line& l, std::int64_t endHint, std::int64_t b, bool beforeJump) {
  l.open = false;
  traceLine(TraceStep::LineClosed, "close %.4f line %.1f opened %.4f first %.4f hits %d end %.4f", double(b) / kRate,
            l.hz, double(l.opened) / kRate, double(l.firstHop) / kRate, l.hits, double(endHint) / kRate);
  if (l.hits < 2) return;
  const std::int64_t interiorEnd = std::min(endHint, b);
  // The tone sounds from before the spectrum that first showed it; a short
  // one (a transmit tone of 100 ms) may have ended soon after: then the
  // second half of that spectrum's window is taken for its inside too.
  std::int64_t a = std::max(l.firstHop, history_.begin() + 4 * kWindow);
  if (interiorEnd - a < kWindow) a = std::max(l.firstHop - kHop, history_.begin() + 4 * kWindow);
  if (interiorEnd - a < kLeastInside) return;
  const double lineHz = l.hzSum / l.hits;
  const ToneFit fit0 = fitTone(history_, a, interiorEnd, omegaOf(lineHz));
  // A fit that slid off to a neighbouring tone belongs to that tone's line.
  if (!fit0.ok || std::fabs(hzOf(fit0.omega) - lineHz) > kMatchHz) return;
  if (wanders(l, a, interiorEnd, fit0)) {
    keepWandering(l, a, interiorEnd, fit0);
    return;
  }
  Segment seg;
  if (!findEdges(l, a, interiorEnd, endHint, b, fit0, seg)) return;
  // Before a jump of phase the same frequency sounds on: the inside ends
  // where the line's chunks were still the old tone's.
  if (beforeJump) seg.e = std::min(seg.e, endHint);
  if (!measureInside(l, fit0, seg)) return;
  // The edges once more with the better model, and the inside again.
  if (!l.startKnown) {
    const std::int64_t reach = std::min<std::int64_t>((seg.e - seg.s) / 2, kHop);
    seg.s = findStart(history_, std::max(history_.begin(), seg.s - kHop), seg.s + reach,
                      edgeModel(seg.fit, seg.fitFrom, seg.fitTo, true));
    if (!beforeJump)
      seg.e = findEnd(history_, seg.e - reach, std::min(b, seg.e + kHop),
                      edgeModel(seg.fit, seg.fitFrom, seg.fitTo, false));
    refit(seg);
  }
  if (seg.e - seg.s < kShortest || std::fabs(seg.hz - lineHz) > kMatchHz) return;
  seg.jumpNear = beforeJump ? endHint + kChunk : l.jumpNear;
  seg.beforeJump = beforeJump;
  if (!judge(seg)) return;
  judgeShaped(seg);
  judgeDropout(seg);
  seg.pilot = CallTable::nearPilot(seg.hz);
  if (pending_.size() < pending_.capacity()) pending_.push_back(seg);
}

// A long inside far from every tone of the plan whose level wanders far
// more than a tone's (a musical note's envelope, a vowel, noise) is
// doubtful as it stands. (Near a tone of the plan the inside may hold a
// piece of the next tone: measured in full.)
bool Recogniser::wanders(const Line& l, std::int64_t a, std::int64_t interiorEnd, const ToneFit& fit) const {
  const double noise = std::max(noiseOf(l), 1.0 / 12.0);
  const double wander = std::hypot(kLevelSpread, 3.0 * std::sqrt(2.0 * noise / fit.chunkSamples) / fit.amplitude());
  return a == l.firstHop && interiorEnd - a >= 4 * kChunk && fit.levelSpread > kWanderFactor * wander &&
         !table_.nearAnyTone(hzOf(fit.omega));
}

// A wandering line is kept only so that whatever sounds beside it stays
// doubtful too, and not measured further.
void Recogniser::keepWandering(const Line& l, std::int64_t a, std::int64_t interiorEnd, const ToneFit& fit) {
  Segment seg;
  seg.s = std::max(history_.begin(), a - kHop);
  seg.e = interiorEnd;
  seg.fit = fit;
  seg.hz = hzOf(fit.omega);
  seg.noiseVar = std::max(noiseOf(l), 1.0 / 12.0);
  seg.edgeStd = edgeStdOf(fit.amplitude(), fit.residualVar);
  seg.pilot = CallTable::nearPilot(seg.hz);
  traceLine(TraceStep::Wandering, "wander %.4f..%.4f hz %.3f amp %.0f spread %.3f", double(seg.s) / kRate,
            double(seg.e) / kRate, seg.hz, fit.amplitude(), fit.levelSpread);
  if (pending_.size() < pending_.capacity()) pending_.push_back(seg);
}

// The start before the first spectrum that showed the tone, the end after
// the last chunk that sounded; whether both were found inside their
// search ranges.
bool Recogniser::findEdges(const Line& l, std::int64_t a, std::int64_t interiorEnd, std::int64_t endHint,
                           std::int64_t b, const ToneFit& fit, Segment& seg) const {
  if (l.startKnown) {
    seg.s = l.start;
    seg.startFound = l.start >= 0;
  } else {
    const std::int64_t lo = std::max(history_.begin(), l.firstHop - 3 * kWindow);
    const std::int64_t hi = a + std::min<std::int64_t>((interiorEnd - a) / 2, kWindow);
    seg.s = findStart(history_, lo, hi, edgeModel(fit, a, interiorEnd, true));
    seg.startFound = seg.s > lo || lo == 0;
  }
  const std::int64_t endLo = interiorEnd - std::min<std::int64_t>((interiorEnd - a) / 2, kWindow);
  seg.e = findEnd(history_, endLo, b, edgeModel(fit, a, interiorEnd, false));
  seg.endFound = !(seg.e >= b - 16 && (b != history_.end() || endHint < b));
  seg.reliable = seg.startFound && seg.endFound;
  return seg.e - seg.s >= kShortest;
}

ToneFit Recogniser::edgeModel(const ToneFit& fit, std::int64_t from, std::int64_t to, bool atStart) const {
  if (fit.phaseSpread <= kPhaseSpread || to - from < 3 * kEdgeModelSamples) return fit;
  const std::int64_t a = atStart ? from : to - kEdgeModelSamples;
  const ToneFit near = fitTone(history_, a, a + kEdgeModelSamples, fit.omega);
  return near.ok ? near : fit;
}

// The inside measured again, clear of the edges' uncertainty.
bool Recogniser::measureInside(const Line& l, const ToneFit& fit, Segment& seg) const {
  seg.edgeStd = edgeStdOf(fit.amplitude(), fit.residualVar);
  const std::int64_t guard = insideGuard(seg.edgeStd);
  const std::int64_t in0 = std::max(seg.s + guard, history_.begin()), in1 = seg.e - guard;
  if (in1 - in0 < kLeastInside) return false;
  seg.fit = fitTone(history_, in0, in1, fit.omega, true, seg.hole);
  seg.fitFrom = in0;
  seg.fitTo = in1;
  if (!seg.fit.ok) return false;
  seg.hz = hzOf(seg.fit.omega);
  seg.noiseVar = std::min(noiseOf(l), std::max(seg.fit.residualVar, 1.0 / 12.0));
  seg.edgeStd = edgeStdOf(seg.fit.amplitude(), seg.fit.residualVar);
  return true;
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
  // A receiver's level (its AGC) and frequency wander slowly: near a tone
  // of the plan, a tone whose level stays within a few dB and whose level
  // and frequency hardly move from one chunk to the next is as good as
  // steady. Near the pilot's only for as long as a pilot stream and when
  // nothing sounds at a whole fraction of it: a note's overtone there has
  // as slow an envelope.
  const double rangeLimit = kWanderRange * (1.0 + 3.0 * chunkNoise) / std::max(1.0 - 3.0 * chunkNoise, 0.1);
  const bool slow = table_.nearAnyTone(seg.hz) && seg.fit.levelLow > 0 &&
                    seg.fit.levelHigh <= rangeLimit * seg.fit.levelLow &&
                    seg.fit.levelJitter <= kWanderJitter * levelLimit && seg.fit.phaseJitter <= phaseLimit;
  const bool wandersSlowly =
      slow && (!CallTable::nearPilot(seg.hz) || (seg.e - seg.s >= kShortestPilot && !isOvertone(seg)));
  // The fit's own harmonics (over the inside it was measured on); noise
  // alone gives them about this (relative) size.
  const double h2 = seg.fit.harmonic2, h3 = seg.fit.harmonic3;
  const double inside = double(std::max<std::int64_t>(1, seg.e - seg.s - 2 * insideGuard(seg.edgeStd, seg.shaped)));
  const double hn = 3.0 * std::sqrt(2.0 * seg.noiseVar / inside) / amp;
  const bool pure = h2 <= kSecondHarmonic + hn && !(h3 > kThirdWithSecond + hn && h2 > kSecondWithThird + hn);
  seg.valid = seg.reliable && (steady || wandersSlowly) && pure;
  traceLine(TraceStep::ToneJudged,
            "seg %.4f..%.4f hz %.3f amp %.0f rel %d steady %d (%.3f/%.3f %.3f/%.3f) wander %d (%.2f..%.2f %.3f %.3f) "
            "pure %d (%.3f %.3f) noise %.2f edge %.1f",
            double(seg.s) / kRate, double(seg.e) / kRate, seg.hz, amp, int(seg.reliable), int(steady),
            seg.fit.levelSpread, levelLimit, seg.fit.phaseSpread, phaseLimit, int(wandersSlowly), seg.fit.levelLow,
            seg.fit.levelHigh, seg.fit.levelJitter, seg.fit.phaseJitter, int(pure), h2, h3, seg.noiseVar, seg.edgeStd);
  return true;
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
    if (!l.open || CallTable::nearPilot(l.hz) || double(l.opened - kWindow) > double(last.e + kHop) + kGapSamples)
      continue;
    // The tone that cut it at a jump of phase: parted once it is measured.
    if (last.beforeJump && l.jumpNear >= 0 && std::abs(l.jumpNear - last.jumpNear) <= kChunk) return true;
    if (std::fabs(l.hzSum / l.hits - last.hz) < kMatchHz) {
      // The rest of the same tone, when its line restarted at a jump in
      // level before the end (the line had opened on the tone before it),
      // or after a dropout (the tone sounds again as strong as before).
      const std::int64_t z = history_.end();
      if (l.firstHop < last.e || std::abs(demodulate(history_, z - kChunk, z, last.fit.omega, last.fit.dc)) >=
                                     last.fit.amplitude() / kCallLevelRatio)
        return true;
      continue;
    }
    // Its level just after the tone's end and after the longest pause,
    // measured at once: a line opened on splatter need not be followed for
    // a chunk to be found weak, and a next tone that began while the line
    // still held the tone before (its first chunks weak) is not taken for
    // weak. A pause not yet heard out is waited for.
    const double omega = omegaOf(l.hzSum / l.hits);
    // Against the tone's level where it ended, when lower than its mean (a
    // receiver's level wander carries over the switch).
    const std::int64_t endFrom = std::max(last.s, last.e - 16 - kChunk);
    const double endLevel = std::min(last.fit.amplitude(),
                                     std::abs(demodulate(history_, endFrom, last.e - 16, last.fit.omega, last.fit.dc)));
    auto weakAt = [&](std::int64_t a, bool* heard) {
      const std::int64_t z = std::min(history_.end(), a + kChunk);
      *heard = z - a >= kChunk / 2;
      return *heard && std::abs(demodulate(history_, a, z, omega, last.fit.dc)) < endLevel / kCallLevelRatio;
    };
    bool heard = false, heardAfterPause = false;
    if (weakAt(last.e + 16, &heard) && weakAt(last.e + 16 + std::int64_t(kGapSamples), &heardAfterPause) &&
        heardAfterPause)
      continue;
    return true;
  }
  return false;
}

void Recogniser::judgeShaped(Segment& seg) {
  if (seg.valid || !seg.reliable || seg.shaped) return;
  Segment shaped = seg;
  shaped.shaped = true;
  refit(shaped);
  if (judge(shaped) && shaped.valid) seg = shaped;
}

// The stretch where the tone was silent is found against the tone's own
// model on both sides of it (as a switch between two tones is), with the
// tone heard on either side: a silence too long for noise to explain, and
// no longer than a channel's dropout.
void Recogniser::judgeDropout(Segment& seg) {
  if (seg.valid || !seg.reliable || !seg.fit.ok || !table_.nearAnyTone(seg.hz)) return;
  const Junction at = findJunction(history_, seg.fitFrom, seg.fitTo, seg.fit, seg.fit);
  const std::int64_t len = at.start - at.end;
  const double amp = seg.fit.amplitude();
  if (at.end - seg.fitFrom < kLeastPiece || seg.fitTo - at.start < kLeastPiece || len < kLeastDropout ||
      double(len) > kDropoutSamples + junctionSlack(seg.edgeStd, seg.edgeStd) ||
      double(len) * 0.5 * amp * amp / seg.noiseVar < kSignificance)
    return;
  Segment holed = seg;
  holed.hole = {at.end, at.start};
  refit(holed, true);
  if (!judge(holed) || !holed.valid) return;
  traceLine(TraceStep::Junction, "dropout %.1f: %.4f..%.4f left out", holed.hz, double(at.end) / kRate,
            double(at.start) / kRate);
  holed.dropout = len;
  seg = holed;
}

}  // namespace zant::decode
