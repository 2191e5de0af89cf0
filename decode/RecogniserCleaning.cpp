// Cleaning the closed tones before they are classified: a line that
// followed another tone's product, harmonic, leakage or splatter goes;
// tones that follow each other have their switch found against both at
// once, and are measured again.
#include "decode/Recogniser.h"
#include "decode/RecogniserTuning.h"

#include <algorithm>
#include <cmath>

namespace zant::decode {

using namespace tuning;

void Recogniser::dropProducts() {
  for (Segment& t : pending_) {
    if (t.dropped) continue;
    if (restOfReported(t)) {
      t.dropped = true;
      continue;
    }
    for (const Segment& u : pending_) {
      if (&u == &t || u.dropped) continue;
      if (isProduct(t, u)) {
        t.dropped = true;
        break;
      }
    }
  }
}

// Whether t is none of its own beside u: the same tone followed twice,
// u's leakage, product or splatter, or noise under u.
bool Recogniser::isProduct(const Segment& t, const Segment& u) const {
  // The two sides of a jump of phase are two tones, parted in joinTones.
  if (t.jumpNear >= 0 && std::abs(t.jumpNear - u.jumpNear) <= kChunk && t.beforeJump != u.beforeJump) return false;
  const std::int64_t o = std::min(t.e, u.e) - std::max(t.s, u.s);
  const double ta = t.fit.amplitude(), ua = u.fit.amplitude();
  const double slack = junctionSlack(t.edgeStd, u.edgeStd);
  // A doubtful line just before or after a good tone and much weaker
  // than it (noise or splatter taken up by a line that opened as the
  // tone ended) is no tone of its sequence.
  if (o <= 0) return !t.valid && u.valid && !u.pilot && ta < kProductRatio * ua && double(-o) <= slack;
  // The same tone followed by two lines: the valid one stays, else the
  // stronger (the other holds sound beside the tone: its measure is
  // lowered by it), else the longer. Stronger by more than the noise
  // lets two measures of one short tone differ (one of them may have
  // an edge wrong and its inside short).
  const double inside =
      double(std::max<std::int64_t>(kLeastInside, std::min(t.fitTo - t.fitFrom, u.fitTo - u.fitFrom)));
  const double apart =
      std::max(0.01 * std::max(ta, ua), kAmplitudeSpread * std::sqrt(2.0 * std::max(t.noiseVar, u.noiseVar) / inside));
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
  const bool under = !t.valid && u.valid && !u.pilot && ta < kJoinLevel * ua && double(u.s - t.s) <= slack &&
                     double(t.e - u.e) <= slack;
  return same || leak || product || splatter || under;
}

// A weaker sound beside a good tone, doubtful or shorter than any tone of
// a call, over the tone or within a pause of it (a vowel of speech under
// a call, or just before or after it), is none of its call and must not
// make the call doubtful; but not one that starts with the tone and lasts
// half as long (a chord's notes sound together).
bool Recogniser::besideTone(const Segment& t, const Segment& u) const {
  const double slack = junctionSlack(t.edgeStd, u.edgeStd);
  const std::int64_t o = std::min(t.e, u.e) - std::max(t.s, u.s);
  const bool together = std::abs(double(t.s - u.s)) <= slack && 2 * (t.e - t.s) >= u.e - u.s;
  const bool near = o > 0 || double(-o) <= kGapSamples + slack;
  return t.fit.amplitude() < u.fit.amplitude() && near && !together;
}

// A vowel is no steady tone of a call's length, however steady it sounds
// for a moment.
bool Recogniser::tooShort(const Segment& t) const {
  return table_.shorterThanAnyTone(t.e - t.s, evidence(t).lengthTolerance);
}

// A doubtful line on the frequency of a good tone already reported, begun
// inside it: a line opened on that tone's end (its splatter, the noise
// after it) and its start searched for back over the tone. It is the rest
// of that tone, not a sound of its own that could make the next sequence
// doubtful.
bool Recogniser::restOfReported(const Segment& t) const {
  if (t.valid) return false;
  for (const Interval& u : recent_)
    if (u.valid && u.e > u.s && t.s >= u.s && t.s < u.e && std::fabs(t.hz - u.hz) < 0.005 * u.hz) return true;
  return false;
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
  if (length < double(kLeastInside)) return false;
  for (int k = 2; k <= int(kHarmonicsChecked); ++k) {
    const ToneFit f = fitTone(history_, p.fitFrom, p.fitTo, p.fit.omega / k);
    if (!f.ok) continue;
    const double fa = f.amplitude();
    const bool sounds = fa >= kProductRatio * a && length * 0.5 * fa * fa / p.noiseVar >= kSignificance;
    if (sounds && std::fabs(k * hzOf(f.omega) - p.hz) <= std::max(0.5, 2e-4 * p.hz)) return true;
  }
  return false;
}

// A radio channel's dropout that outlasted a line leaves a tone in two
// pieces on one frequency with a short silence between (the second one's
// start may have been searched for back over the first): they are one
// tone again, its length over both and the silence, measured on both
// with the silence left out. A dropout leaves the generator running: a
// new sequence that cut the old one on its frequency starts at phase 0,
// and the two do not make one steady tone.
void Recogniser::bridgeDropouts() {
  for (Segment& p : pending_) {
    if (p.dropped || p.pilot || !p.startFound || p.beforeJump) continue;
    for (Segment& t : pending_) {
      if (&t == &p || t.dropped || t.pilot || !t.endFound || t.e < p.e + kLeastPiece) continue;
      const double gap = double(t.s - p.e), slack = junctionSlack(p.edgeStd, t.edgeStd);
      if (t.s < p.s - kHop || gap > kDropoutSamples + slack || std::fabs(t.hz - p.hz) > kBridgeHz) continue;
      const double ratio = t.fit.amplitude() / p.fit.amplitude();
      if (ratio < 1.0 / kCallLevelRatio || ratio > kCallLevelRatio) continue;
      // Either piece may have been thrown off at the dropout (the first
      // one's end searched for over the second, the second one's start
      // over the first): the whole tone's edges are the outer ones.
      Segment both = p;
      both.e = t.e;
      both.endFound = true;
      both.reliable = true;
      both.hole = {};
      both.noiseVar = std::max(p.noiseVar, t.noiseVar);
      both.edgeStd = std::max(p.edgeStd, t.edgeStd);
      refit(both, true);
      judge(both);
      judgeShaped(both);
      judgeDropout(both);
      if (!both.valid) continue;
      traceLine(TraceStep::Junction, "dropout %.1f: %.4f..%.4f bridged", p.hz, double(p.e) / kRate,
                double(t.s) / kRate);
      p = both;
      t.dropped = true;
    }
  }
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
      if (joinPair(p, t)) break;
    }
  }
}

