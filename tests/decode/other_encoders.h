#pragma once
// Calls as other makers' encoders send them and as a radio channel brings
// them: the plan's tones and lengths, but each tone from a generator of its
// own (its own phase and frequency error), lengths off the block grid,
// pauses at the switch, shaped edges, unequal levels, distortion; and on
// the way a receiver's level wander, dropouts, mains hum, an emphasis
// tilt, slow frequency wander, speech on the channel under the calls
// (spoken by espeak-ng, false_inputs.h). A table of conditions (otherConditions())
// drives the tests in recogniser_other_encoders_test.cpp and
// bench/bench_decode_conditions; each call remembers what was really sent,
// so that errors are measured against it.
#include "decode_support.h"
#include "false_inputs.h"

#include <array>
#include <cmath>
#include <numbers>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace zant::decode::test {

// How a call differs from the console's own. Zero everywhere is the plan
// exactly (with each tone's own phase).
struct Condition {
  const char* name = "";
  double lengthFactor = 1.0;        // each tone's length times this
  double lengthMs = 0.0;            // and this added (either sign)
  double gapMs = 0.0;               // silence between a call's two tones
  double edgeMs = 0.0;              // raised-cosine rise and fall of each tone
  double secondDb = 0.0;            // the second tone's level against the first
  double distortion = 0.0;          // harmonic distortion (2nd and 3rd together, RMS against the tone)
  std::array<double, 2> hzError{};  // each tone's own relative frequency error
  double agcDb = 0.0;               // level wander, peak dB, over each call
  double agcHz = 0.0;
  double dropoutMs = 0.0;  // silence a third of the way into each tone
  double humDb = -200.0;   // mains hum (50 Hz and three harmonics) against a console tone
  double emphasis = 0.0;   // +1: 75 µs pre-emphasis left on; −1: de-emphasis without it
  double wander = 0.0;     // slow frequency wander, peak relative
  double wanderHz = 0.0;
  double speechDb = -200.0;  // speech all along, its RMS over the spoken stretches against a console tone's
  bool random = false;       // each call draws its own of everything above within the tolerated limits
  bool held = true;          // held to the targets by the tests (else only measured: not yet tolerated)
};

inline void PrintTo(const Condition& c, std::ostream* os) { *os << c.name; }

// The conditions of the table: each alone at and inside its limit, and all
// of them at random.
inline std::vector<Condition> otherConditions() {
  return {
      {.name = "longer_2pct", .lengthFactor = 1.02},
      {.name = "shorter_2pct", .lengthFactor = 0.98},
      {.name = "longer_18pct", .lengthFactor = 1.18},
      {.name = "shorter_18pct", .lengthFactor = 0.82},
      {.name = "longer_10ms", .lengthMs = 10},
      {.name = "shorter_10ms", .lengthMs = -10},
      {.name = "gap_2ms", .gapMs = 2},
      {.name = "gap_30ms", .gapMs = 30},
      {.name = "edges_5ms", .edgeMs = 5},
      {.name = "edges_10ms", .edgeMs = 10},
      {.name = "second_6dB_louder", .secondDb = 6},
      {.name = "second_6dB_quieter", .secondDb = -6},
      {.name = "distortion_5pct", .distortion = 0.05},
      // Each tone off on its own, as far as keeps the closest pairs (34 Hz
      // apart) more than a tone-follower's reach apart.
      {.name = "own_generators_up", .hzError = {0.009, 0.002}},
      {.name = "own_generators_down", .hzError = {-0.009, -0.002}},
      {.name = "own_generators_apart", .hzError = {0.005, -0.005}},
      {.name = "agc_1dB_1Hz", .agcDb = 1, .agcHz = 1},
      {.name = "agc_3dB_2Hz", .agcDb = 3, .agcHz = 2},
      {.name = "dropout_10ms", .dropoutMs = 10},
      {.name = "dropout_20ms", .dropoutMs = 20},
      {.name = "hum_m20dB", .humDb = -20},
      {.name = "pre_emphasis", .emphasis = 1},
      {.name = "de_emphasis", .emphasis = -1},
      {.name = "wander_0p02pct", .wander = 0.0002, .wanderHz = 0.5},
      {.name = "wander_0p05pct", .wander = 0.0005, .wanderHz = 0.5},
      // Speech under the calls is not yet tolerated (a vowel stronger than
      // the call beside it still makes it doubtful; a mixed call's tone
      // broken up by speech leaves its 3300 Hz part to be taken for the
      // pilot stream): measured only.
      {.name = "speech_m6dB", .speechDb = -6, .held = false},
      {.name = "combined_random", .random = true},
  };
}

// What was really sent for one call.
struct SentOther {
  int tones = 0;
  std::array<double, 2> hz{};  // the tones' true frequencies (mean, under wander)
  std::array<double, 2> ms{};  // their true lengths, between the half levels of shaped edges
};

