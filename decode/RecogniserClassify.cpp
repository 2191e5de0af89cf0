// Classifying against the plan: the cleaned tones taken in order of their
// start, those that touch as one sequence, read as calls of the table
// (two tones first, else one with its mix), unknown, or nothing when a
// part is doubtful; the pilot stream apart.
#include "decode/Recogniser.h"
#include "decode/RecogniserTuning.h"

#include <algorithm>
#include <cmath>

namespace zant::decode {

using namespace tuning;

void Recogniser::report(std::int64_t b, bool final) {
  if (pending_.empty()) return;
  bridgeDropouts();
  dropProducts();
  markHarmonics();
  joinTones();
  // Sequences in order of their start, one at a time.
  while (collectRun() && runReady(b, final)) {
    if (dropBeside()) continue;
    traceRun(b);
    classifyRun(run_);
    for (const int i : run_) {
      Segment& t = pending_[std::size_t(i)];
      t.dropped = true;
      remember(t, false);
    }
  }
  reportPilots(b, final);
  std::erase_if(pending_, [](const Segment& s) { return s.dropped; });
}

// The earliest pending tone and those that touch it one after another,
// into run_; false when nothing is pending.
bool Recogniser::collectRun() {
  order_.clear();
  for (int i = 0; i < int(pending_.size()); ++i)
    if (!pending_[std::size_t(i)].dropped && !pending_[std::size_t(i)].pilot) order_.push_back(i);
  std::sort(order_.begin(), order_.end(),
            [&](int x, int y) { return pending_[std::size_t(x)].s < pending_[std::size_t(y)].s; });
  if (order_.empty()) return false;
  run_.clear();
  run_.push_back(order_[0]);
  for (std::size_t k = 1; k < order_.size(); ++k) {
    const Segment& last = pending_[std::size_t(run_.back())];
    const Segment& next = pending_[std::size_t(order_[k])];
    if (double(next.s) > double(last.e) + kGapSamples + junctionSlack(last.edgeStd, next.edgeStd)) break;
    run_.push_back(order_[k]);
  }
  return true;
}

// Sounds beside the good tones of run_ (besideTone) leave it; whether
// any did (the run is then collected again). Only once the run is
// complete: a dropout's first piece is still waiting for its second.
bool Recogniser::dropBeside() {
  bool any = false;
  for (const int i : run_) {
    Segment& t = pending_[std::size_t(i)];
    if (t.valid && !tooShort(t)) continue;
    for (const int j : run_) {
      const Segment& u = pending_[std::size_t(j)];
      if (j == i || !u.valid || u.pilot || tooShort(u) || !besideTone(t, u)) continue;
      t.dropped = any = true;
      remember(t, false);
      break;
    }
  }
  return any;
}

// Whether run_ may be classified now: long enough after the last tone's end
// for a next tone of the sequence to show in a spectrum (in the newer half
// of the window; in noise, more of it), and no open line may join it.
bool Recogniser::runReady(std::int64_t b, bool final) const {
  if (final) return true;
  const Segment& last = pending_[std::size_t(run_.back())];
  const double wait = 1024.0 + kGapSamples + (last.edgeStd > 16 ? 512.0 : 0.0) + (last.edgeStd > 64 ? 4096.0 : 0.0);
  return double(b) >= double(last.e) + wait && !lineMayJoin(last);
}

void Recogniser::traceRun(std::int64_t b) const {
  if (!trace_) return;
  char text[400];
  int n = std::snprintf(text, sizeof text, "run at %.4f:", double(b) / kRate);
  auto add = [&](const char* format, auto... values) {
    if (n >= 0 && n < int(sizeof text)) n += std::snprintf(text + n, sizeof text - std::size_t(n), format, values...);
  };
  for (const int i : run_) {
    const Segment& t = pending_[std::size_t(i)];
    add(" %.4f..%.4f/%.1f", double(t.s) / kRate, double(t.e) / kRate, t.hz);
  }
  for (const Line& l : lines_)
    if (l.open) add(" [line %.1f from %.4f]", l.hz, double(l.firstHop) / kRate);
  traceLine(TraceStep::Sequence, "%s", text);
}

// The pilot stream: a 3300 Hz tone that is not the mix of a call.
void Recogniser::reportPilots(std::int64_t b, bool final) {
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
    // ends with a tone of a call, is no pilot stream; nor one that starts
    // or ends with a sound on the tone of a mixed call (that call's tone
    // broken up by what sounds with it, speech, is no call of its own).
    for (const Interval& m : recent_) {
      if (m.e <= m.s) continue;
      if (m.mix && overlapsMost(p.s, p.e, m.s, m.e)) mix = true;
      const bool starts = std::abs(m.s - p.s) < kWindow, ends = std::abs(m.e - p.e) < kWindow;
      if ((starts && ends) || ((starts || ends) && table_.nearMixTone(m.hz))) mix = true;
    }
    if (!mix && p.valid && p.e - p.s >= kShortestPilot && p.edgeStd <= kPilotEdgeStd && !isOvertone(p)) {
      Record r;
      r.kind = Kind::Pilot;
      r.modes = 1u;  // the pilot stream is mode 0's transmit
      r.toneCount = 1;
      fillTone(r, 0, p);
      r.tones[0].planHz = PilotTone;
      r.start = double(p.s) / kRate;
      r.endSample = p.e;
      const double a = p.fit.amplitude();
      r.snrDb = 10.0 * std::log10(0.5 * a * a / p.noiseVar);
      publish(r);
    }
    p.dropped = true;
  }
}