// Joins p to t when t follows it; whether it did.
bool Recogniser::joinPair(Segment& p, Segment& t) {
  if (p.beforeJump && !t.beforeJump && p.jumpNear >= 0 && std::abs(p.jumpNear - t.jumpNear) <= kChunk)
    return partAtJump(p, t);
  const std::int64_t gap = t.s - p.e;
  if (p.s >= t.s || gap > kHop || gap < -kHop) return false;
  // A tone that runs on into the next (its end thrown off by it) may be
  // doubtful only for that: it is measured again once they are apart.
  if ((!p.valid || !t.valid) && (gap >= 0 || !p.reliable || !t.reliable)) return false;
  // Tones of one call: the same level, frequencies apart.
  const double ratio = t.fit.amplitude() / p.fit.amplitude();
  if (ratio < 1.0 / kCallLevelRatio || ratio > kCallLevelRatio || std::fabs(t.hz - p.hz) < kMatchHz) return false;
  const std::int64_t lo = std::max({p.s + (p.e - p.s) / 2, std::min(p.e, t.s) - kHop, history_.begin()});
  const std::int64_t hi = std::min(t.s + (t.e - t.s) / 2, std::max(p.e, t.s) + kHop);
  if (hi <= lo) return false;
  const Junction at = findJunction(history_, lo, hi, edgeModel(p.fit, p.fitFrom, p.fitTo, false),
                                   edgeModel(t.fit, t.fitFrom, t.fitTo, true));
  // Each edge alone may have been thrown off by the other tone for as long
  // as the two stay near in phase (half their beat), and by shaped edges.
  const double beatHalf = 0.5 * kRate / std::max(std::fabs(t.hz - p.hz), kMatchHz);
  const double reach = std::fabs(double(gap)) + kEdgeSpread * std::hypot(p.edgeStd, t.edgeStd) + 64 +
                       std::min(beatHalf, double(kEdgeShapeSamples) * 4);
  traceLine(TraceStep::Junction, "junction %.1f/%.1f: end %.4f -> %.4f, start %.4f -> %.4f, reach %.0f samples", p.hz,
            t.hz, double(p.e) / kRate, double(at.end) / kRate, double(t.s) / kRate, double(at.start) / kRate, reach);
  if (std::fabs(double(at.start - t.s)) > reach || std::fabs(double(at.end - p.e)) > reach) return false;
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
  const double beat = 1.5 * std::cbrt(12.0 * kEdgeSpread * kEdgeSpread * noise / std::max(amp * amp * dw * dw, 1e-30));
  p.junctionSpread = std::max(p.junctionSpread, beat);
  t.junctionSpread = std::max(t.junctionSpread, beat);
  refit(p);
  refit(t);
  judge(p);
  judge(t);
  judgeShaped(p);
  judgeShaped(t);
  judgeDropout(p);
  judgeDropout(t);
  return true;
}

