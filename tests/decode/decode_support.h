#pragma once
// Recordings made from the console's own formulas for the recogniser's
// tests: every sequence the console can send, with silence, noise, shifts
// and the pilot stream, and what the recogniser must report for each.
#include "decode/Recogniser.h"
#include "decode/Record.h"
#include "pilot/ToneBlock.h"
#include "plan/Sequences.h"
#include "plan/TonePlan.h"
#include "plan/ToneSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace zant::decode::test {

struct Sent {
  Kind kind = Kind::Unknown;
  int number = 0;      // channel or tag
  unsigned modes = 0;  // every mode that sends exactly this sound
  ToneSequence seq;
  std::int64_t start = 0;  // first sample in the recording
};

inline bool sameSound(const ToneSequence& a, const ToneSequence& b) {
  return a.firstHz == b.firstHz && a.secondHz == b.secondHz && a.blocks == b.blocks && a.switchBlock == b.switchBlock &&
         a.pilotMix == b.pilotMix;
}

// Every sequence a click can send, mode by mode: channels that are not
// vacant, the four services, clear, and transmit/receive where they are tones.
inline std::vector<Sent> sendable() {
  std::vector<Sent> all;
  for (ConsoleMode m = 0; m < kModeCount; ++m) {
    for (int n = 1; n <= kChannelCount; ++n)
      if (!channelVacant(m, n)) all.push_back({Kind::Channel, n, 0, channelSequence(m, n)});
    for (int t = 1; t <= 4; ++t) all.push_back({Kind::Service, t, 0, serviceSequence(m, t)});
    all.push_back({Kind::Clear, 0, 0, clearSequence(m)});
    if (sendsTransmitTones(m)) {
      all.push_back({Kind::Transmit, 0, 0, transmitSequence()});
      all.push_back({Kind::Receive, 0, 0, receiveSequence()});
    }
  }
  for (Sent& s : all)
    for (ConsoleMode m = 0; m < kModeCount; ++m) {
      auto sends = [&](const ToneSequence& q) { return sameSound(q, s.seq); };
      bool any = false;
      if (s.kind == Kind::Channel) any = !channelVacant(m, s.number) && sends(channelSequence(m, s.number));
      if (s.kind == Kind::Service) any = sends(serviceSequence(m, s.number));
      if (s.kind == Kind::Clear) any = sends(clearSequence(m));
      if (s.kind == Kind::Transmit) any = sendsTransmitTones(m) && sends(transmitSequence());
      if (s.kind == Kind::Receive) any = sendsTransmitTones(m) && sends(receiveSequence());
      if (any) s.modes |= 1u << m;
    }
  return all;
}

inline std::int64_t samplesOf(const ToneSequence& s) { return std::int64_t(s.blocks) * kToneBlockSamples; }

// Appends a sequence as the console plays it: the sample count runs from 0
// across the switch. With no shift and gain 1 the samples are exactly the
// console's; otherwise the same formula at the shifted frequencies.
inline void appendSequence(std::vector<double>& out, const ToneSequence& s, double shift = 0.0, double gain = 1.0) {
  const std::int64_t total = samplesOf(s), sw = std::int64_t(s.firstBlocks()) * kToneBlockSamples;
  for (std::int64_t n = 0; n < total; ++n) {
    const std::int32_t f = n < sw ? s.firstHz : s.secondHz;
    if (shift == 0.0 && gain == 1.0) {
      out.push_back(s.pilotMix ? toneWithPilotSample(f, std::int32_t(n), kSampleRate)
                               : toneSample(f, std::int32_t(n), kSampleRate));
      continue;
    }
    const double w = 2.0 * std::numbers::pi * (1.0 + shift) / kSampleRate;
    const double x =
        s.pilotMix ? kMixToneLevel * std::sin(w * f * double(n)) + kMixPilotLevel * std::sin(w * PilotTone * double(n))
                   : kToneLevel * std::sin(w * f * double(n));
    out.push_back(gain * x * 32767.0);
  }
}

inline void appendSilence(std::vector<double>& out, std::int64_t n) { out.insert(out.end(), std::size_t(n), 0.0); }

// The pilot stream as the generator makes it (3300 Hz cosine, peak 20000,
// phase 0 at switch-on, 1024-sample blocks), added from sample `at` for
// `blocks` blocks.
inline void addPilotStream(std::vector<double>& out, std::int64_t at, int blocks) {
  pilot::ToneBlock tone;
  tone.start(double(PilotTone), kSampleRate, 20000, 0.0);
  std::vector<std::int16_t> block(1024);
  for (int b = 0; b < blocks; ++b) {
    tone.fill(block);
    for (int i = 0; i < 1024; ++i) {
      const std::size_t n = std::size_t(at + b * 1024 + i);
      if (n >= out.size()) out.resize(n + 1, 0.0);
      out[n] += block[std::size_t(i)];
    }
  }
}

// White noise of the given power (per sample, in squared sample units).
inline void addWhiteNoise(std::vector<double>& out, double power, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0.0, std::sqrt(power));
  for (double& x : out) x += g(rng);
}