void Recogniser::remember(const Segment& t, bool mix) {
  recent_[std::size_t(recentNext_++ % int(recent_.size()))] = {t.s, t.e, mix, t.hz, t.valid};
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
  const ToneFit first = edgeModel(t.fit, t.fitFrom, t.fitTo, true), last = edgeModel(t.fit, t.fitFrom, t.fitTo, false);
  const ToneFit withFirst = edgeModel(partner->fit, partner->fitFrom, partner->fitTo, true);
  const ToneFit withLast = edgeModel(partner->fit, partner->fitFrom, partner->fitTo, false);
  t.s = partner->s = findStart(history_, std::max(history_.begin(), s0 - kHop), s0 + reach, first, &withFirst);
  t.e = partner->e = findEnd(history_, e0 - reach, std::min(history_.end(), e0 + kHop), last, &withLast);
  refit(t);
}

MixState Recogniser::measureMix(Segment& t, double shift, double* mixPower) {
  const Segment* partner = mixPartner(t);
  const double omega = omegaOf(PilotTone * (1.0 + shift));
  const std::int64_t guard = insideGuard(t.edgeStd, t.shaped);
  const std::int64_t in0 = std::max(t.s + guard, history_.begin()), in1 = t.e - guard;
  const Phasor inside = demodulate(history_, in0, in1, omega, t.fit.dc);
  // A pilot stream beside the call is there before and after it as well:
  // what is there outside is taken away when it stands out of the noise.
  const std::int64_t span = kBesideSamples;
  const std::int64_t b0 = std::max(history_.begin(), t.s - guard - span), b1 = t.s - guard;
  const std::int64_t a0 = t.e + guard, a1 = std::min(history_.end(), t.e + guard + span);
  Phasor outside;
  std::int64_t n = 0;
  if (b1 - b0 >= kLeastInside) {
    outside += demodulate(history_, b0, b1, omega) * double(b1 - b0);
    n += b1 - b0;
  }
  if (a1 - a0 >= kLeastInside) {
    outside += demodulate(history_, a0, a1, omega) * double(a1 - a0);
    n += a1 - a0;
  }
  if (n > 0) {
    outside /= double(n);
    if (std::abs(outside) < 4.0 * std::sqrt(2.0 * t.noiseVar / double(n))) outside = 0;
  }
  // A mix whose frequency wandered (a radio's slow drift over a long
  // tone) adds up to little over the whole inside, but not chunk by chunk.
  double power = 0;
  int chunks = 0;
  for (std::int64_t c = in0; c + kChunk <= in1; c += kChunk, ++chunks)
    power += std::norm(demodulate(history_, c, c + kChunk, omega, t.fit.dc));
  const double chunked = chunks ? std::sqrt(std::max(0.0, power / chunks - 4.0 * t.noiseVar / kChunk)) : 0.0;
  // Where the tone's own phase wandered as far, the chunks tell the mix.
  const bool wandered = t.fit.phaseSpread > kPhaseSpread && t.fitTo - t.fitFrom >= 3 * kEdgeModelSamples;
  const double mix = wandered ? chunked : std::abs(inside - outside);
  *mixPower = 0.5 * mix * mix;
  const double ratio = mix / (t.fit.amplitude() * (kMixPilotLevel / kMixToneLevel));
  if (ratio <= kMixAbsent) {
    if (partner) return MixState::Undecided;
    // Chunk by chunk the mix may be there after all.
    return chunked / (t.fit.amplitude() * (kMixPilotLevel / kMixToneLevel)) > kMixAbsent ? MixState::Undecided
                                                                                         : MixState::Absent;
  }
  if (ratio >= kMixLow && ratio <= kMixHigh) return MixState::Present;
  return MixState::Undecided;
}

