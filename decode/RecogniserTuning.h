#pragma once
// The recogniser's thresholds and the small conversions its stages share
// (decode/Recogniser*.cpp): one home for each, none of them public.
#include "plan/Sequences.h"
#include "plan/TonePlan.h"
#include "plan/ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace zant::decode::tuning {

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
// A chunk this many noise deviations strong has a phase to trust; its
// advance this far (radians) from the line's is a tone 11 to 33 Hz off.
constexpr double kStrongChunk = 30.0;
constexpr double kTurnAway = 1.5;
// A chunk's advance off the line's by more than this (radians, or six of
// its phase noise) turned; one or two such and back again, by this much
// in all (or twenty of its noise), are a jump of phase.
constexpr double kAdvanceSmall = 0.15, kJumpLeast = 0.4;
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
// Shortest stretch of samples a tone's inside (or the sound beside a tone)
// is measured on: the fits need some cycles of the lowest tone and a
// noise estimate worth the name.
constexpr std::int64_t kLeastInside = 256;
// The pilot stream is switched on for as long as a transmit key is held: a
// quarter of a second at least, its edges found to a few milliseconds. A
// shorter 3300 Hz piece (the splatter of a mixed call's end) is none.
constexpr std::int64_t kShortestPilot = 5512;
constexpr double kPilotEdgeStd = 64.0;
// A steady tone: level within 5 % and phase within 0.15 rad of a constant
// tone, beyond what the noise explains.
constexpr double kLevelSpread = 0.05, kPhaseSpread = 0.15;
// A receiver's slow wander: the level within 8 dB (an AGC's ±3 dB and
// the chunks' own spread), changing from chunk to chunk by no more than
// twice what a steady tone's level may spread.
constexpr double kWanderRange = 2.5, kWanderJitter = 2.0;
// A pure tone: second harmonic below −20 dB; a third one as strong as
// clipping makes it only without a second.
constexpr double kSecondHarmonic = 0.1, kThirdWithSecond = 0.1, kSecondWithThird = 0.03;
// Tones that follow each other touch within this (plus their edges' noise).
constexpr double kJunctionSamples = 0.002 * kRate;
constexpr double kLengthSamples = 0.002 * kRate;
// Other encoders shape each tone's rise and fall over up to 10 ms: a
// found edge lies about midway, so the inside keeps this much more away
// from it.
constexpr std::int64_t kEdgeShapeSamples = 110;
// and may leave a pause of up to 30 ms between a call's two tones: with
// the halves of both shaped edges, up to this between the found edges.
constexpr double kGapSamples = 0.030 * kRate + 2 * kEdgeShapeSamples;
// Edges known this well (samples, one deviation: a millisecond) let a
// tone's length be read by class.
constexpr double kClassEdgeStd = 22.0;
// A radio channel's dropouts inside a tone, bridged up to this; the two
// pieces of one tone measure the same frequency within this.
constexpr double kDropoutSamples = 0.020 * kRate;
constexpr double kBridgeHz = 3.0;
// A dropout found inside a tone is at least this long (2 ms), with this
// much of the tone heard on either side of it.
constexpr std::int64_t kLeastDropout = 44, kLeastPiece = 64;
// and the same phase where they meet, within this (radians).
constexpr double kPhaseJump = 0.6;
// A long tone whose phase wandered (a radio's slow frequency drift) has
// its edges found against a model of this much of its inside next to each.
constexpr std::int64_t kEdgeModelSamples = 4096;
// An unknown sound is reported only this far above the noise (dB, its
// power over the noise's across the band, as a record's SNR): four times
// as strong. Below it a coloured noise's own stretches at the band's low
// end (brown noise makes a few an hour at 1 to 2 dB) pass for steady only
// because the noise hides how they wander.
constexpr double kUnknownSnrDb = 6.0;
// A noise line under a tone sounds far weaker than it.
constexpr double kJoinLevel = 0.5;
// The two tones of one call sound at levels up to 6 dB apart (another
// encoder's two generators); with the noise of short tones' measures, up
// to this ratio either way.
constexpr double kCallLevelRatio = 2.5;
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
// Sound beside a call measured for a pilot stream that runs on around it.
constexpr std::int64_t kBesideSamples = 2048;

inline double hzOf(double omega) { return omega * kRate / kTwoPi; }
inline double omegaOf(double hz) { return hz * kTwoPi / kRate; }

// Edge noise in samples for a tone of amplitude a over residual variance v:
// the log-likelihood walk drifts by a²/2 a sample against a spread of
// a·√(2v) a sample; drift and spread meet after 4/snr samples.
inline double edgeStdOf(double amp, double residualVar) {
  const double snr = 0.5 * amp * amp / std::max(residualVar, 1e-3);
  return std::min(2048.0, 4.0 / snr);
}

// How far a tone's inside keeps from its edges: the edges' own noise
// twice over, a few cycles of the lowest tone; and half a shaped edge
// for a tone whose edges are shaped.
inline std::int64_t insideGuard(double edgeStd, bool shaped = false) {
  return std::int64_t(std::ceil(32 + 2 * edgeStd)) + (shaped ? kEdgeShapeSamples : 0);
}

// How far apart the end of one tone and the start of the next may lie and
// still touch: the switch's own slack and the two edges' noise (a pause
// between them is allowed apart).
inline double junctionSlack(double edgeStdA, double edgeStdB) {
  return kJunctionSamples + kEdgeSpread * std::hypot(edgeStdA, edgeStdB);
}

inline bool overlapsMost(std::int64_t s, std::int64_t e, std::int64_t s2, std::int64_t e2) {
  const std::int64_t o = std::min(e, e2) - std::max(s, s2);
  return o > (e - s) / 2;
}

}  // namespace zant::decode::tuning