// The power of a console tone (0.85 of full scale): SNRs are taken against it.
inline double tonePower() { return 0.5 * (kToneLevel * 32767.0) * (kToneLevel * 32767.0); }

// The gain that keeps the noise of an SNR (over the whole band, a console
// tone's power over the noise's) at a sixth of full scale, so that the sum
// never clips as it would not on a real input; 1 when the noise is low.
inline double gainForSnr(double snrDb) {
  const double noiseRms = std::sqrt(tonePower() / std::pow(10.0, snrDb / 10.0));
  return std::min(1.0, 32767.0 / 6.0 / noiseRms);
}

// A recording of the sequences in white noise at an SNR.
inline std::vector<double> noisyRecording(std::vector<Sent>& seqs, std::int64_t gap, double snrDb, std::uint32_t seed,
                                          double shift = 0.0);

// Rounded and clamped as a sink stores it.
inline std::vector<std::int16_t> toSamples(const std::vector<double>& x) {
  std::vector<std::int16_t> out(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) out[i] = std::int16_t(std::clamp(std::lrint(x[i]), -32768L, 32767L));
  return out;
}

// Everything the recogniser reports for a recording, fed in 1024-sample blocks.
inline std::vector<Record> recognise(const std::vector<std::int16_t>& samples, int piece = 1024) {
  std::vector<Record> out;
  Recogniser r([&](const Record& rec) { out.push_back(rec); });
  for (std::size_t i = 0; i < samples.size(); i += std::size_t(piece))
    r.feed(std::span<const std::int16_t>(samples).subspan(
        i, std::min<std::size_t>(std::size_t(piece), samples.size() - i)));
  r.finish();
  return out;
}

// A recording of the given sequences with `gap` samples of silence before,
// between and after them; fills in their starts.
inline std::vector<double> recording(std::vector<Sent>& seqs, std::int64_t gap, double shift = 0.0, double gain = 1.0) {
  std::vector<double> x;
  for (Sent& s : seqs) {
    appendSilence(x, gap);
    s.start = std::int64_t(x.size());
    appendSequence(x, s.seq, shift, gain);
  }
  appendSilence(x, gap);
  return x;
}

inline std::vector<double> noisyRecording(std::vector<Sent>& seqs, std::int64_t gap, double snrDb, std::uint32_t seed,
                                          double shift) {
  const double gain = gainForSnr(snrDb);
  std::vector<double> x = recording(seqs, gap, shift, gain);
  addWhiteNoise(x, gain * gain * tonePower() / std::pow(10.0, snrDb / 10.0), seed);
  return x;
}

// Whether a record is the right one for a sequence: kind, number, modes.
inline bool identifies(const Record& r, const Sent& s) {
  if (r.kind != s.kind || r.modes != s.modes) return false;
  if (s.kind == Kind::Channel && r.channel != s.number) return false;
  if (s.kind == Kind::Service && r.service != s.number) return false;
  return true;
}

}  // namespace zant::decode::test

namespace zant::decode::test {

// How a recording's records compare with what was sent: each record is
// matched to the sequence whose start it gives (within 50 ms). A sequence
// counts once: right when a record names it, missed when none does; a
// second record that names it again is a duplicate, never another right.
struct Score {
  int right = 0;            // sequences named by a record of theirs
  int missed = 0;           // sequences no record named
  int duplicated = 0;       // records naming a sequence already named
  int wrong = 0;            // records at a sequence's start naming another call
  int unknown = 0;          // records of kind unknown, wherever they are
  int extra = 0;            // records of a call where nothing was sent
  double worstHzError = 0;  // over right records' tones of 250 ms or more, against the sent (shifted) tones
};

inline Score score(const std::vector<Record>& got, const std::vector<Sent>& sent, double shift = 0.0) {
  Score sc;
  std::vector<bool> found(sent.size(), false);
  for (const Record& r : got) {
    int at = -1;
    for (std::size_t i = 0; i < sent.size(); ++i)
      if (std::fabs(r.start - double(sent[i].start) / kSampleRate) < 0.05) at = int(i);
    if (r.kind == Kind::Unknown) {
      ++sc.unknown;
      continue;
    }
    if (at < 0) {
      ++sc.extra;
      continue;
    }
    const Sent& s = sent[std::size_t(at)];
    if (!identifies(r, s)) {
      ++sc.wrong;
      continue;
    }
    if (found[std::size_t(at)]) {
      ++sc.duplicated;
      continue;
    }
    found[std::size_t(at)] = true;
    ++sc.right;
    const double hz[2] = {double(s.seq.firstHz), double(s.seq.secondHz)};
    const double ms[2] = {s.seq.firstBlocks() * 1000.0 * kToneBlockSamples / kSampleRate,
                          (s.seq.blocks - s.seq.firstBlocks()) * 1000.0 * kToneBlockSamples / kSampleRate};
    for (int t = 0; t < r.toneCount; ++t)
      if (ms[t] >= 250.0 || s.seq.switchBlock < 0)
        sc.worstHzError = std::max(sc.worstHzError, std::fabs(r.tones[t].hz - hz[t] * (1.0 + shift)));
  }
  for (const bool f : found) sc.missed += f ? 0 : 1;
  return sc;
}

}  // namespace zant::decode::test