void Recogniser::fillTone(Record& r, int index, const Segment& t, const Segment* before) const {
  ToneMeasure& m = r.tones[std::size_t(index)];
  m.hz = t.hz;
  m.ms = double(t.e - t.s) * 1000.0 / kRate;
  m.dbfs = 20.0 * std::log10(std::max(t.fit.amplitude(), 1e-9) / kFullScale);
  m.wanderDb = t.fit.levelLow > 0 ? 20.0 * std::log10(t.fit.levelHigh / t.fit.levelLow) : 0.0;
  // The pause before a second tone.
  if (before) r.gapMs = double(t.s - before->e) * 1000.0 / kRate;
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
    if (tooShort(t)) return;
    fillTone(r, int(i), t, i > 0 ? &pending_[std::size_t(run[from + i - 1])] : nullptr);
    const double a = t.fit.amplitude(), len = double(t.e - t.s);
    power += 0.5 * a * a * len;
    noise += t.noiseVar * len;
  }
  r.toneCount = int(count);
  r.start = double(pending_[std::size_t(run[from])].s) / kRate;
  r.endSample = pending_[std::size_t(run[from + count - 1])].e;
  r.snrDb = 10.0 * std::log10(power / noise);
  // "Unknown" is for steady tones of a call's length clearly above the
  // noise: a coloured noise's own wanderings (pink noise makes thousands
  // an hour) stay below, and a vowel's moment of steady sound is too short.
  if (!(r.snrDb >= kUnknownSnrDb)) return;
  publish(r);
}

void Recogniser::classifyRun(const std::vector<int>& run) {
  if (runDoubtful(run)) return;
  std::size_t k = 0, unknownFrom = 0;
  auto flushUnknown = [&](std::size_t upTo) {
    while (unknownFrom < upTo) {
      const std::size_t n = std::min<std::size_t>(2, upTo - unknownFrom);
      emitUnknown(run, unknownFrom, n);
      unknownFrom += n;
    }
  };
  while (k < run.size()) {
    // The console's own sound is read exactly. A reading by class (another
    // encoder's lengths and frequencies) is taken only for the tones that
    // end the sequence: a tone cut by the next call (its first tone at
    // once, or after a pause) is no call of its own.
    const CallTemplate* found = pairAt(run, k, CallTable::Fit::Exactly);
    if (found && pairAt(run, k + 1, CallTable::Fit::Exactly)) return;  // two ways to read the tones: unsure
    if (!found && k + 2 == run.size()) found = pairAt(run, k, CallTable::Fit::ByClass);
    double mixPower = 0;
    if (!found) {
      bool undecided = false;
      found = singleAt(run, k, &mixPower, &undecided);
      if (undecided) return;
    }
    if (!found) {
      ++k;
      continue;
    }
    flushUnknown(k);
    publishCall(*found, run, k, mixPower);
    k += std::size_t(found->toneCount);
    unknownFrom = k;
  }
  flushUnknown(run.size());
}

// A doubtful tone (not steady, not pure, an edge not found) or two tones
// sounding together make the whole sequence doubtful: nothing is said.
bool Recogniser::runDoubtful(const std::vector<int>& run) const {
  for (std::size_t k = 0; k < run.size(); ++k) {
    const Segment& t = pending_[std::size_t(run[k])];
    if (!t.valid) return true;
    if (k > 0) {
      const Segment& p = pending_[std::size_t(run[k - 1])];
      if (double(t.s) < double(p.e) - junctionSlack(p.edgeStd, t.edgeStd)) return true;
    }
  }
  return false;
}