// A tone and the one on its frequency that cut it with a jump of phase:
// where one ends and the other starts, found against both.
bool Recogniser::partAtJump(Segment& p, Segment& t) {
  const std::int64_t lo = std::max({p.s + (p.e - p.s) / 2, p.jumpNear - 3 * kChunk, history_.begin()});
  const std::int64_t hi = std::min(t.e - (t.e - t.s) / 4, p.jumpNear + 3 * kChunk);
  if (hi <= lo) return false;
  const Junction at = findJunction(history_, lo, hi, p.fit, t.fit);
  traceLine(TraceStep::Junction, "phase jump %.1f: end %.4f -> %.4f, start %.4f -> %.4f", p.hz, double(p.e) / kRate,
            double(at.end) / kRate, double(t.s) / kRate, double(at.start) / kRate);
  p.e = at.end;
  t.s = at.start;
  // Both edges were searched for against the other side's sound; here they are found.
  p.reliable = t.reliable = true;
  t.joined = true;
  refit(p);
  refit(t);
  judge(p);
  judge(t);
  return true;
}

// The inside measured again after an edge moved.
void Recogniser::refit(Segment& t, bool force) {
  const std::int64_t guard = insideGuard(t.edgeStd, t.shaped);
  const std::int64_t in0 = std::max(t.s + guard, history_.begin()), in1 = t.e - guard;
  if (in1 - in0 < kLeastInside) return;
  // Edges that moved by a few samples leave the measure as it was.
  if (!force && std::abs(in0 - t.fitFrom) <= kRefitSamples && std::abs(in1 - t.fitTo) <= kRefitSamples) return;
  const ToneFit fit = fitTone(history_, in0, in1, t.fit.omega, true, t.hole);
  if (!fit.ok) return;
  t.fit = fit;
  t.fitFrom = in0;
  t.fitTo = in1;
  t.hz = hzOf(fit.omega);
  t.noiseVar = std::min(t.noiseVar, std::max(fit.residualVar, 1.0 / 12.0));
  t.edgeStd = edgeStdOf(fit.amplitude(), fit.residualVar);
}

bool Recogniser::clips(std::int64_t a, std::int64_t b) const {
  for (std::int64_t n = std::max(a, history_.begin()); n < b; ++n)
    if (std::fabs(history_[n]) >= kFullScale) return true;
  return false;
}

}  // namespace zant::decode