// One call's own draw of a random condition, within the tolerated limits.
inline Condition drawCondition(std::mt19937& rng) {
  auto u = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  Condition c;
  c.lengthFactor = 1.0 + u(-0.18, 0.18);
  c.gapMs = u(0.0, 30.0);
  c.edgeMs = u(0.0, 10.0);
  // The length between the half levels of the shaped edges is the one
  // drawn.
  c.lengthMs = c.edgeMs;
  c.secondDb = u(-6.0, 6.0);
  c.distortion = u(0.0, 0.05);
  c.hzError = {u(-0.009, 0.009), u(-0.009, 0.009)};
  c.agcDb = u(0.0, 3.0);
  c.agcHz = u(0.1, 2.0);
  c.dropoutMs = u(0.0, 20.0);
  c.wander = u(0.0, 0.0005);
  c.wanderHz = u(0.1, 1.0);
  return c;
}

// Appends one call of sequence s as the condition makes it, at `gain` of
// the console's level; returns what was sent.
inline SentOther appendOther(std::vector<double>& out, const ToneSequence& s, const Condition& c, double gain,
                             std::mt19937& rng) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  const double rate = kSampleRate;
  std::uniform_real_distribution<double> phase(0.0, kTwoPi);
  SentOther sent;
  sent.tones = s.switchBlock < 0 ? 1 : 2;
  const std::int64_t planLen[2] = {std::int64_t(sent.tones == 1 ? s.blocks : s.firstBlocks()) * kToneBlockSamples,
                                   std::int64_t(s.blocks - s.firstBlocks()) * kToneBlockSamples};
  const double planHz[2] = {double(s.firstHz), double(s.secondHz)};
  const std::size_t callStart = out.size();
  const double agcPhase = phase(rng), wanderPhase = phase(rng);
  for (int t = 0; t < sent.tones; ++t) {
    if (t == 1) appendSilence(out, std::llround(c.gapMs * rate / 1000.0));
    const std::int64_t len =
        std::max<std::int64_t>(1, std::llround(double(planLen[t]) * c.lengthFactor + c.lengthMs * rate / 1000.0));
    const double hz = planHz[t] * (1.0 + c.hzError[std::size_t(t)]);
    const double pilotHz = PilotTone * (1.0 + c.hzError[0]);
    const double level =
        (s.pilotMix ? kMixToneLevel : kToneLevel) * 32767.0 * gain * (t == 1 ? std::pow(10.0, c.secondDb / 20.0) : 1.0);
    const double pilotLevel = kMixPilotLevel * 32767.0 * gain;
    const double h = c.distortion / std::sqrt(2.0);
    const std::int64_t edge = std::llround(c.edgeMs * rate / 1000.0);
    const std::int64_t drop = std::llround(c.dropoutMs * rate / 1000.0), dropAt = len / 3;
    double phi = phase(rng), phiPilot = phase(rng);
    for (std::int64_t n = 0; n < len; ++n) {
      double env = 1.0;
      if (edge > 0 && n < edge) env = 0.5 - 0.5 * std::cos(std::numbers::pi * (double(n) + 0.5) / double(edge));
      if (edge > 0 && len - 1 - n < edge)
        env = std::min(env, 0.5 - 0.5 * std::cos(std::numbers::pi * (double(len - 1 - n) + 0.5) / double(edge)));
      if (drop > 0 && n >= dropAt && n < dropAt + drop) env = 0.0;
      double x = level * (std::sin(phi) + h * std::sin(2 * phi) + h * std::sin(3 * phi));
      if (s.pilotMix) x += pilotLevel * std::sin(phiPilot);
      out.push_back(env * x);
      const double tAbs = double(out.size()) / rate;
      const double wobble = 1.0 + c.wander * std::sin(kTwoPi * c.wanderHz * tAbs + wanderPhase);
      phi = std::fmod(phi + kTwoPi * hz * wobble / rate, kTwoPi);
      phiPilot = std::fmod(phiPilot + kTwoPi * pilotHz * wobble / rate, kTwoPi);
    }
    sent.hz[std::size_t(t)] = hz;
    // A shaped tone's length is taken between the half levels of its edges.
    sent.ms[std::size_t(t)] = double(len - edge) * 1000.0 / rate;
  }
  // A receiver's level wander over the call, never above the console's level.
  if (c.agcDb > 0) {
    for (std::size_t n = callStart; n < out.size(); ++n) {
      const double tAbs = double(n) / rate;
      out[n] *= std::pow(10.0, c.agcDb / 20.0 * (std::sin(kTwoPi * c.agcHz * tAbs + agcPhase) - 1.0));
    }
  }
  return sent;
}