// A length read by class says which call only when the edges are known:
// in deep noise a tone's start found late by a fifth of its length would
// make another start of the same call.
bool Recogniser::edgesSure(const Segment& t) { return t.edgeStd <= kClassEdgeStd; }

ToneEvidence Recogniser::evidence(const Segment& t) const {
  return ToneEvidence{t.hz, t.e - t.s,
                      kLengthSamples + std::max(kEdgeSpread * std::sqrt(2.0) * t.edgeStd, t.junctionSpread)};
}

// The two-tone call that tones k and k + 1 of the run make, when they touch
// (or, read by class, only a pause lies between them).
const CallTemplate* Recogniser::pairAt(const std::vector<int>& run, std::size_t k, CallTable::Fit how) const {
  if (k + 1 >= run.size()) return nullptr;
  const Segment& p = pending_[std::size_t(run[k])];
  const Segment& t = pending_[std::size_t(run[k + 1])];
  // The console switches its tones without a pause; another encoder may
  // leave one.
  const double gap = double(t.s - p.e), slack = junctionSlack(p.edgeStd, t.edgeStd);
  const double pause = how == CallTable::Fit::Exactly ? 0.0 : kGapSamples;
  if (gap < -slack || gap > pause + slack) return nullptr;
  if (how == CallTable::Fit::ByClass && !(edgesSure(p) && edgesSure(t))) return nullptr;
  const ToneEvidence ev[2] = {evidence(p), evidence(t)};
  return table_.match(ev, 2, MixState::Absent, how);
}

// The one-tone call that tone k of the run is, its mix measured when the
// table needs it; undecided when a mix that would tell could not be.
const CallTemplate* Recogniser::singleAt(const std::vector<int>& run, std::size_t k, double* mixPower,
                                         bool* undecided) {
  Segment& t = pending_[std::size_t(run[k])];
  alignWithPartner(t);
  const ToneEvidence ev = evidence(t);
  MixState mix = MixState::Absent;
  if (table_.needsMix(ev)) {
    double shift = 0;
    for (const CallTemplate& c : table_.templates())
      if (c.toneCount == 1 && std::fabs(CallTable::shift(ev.hz, c.hz[0])) <= CallTable::kShiftTolerance)
        shift = CallTable::shift(ev.hz, c.hz[0]);
    mix = measureMix(t, shift, mixPower);
    if (mix != MixState::Absent) remember(t, true);
  }
  const CallTemplate* found = table_.match(&ev, 1, mix, CallTable::Fit::Exactly);
  if (!found && k + 1 == run.size() && edgesSure(t)) found = table_.match(&ev, 1, mix, CallTable::Fit::ByClass);
  *undecided = !found && mix == MixState::Undecided;
  if (!found || !found->mix) *mixPower = 0;
  return found;
}

void Recogniser::publishCall(const CallTemplate& found, const std::vector<int>& run, std::size_t k, double mixPower) {
  const Segment& t = pending_[std::size_t(run[k])];
  Record r;
  r.kind = found.kind;
  r.modes = found.modes;
  if (found.kind == Kind::Channel) r.channel = found.number;
  if (found.kind == Kind::Service) r.service = found.number;
  r.toneCount = found.toneCount;
  double power = mixPower * double(t.e - t.s), noise = 0;
  for (int i = 0; i < found.toneCount; ++i) {
    const Segment& u = pending_[std::size_t(run[k + std::size_t(i)])];
    fillTone(r, i, u, i > 0 ? &pending_[std::size_t(run[k + std::size_t(i) - 1])] : nullptr);
    r.tones[std::size_t(i)].planHz = found.hz[i];
    r.tones[std::size_t(i)].planMs = double(found.samples[i]) * 1000.0 / kRate;
    const double a = u.fit.amplitude(), len = double(u.e - u.s);
    power += 0.5 * a * a * len;
    noise += u.noiseVar * len;
  }
  r.start = double(t.s) / kRate;
  r.endSample = pending_[std::size_t(run[k + std::size_t(found.toneCount) - 1])].e;
  r.snrDb = 10.0 * std::log10(power / noise);
  publish(r);
}

}  // namespace zant::decode
