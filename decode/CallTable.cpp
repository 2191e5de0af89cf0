/*
 * Turns the plan's sequences for each mode into templates once, in the constructor, and afterwards
 * only compares measured tones with that fixed list. Frequencies are compared as relative shifts,
 * lengths either by class or against the narrow range a clock error allows. match() filters the
 * templates through fits(), splits one-tone calls by their pilot mix and answers only when a
 * single candidate is left, so a caller asks needsMix() first and measures the mix if told to.
 */
#include "decode/CallTable.h"

#include "plan/Sequences.h"
#include "plan/TonePlan.h"

#include <algorithm>
#include <cmath>

namespace zant::decode {

namespace {

CallTemplate fromSequence(Kind kind, int number, ConsoleMode mode, const ToneSequence& s) {
  CallTemplate t;
  t.kind = kind;
  t.number = number;
  // One bit per mode, so merging is a plain OR: modes 0 and 2 together give 1 | 4 = 5.
  t.modes = 1u << mode;
  t.mix = s.pilotMix;
  if (s.switchBlock < 0) {
    t.toneCount = 1;
    t.hz[0] = s.firstHz;
    t.samples[0] = std::int64_t(s.blocks) * kToneBlockSamples;
  } else {
    t.toneCount = 2;
    t.hz[0] = s.firstHz;
    t.hz[1] = s.secondHz;
    t.samples[0] = std::int64_t(s.firstBlocks()) * kToneBlockSamples;
    t.samples[1] = std::int64_t(s.blocks - s.firstBlocks()) * kToneBlockSamples;
  }
  return t;
}

bool sameSound(const CallTemplate& a, const CallTemplate& b) {
  if (a.toneCount != b.toneCount || a.mix != b.mix) return false;
  for (int i = 0; i < a.toneCount; ++i)
    if (a.hz[i] != b.hz[i] || a.samples[i] != b.samples[i]) return false;
  return true;
}

}  // namespace

CallTable::CallTable() {
  std::vector<CallTemplate> all;
  for (ConsoleMode mode = 0; mode < kModeCount; ++mode) {
    for (int n = 1; n <= kChannelCount; ++n) {
      if (channelVacant(mode, n)) continue;
      all.push_back(fromSequence(Kind::Channel, n, mode, channelSequence(mode, n)));
    }
    for (int tag = 1; tag <= 4; ++tag)
      all.push_back(fromSequence(Kind::Service, tag, mode, serviceSequence(mode, tag)));
    all.push_back(fromSequence(Kind::Clear, 0, mode, clearSequence(mode)));
    if (sendsTransmitTones(mode)) {
      all.push_back(fromSequence(Kind::Transmit, 0, mode, transmitSequence()));
      all.push_back(fromSequence(Kind::Receive, 0, mode, receiveSequence()));
    }
  }
  // One entry per sound: the modes that send exactly it are merged.
  for (const CallTemplate& t : all) {
    bool merged = false;
    for (CallTemplate& u : templates_) {
      // Kind and number must agree too: two different calls that sound the same stay separate
      // entries, and match() then finds both and names neither.
      if (sameSound(t, u) && t.kind == u.kind && t.number == u.number) {
        u.modes |= t.modes;
        merged = true;
        break;
      }
    }
    if (!merged) templates_.push_back(t);
  }
  shortestTone_ = templates_.empty() ? 0 : templates_.front().samples[0];
  for (const CallTemplate& t : templates_)
    for (int i = 0; i < t.toneCount; ++i) shortestTone_ = std::min(shortestTone_, t.samples[i]);
}

bool CallTable::shorterThanAnyTone(std::int64_t samples, double tolerance) const {
  // With a shortest tone of 4800 samples and a tolerance of 100 the limit is 4800 × 0.8 - 100 =
  // 3740.
  return double(samples) < double(shortestTone_) * (1.0 - kLengthClass) - tolerance;
}

bool CallTable::nearPilot(double hz) { return std::fabs(shift(hz, PilotTone)) <= kShiftTolerance; }

bool CallTable::nearAnyTone(double hz) const {
  if (std::fabs(shift(hz, PilotTone)) <= 1.5 * kShiftTolerance) return true;
  for (const CallTemplate& t : templates_)
    for (int i = 0; i < t.toneCount; ++i)
      if (std::fabs(shift(hz, t.hz[i])) <= 1.5 * kShiftTolerance) return true;
  return false;
}

bool CallTable::fits(const CallTemplate& t, const ToneEvidence* tones, int count, Fit how) const {
  // The count must equal the template's one or two tones, which also keeps the index inside the
  // two-element arrays.
  if (t.toneCount != count) return false;
  double shifts[2] = {0, 0};
  for (int i = 0; i < count; ++i) {
    shifts[i] = shift(tones[i].hz, t.hz[i]);
    if (std::fabs(shifts[i]) > kShiftTolerance) return false;
    const double nominal = double(t.samples[i]), len = double(tones[i].samples), tol = tones[i].lengthTolerance;
    if (how == Fit::ByClass) {
      if (len < nominal * (1.0 - kLengthClass) - tol || len > nominal * (1.0 + kLengthClass) + tol) return false;
      continue;
    }
    // A sound card's clock error stretches the lengths with the tones, a
    // radio's tone generator does not: either length is the call's.
    const double stretched = nominal / (1.0 + shifts[i]);
    // A tone 1 % high from a fast clock is also shorter: 10000 samples become about 9901, so 9901
    // to 10000 is accepted, plus the tolerance at both ends.
    if (len < std::min(nominal, stretched) - tol || len > std::max(nominal, stretched) + tol) return false;
  }
  return how == Fit::ByClass || shiftedAlike(t, tones, count);
}

bool CallTable::shiftedAlike(const CallTemplate& t, const ToneEvidence* tones, int count) {
  // Shifts of 1.0 % and 0.9 % pass; 1.0 % and 0.8 % differ by 0.2 % and do not. A single tone has
  // nothing to disagree with.
  return count < 2 || std::fabs(shift(tones[0].hz, t.hz[0]) - shift(tones[1].hz, t.hz[1])) <= kShiftSpread;
}

bool CallTable::needsMix(const ToneEvidence& tone) const {
  for (const CallTemplate& t : templates_)
    if (t.toneCount == 1 && (t.kind == Kind::Service || t.kind == Kind::Clear) && fits(t, &tone, 1, Fit::ByClass))
      return true;
  return false;
}

bool CallTable::nearMixTone(double hz) const {
  for (const CallTemplate& t : templates_)
    if (t.mix && std::fabs(shift(hz, t.hz[0])) <= kShiftTolerance) return true;
  return false;
}

// The pointer returned leads into templates_, which the constructor alone fills, and is good only
// as long as the table lives.
const CallTemplate* CallTable::match(const ToneEvidence* tones, int count, MixState mix, Fit how) const {
  const CallTemplate* found = nullptr;
  const CallTemplate* alike = nullptr;
  int fitting = 0, fittingAlike = 0;
  for (const CallTemplate& t : templates_) {
    if (!fits(t, tones, count, how)) continue;
    if (t.toneCount == 1) {
      // A one-tone call is told by its mix; an undecided mix tells nothing.
      if (mix == MixState::Undecided) return nullptr;
      if (t.mix != (mix == MixState::Present)) continue;
    }
    found = &t;
    ++fitting;
    if (shiftedAlike(t, tones, count)) {
      alike = &t;
      ++fittingAlike;
    }
  }
  // Under Fit::Exactly fits() has demanded equal shifts already, so the tie-break below can only
  // settle pairs read by class. Two one-tone calls both count as alike and give nullptr.
  if (fitting == 1) return found;
  // Two different calls fit: the one of a single clock, else unsure.
  return fittingAlike == 1 ? alike : nullptr;
}

}  // namespace zant::decode