// What the channel does to the whole recording: hum added, the emphasis
// tilt (scaled so that the band's loudest tone keeps the console's level).
inline void applyChannel(std::vector<double>& x, const Condition& c, double gain, std::uint32_t seed) {
  constexpr double kTwoPi = 2.0 * std::numbers::pi;
  const double rate = kSampleRate;
  if (c.humDb > -150) {
    const double a = kToneLevel * 32767.0 * gain * std::pow(10.0, c.humDb / 20.0);
    const double share[4] = {1.0, 0.5, 0.3, 0.2};
    const double norm = std::sqrt(1.0 + 0.25 + 0.09 + 0.04);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> phase(0.0, kTwoPi);
    double ph[4];
    for (double& p : ph) p = phase(rng);
    for (std::size_t n = 0; n < x.size(); ++n)
      for (int k = 0; k < 4; ++k)
        x[n] += a / norm * share[k] * std::sin(kTwoPi * 50.0 * (k + 1) * double(n) / rate + ph[k]);
  }
  if (c.emphasis > 0) {
    // 75 µs: y = x + τ·fs·(x[n] − x[n−1]), scaled to unit gain at 3400 Hz.
    const double k = 75e-6 * rate;
    const double top = std::abs(1.0 + k * (1.0 - std::polar(1.0, -kTwoPi * 3400.0 / rate)));
    double prev = 0.0;
    for (double& v : x) {
      const double y = (v + k * (v - prev)) / top;
      prev = v;
      v = y;
    }
  } else if (c.emphasis < 0) {
    // The same corner as a first-order low pass, unit gain at 500 Hz.
    const double a = std::exp(-kTwoPi * 2122.0 / rate);
    const double g500 = std::abs((1.0 - a) / (1.0 - a * std::polar(1.0, -kTwoPi * 500.0 / rate)));
    double y = 0.0;
    for (double& v : x) {
      y = a * y + (1.0 - a) * v;
      v = y / g500;
    }
  }
}

// Speech from the first sample to the last, each piece at the RMS given
// over its spoken stretches.
inline void addSpeech(std::vector<double>& x, double spokenRms, std::uint32_t seed) {
  Speech speech(double(x.size()) / kSampleRate, seed, spokenRms);
  if (speech.failed()) throw std::runtime_error("espeak-ng did not speak the speech under the calls");
  std::vector<double> said(x.size());
  speech.fill(said);
  for (std::size_t n = 0; n < x.size(); ++n) x[n] += said[n];
}

// A recording of every sequence as the condition makes it, in white noise
// at an SNR (against a console tone, as noisyRecording); fills in the
// starts and what was sent.
inline std::vector<double> otherRecording(std::vector<Sent>& seqs, std::vector<SentOther>& sent, const Condition& c,
                                          double snrDb, std::uint32_t seed, std::int64_t gap = 8000) {
  // Under speech the calls sound at −12 dBFS: the speech's peaks stand
  // well above its RMS, and the sum is not to clip.
  const double gain = gainForSnr(snrDb) * (c.speechDb > -150 ? 0.3 : 1.0);
  std::mt19937 rng(seed);
  std::vector<double> x;
  sent.clear();
  for (Sent& s : seqs) {
    appendSilence(x, gap);
    s.start = std::int64_t(x.size());
    Condition own = c.random ? drawCondition(rng) : c;
    // Two tones of one call drawn within 20 Hz of each other are one tone
    // to any listener: drawn again.
    while (c.random && s.seq.switchBlock >= 0 &&
           std::fabs(s.seq.firstHz * (1 + own.hzError[0]) - s.seq.secondHz * (1 + own.hzError[1])) < 20.0)
      own.hzError[1] = std::uniform_real_distribution<double>(-0.009, 0.009)(rng);
    sent.push_back(appendOther(x, s.seq, own, gain, rng));
  }
  appendSilence(x, gap);
  if (c.speechDb > -150) addSpeech(x, std::sqrt(gain * gain * tonePower()) * std::pow(10.0, c.speechDb / 20.0), seed);
  applyChannel(x, c, gain, seed);
  addWhiteNoise(x, gain * gain * tonePower() / std::pow(10.0, snrDb / 10.0), seed + 1);
  return x;
}

// The figures of one condition: calls right, missed, wrong (another call
// named), and the worst errors of the right ones against what was sent.
struct OtherScore {
  Score score;
  double worstHzPct = 0.0;  // frequency error, percent of the sent tone
  double worstMs = 0.0;     // length error, milliseconds
};

inline OtherScore scoreOther(const std::vector<Record>& got, const std::vector<Sent>& seqs,
                             const std::vector<SentOther>& sent) {
  OtherScore out;
  out.score = score(got, seqs);
  for (const Record& r : got) {
    if (r.kind == Kind::Unknown) continue;
    for (std::size_t i = 0; i < seqs.size(); ++i) {
      if (std::fabs(r.start - double(seqs[i].start) / kSampleRate) >= 0.05 || !identifies(r, seqs[i])) continue;
      for (int t = 0; t < std::min(r.toneCount, sent[i].tones); ++t) {
        out.worstHzPct = std::max(out.worstHzPct, 100.0 * std::fabs(r.tones[t].hz / sent[i].hz[std::size_t(t)] - 1.0));
        out.worstMs = std::max(out.worstMs, std::fabs(r.tones[t].ms - sent[i].ms[std::size_t(t)]));
      }
    }
  }
  return out;
}

}  // namespace zant::decode::test
