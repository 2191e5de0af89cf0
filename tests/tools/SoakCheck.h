#pragma once
// SoakCheck: explains a raw recording (16-bit mono, 22050 Hz) of everything
// the console played during a long run of random actions. The sink adds two
// streams: tone sequences (blocks of 1103 samples of one of the console's
// tones, n counting on from 0 over the whole sequence, the second tone from
// a block boundary on) and the pilot (the 3300 Hz cosine in blocks of 1024
// from its switch-on). Every sample must be explained by them. A stream may
// stop only at its block boundary, or be cut anywhere when the newest action
// resets it: a cut tone sequence is followed by a new one at once; the pilot
// may be cut without a new start, and may come back at a later block of a
// generator that kept running while its output was off. Anything else — a
// block torn in the middle, a block refilled while queued, a gap, a wrong
// sample — is an error.
//
// The search runs forward over a small set of open hypotheses (tone state ×
// pilot state). Each one that predicts the next sample moves on; one that
// does not is replaced by every event, placed at most kLookBack samples
// back, that explains the samples since. The block a pilot comes back at is
// looked up by its samples once they are known (not clamped) and followed
// up to the present sample. Equal states are merged, the one with fewer
// events kept. Only when no hypothesis is left is a place reported.
#include "console/Audio.h"
#include "console/TonePlan.h"
#include "console/ToneSynth.h"
#include "pilot/ToneBlock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numeric>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zant::soak {

constexpr int kRate = 22050;
constexpr long kToneBlock = Audio::kBlockSamples;  // 1103, about 50 ms
constexpr long kPilotBlock = 1024;                 // about 46 ms
constexpr long kToneRestartWithin = 2205;          // 100 ms: a cut tone is replaced at once
// How far before the first sample that shows it an event may lie: a change
// can hide while the sum is clamped or a tone passes through zero.
constexpr long kLookBack = 24;
// A pilot generator that kept running may be ahead of the recording by its
// queue (1.5 s at most).
constexpr long kPilotAhead = 33075;
constexpr long kPilotAmplitude = 20000;
constexpr std::size_t kMaxHypotheses = 256;
// A pilot coming back is found from two samples whose sum is not clamped;
// a failed hypothesis waits at most this long for them.
constexpr long kResumeWait = 16;
constexpr long kMaxErrors = 20;
// Hypotheses that failed this recently are looked at again for a tone that
// restarted earlier, before a place is reported.
constexpr long kRecentFailures = 64;
// Tone samples computed once per tone for the first 64 blocks of a
// sequence; longer ones use the formula.
constexpr long kToneTableLength = 64 * kToneBlock;

struct Tone {
  bool on = false;
  bool withPilot = false;  // the tone formula with the pilot mixed in
  int index = 0;           // into Checker::frequencies()
  long n = 0;
};
struct Pilot {
  bool on = false;
  long k = 0;
};
struct State {
  Tone tone;
  Pilot pilot;
};

struct Counts {
  long toneStarts = 0, switches = 0, toneCuts = 0, toneEnds = 0;
  long pilotStarts = 0, pilotCuts = 0, pilotEnds = 0, errors = 0;
  long events() const { return toneStarts + switches + toneCuts + toneEnds + pilotStarts + pilotCuts + pilotEnds; }
};

// One event of a hypothesis, kept only when a trace is asked for.
struct Logged {
  long at;
  State from, to;
  std::shared_ptr<const Logged> before;
};

struct Result {
  Counts counts;
  std::vector<std::string> messages;  // one per unexplained place, then the trace if asked for
  long mostHypotheses = 0;            // the search's size: most hypotheses open at once
  long failures = 0;                  // and how many failed and were replaced by events
};

class Checker {
 public:
  Checker(std::span<const std::int16_t> rec, bool trace);
  Result run();
  const std::vector<int>& frequencies() const { return freqs_; }

 private:
  struct Hypothesis {
    State s;                   // at the sample being checked
    long lastEvent = -1;       // no further event at or before it
    long toneCutAt = -1;       // a tone cut inside its block, waiting for its new sequence
    bool justStarted = false;  // the last event started a tone (its first sample is 0)
    long pilotHeard = 0;       // how far the pilot's generator was heard: it comes back later only
    Counts counts;
    std::shared_ptr<const Logged> log;
  };

  std::int16_t rec(long i) const { return rec_[std::size_t(i)]; }
  int toneValue(const Tone& t) const;
  int pilotValue(const Pilot& p);
  int predict(const State& s) { return std::clamp(toneValue(s.tone) + pilotValue(s.pilot), -32768, 32767); }
  bool explains(State s, long from, long to);
  void extendPilot(long k);
  void buildPilotIndex();

  void toneEvents(const Tone& t, std::vector<Tone>& out) const;
  void branch(const Hypothesis& h, long pos, std::vector<Hypothesis>& out);
  void branchResumes(const Hypothesis& h, long failAt, long pos, std::vector<Hypothesis>& out, bool everyBlock = false);
  void branchRestarts(const Hypothesis& h, long failAt, long pos, std::vector<Hypothesis>& out);
  void resumeBlocks(const Tone& t, long e, long pos, std::vector<long>& blocks);
  void catchUp(std::vector<Hypothesis>& set, long from, long to);
  void blocksWith(long j, int a, int b, long limit, std::vector<long>& blocks) const;
  void take(const Hypothesis& h, long e, const State& base, const State& cand, long pos, std::vector<Hypothesis>& out);
  void settle(std::vector<Hypothesis>& set);
  std::string describe(const Hypothesis& h, long pos) const;
  void traceTo(const Hypothesis& h, std::vector<std::string>& out) const;

  std::span<const std::int16_t> rec_;
  bool trace_;
  std::vector<int> freqs_;
  std::vector<std::array<std::vector<std::int16_t>, 2>> toneTable_;  // [index][withPilot][n]
  std::vector<std::int16_t> pilot_;
  zant::pilot::ToneBlock pilotGen_;
  // For each of the first kIndexOffsets samples of a pilot block: the pairs
  // (sample j, sample j + 1) of every block start, sorted, to find the block
  // a resumed pilot came back at.
  static constexpr int kIndexOffsets = int(kLookBack + kResumeWait + 1);
  std::array<std::vector<std::pair<std::uint32_t, std::int32_t>>, kIndexOffsets> pilotIndex_;
};

// ---- implementation ----

inline std::vector<int> checkedFrequencies() {
  std::vector<int> f;
  for (int i = 1; i < int(ToneTable.size()); ++i) f.push_back(ToneTable[std::size_t(i)]);
  for (int i = 1; i < int(ServiceTones.size()); ++i) f.push_back(ServiceTones[std::size_t(i)]);
  f.push_back(ClearTone);
  f.insert(f.end(), TransmitTones.begin(), TransmitTones.end());
  std::sort(f.begin(), f.end());
  f.erase(std::unique(f.begin(), f.end()), f.end());
  return f;
}

inline Checker::Checker(std::span<const std::int16_t> rec, bool trace)
    : rec_(rec), trace_(trace), freqs_(checkedFrequencies()) {
  toneTable_.resize(freqs_.size());
  for (std::size_t i = 0; i < freqs_.size(); ++i)
    for (int wp = 0; wp < 2; ++wp) {
      auto& t = toneTable_[i][std::size_t(wp)];
      t.resize(std::size_t(kToneTableLength));
      for (long n = 0; n < kToneTableLength; ++n)
        t[std::size_t(n)] =
            wp ? toneWithPilotSample(freqs_[i], std::int32_t(n), kRate) : toneSample(freqs_[i], std::int32_t(n), kRate);
    }
  pilotGen_.start(double(PilotTone), kRate, std::int32_t(kPilotAmplitude), 0.0);
  extendPilot(long(rec.size()) + kPilotAhead + 2 * kPilotBlock);
  buildPilotIndex();
}

inline int Checker::toneValue(const Tone& t) const {
  if (!t.on) return 0;
  if (t.n < kToneTableLength) return toneTable_[std::size_t(t.index)][t.withPilot ? 1 : 0][std::size_t(t.n)];
  return t.withPilot ? toneWithPilotSample(freqs_[std::size_t(t.index)], std::int32_t(t.n), kRate)
                     : toneSample(freqs_[std::size_t(t.index)], std::int32_t(t.n), kRate);
}

inline void Checker::extendPilot(long k) {
  while (long(pilot_.size()) <= k) {
    std::array<std::int16_t, kPilotBlock> block{};
    pilotGen_.fill(block);
    pilot_.insert(pilot_.end(), block.begin(), block.end());
  }
}

inline int Checker::pilotValue(const Pilot& p) {
  if (!p.on) return 0;
  if (p.k >= long(pilot_.size())) extendPilot(p.k);
  return pilot_[std::size_t(p.k)];
}

inline std::uint32_t pairKey(int a, int b) { return (std::uint32_t(std::uint16_t(a)) << 16) | std::uint16_t(b); }

inline void Checker::buildPilotIndex() {
  const long blocks = long(pilot_.size()) / kPilotBlock;
  for (int j = 0; j < kIndexOffsets; ++j) {
    auto& idx = pilotIndex_[std::size_t(j)];
    idx.reserve(std::size_t(blocks));
    for (long b = 0; b < blocks; ++b) {
      const long k = b * kPilotBlock + j;
      idx.emplace_back(pairKey(pilot_[std::size_t(k)], pilot_[std::size_t(k + 1)]), std::int32_t(b));
    }
    std::sort(idx.begin(), idx.end());
  }
}

inline void advance(State& s, long by = 1) {
  if (s.tone.on) s.tone.n += by;
  if (s.pilot.on) s.pilot.k += by;
}

// Whether s (at sample from) explains samples from..to without an event.
inline bool Checker::explains(State s, long from, long to) {
  for (long i = from; i <= to; ++i, advance(s))
    if (predict(s) != rec(i)) return false;
  return true;
}

inline bool sameTone(const Tone& a, const Tone& b) {
  return a.on == b.on && (!a.on || (a.withPilot == b.withPilot && a.index == b.index && a.n == b.n));
}
inline bool samePilot(const Pilot& a, const Pilot& b) { return a.on == b.on && (!a.on || a.k == b.k); }

// Books the event base -> cand at sample e and adds the hypothesis, moved
// on to the sample after pos.
inline void Checker::take(const Hypothesis& h, long e, const State& base, const State& cand, long pos,
                          std::vector<Hypothesis>& out) {
  Hypothesis next = h;
  Counts& c = next.counts;
  const Tone& was = base.tone;
  const Tone& now = cand.tone;
  const bool toneStarted = now.on && now.n == 0;
  if (was.on && (!now.on || toneStarted)) {
    if (was.n % kToneBlock == 0)
      ++c.toneEnds;
    else
      ++c.toneCuts;
  }
  if (toneStarted) {
    ++c.toneStarts;
    next.toneCutAt = -1;
  } else if (was.on && !now.on && was.n % kToneBlock != 0) {
    next.toneCutAt = e;
  } else if (was.on && now.on && now.index != was.index) {
    ++c.switches;
  }
  const Pilot& pw = base.pilot;
  const Pilot& pn = cand.pilot;
  const bool pilotStarted = pn.on && !samePilot(pw, pn);
  if (pw.on && (!pn.on || pilotStarted)) {
    if (pw.k % kPilotBlock == 0)
      ++c.pilotEnds;
    else
      ++c.pilotCuts;
  }
  if (pilotStarted) ++c.pilotStarts;
  if (pw.on && !samePilot(pw, pn)) next.pilotHeard = pw.k;
  if (pn.on && pn.k == 0) next.pilotHeard = 0;
  next.lastEvent = e;
  next.justStarted = toneStarted;
  next.s = cand;
  advance(next.s, pos + 1 - e);
  if (trace_) next.log = std::make_shared<const Logged>(Logged{e, base, cand, h.log});
  out.push_back(std::move(next));
}

// A tone start heard only at its first sample, which is 0, then stopped or
// replaced, is no different from the tone being off there: that twin
// hypothesis exists. Only the other stream may change then.
inline bool startHeardOnce(const auto& h, long failAt) { return h.justStarted && h.lastEvent == failAt - 1; }

// What may happen to a tone at one sample besides keeping on: it stops, a
// new sequence starts, or at a block boundary the next tone follows.
inline void Checker::toneEvents(const Tone& t, std::vector<Tone>& out) const {
  if (t.on) {
    out.push_back(Tone{});
    if (t.n % kToneBlock == 0)
      for (int i = 0; i < int(freqs_.size()); ++i)
        if (i != t.index) out.push_back(Tone{true, t.withPilot, i, t.n});
  }
  for (int i = 0; i < int(freqs_.size()); ++i)
    for (bool wp : {false, true}) out.push_back(Tone{true, wp, i, 0});
}

// h failed at pos: every event at a sample e after its last one and at most
// kLookBack back that explains samples e..pos. Each stream keeps on, stops,
// or starts afresh; a tone may switch to another at a block boundary.
inline void Checker::branch(const Hypothesis& h, long pos, std::vector<Hypothesis>& out) {
  const long first = std::max({h.lastEvent + 1, pos - kLookBack, 0L});
  const bool keepTone = startHeardOnce(h, pos);
  std::vector<Tone> tones;
  std::vector<Pilot> pilots;
  for (long e = pos; e >= first; --e) {
    State base = h.s;
    advance(base, e - pos);
    tones.assign({base.tone});
    if (!keepTone) toneEvents(base.tone, tones);
    pilots.assign({base.pilot, Pilot{true, 0}});
    if (base.pilot.on) pilots.push_back(Pilot{});
    for (const Tone& t : tones)
      for (const Pilot& p : pilots) {
        const State cand{t, p};
        if (sameTone(t, base.tone) && samePilot(p, base.pilot)) continue;  // no event
        if (predict(cand) != rec(e) || !explains(cand, e, pos)) continue;
        take(h, e, base, cand, pos, out);
      }
  }
}

// The blocks (k / 1024) at which a pilot coming back at sample e, with tone
// t beside it, may explain samples e..pos (pos > e), found from the first
// two samples whose sum is not clamped: with t on at both, or with t at the
// first and a new sequence (whose first sample is 0) at the second. When
// the sum at e is clamped, also from the first sample that is not, taken as
// the first of a new sequence.
inline void Checker::resumeBlocks(const Tone& t, long e, long pos, std::vector<long>& blocks) {
  blocks.clear();
  const long limit = (e + kPilotAhead) / kPilotBlock;
  auto clamped = [&](long i) { return rec(i) == 32767 || rec(i) == -32768; };
  auto toneAt = [&](long i) {
    Tone ti = t;
    if (ti.on) ti.n += i - e;
    return toneValue(ti);
  };
  auto lookUp = [&](long j, int a, int b) { blocksWith(j, a, b, limit, blocks); };
  long j = 0;
  while (e + j + 1 <= pos && j + 1 < kIndexOffsets && (clamped(e + j) || clamped(e + j + 1))) ++j;
  if (e + j + 1 > pos || j + 1 >= kIndexOffsets) {
    // Clamped all through: try every block.
    for (long b = 1; b <= limit; ++b) blocks.push_back(b);
    return;
  }
  const int a = rec(e + j), b = rec(e + j + 1);
  lookUp(j, a - toneAt(e + j), b - toneAt(e + j + 1));
  if (t.on) lookUp(j, a - toneAt(e + j), b);
  if (clamped(e)) {
    long q = 1;
    while (e + q <= pos && q < kIndexOffsets - 1 && clamped(e + q)) ++q;
    if (e + q <= pos && q < kIndexOffsets - 1) lookUp(q, rec(e + q), -32769);
  }
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
}

// Adds the blocks 1..limit whose samples j and j + 1 are a and b (b below
// -32768: any second sample).
inline void Checker::blocksWith(long j, int a, int b, long limit, std::vector<long>& blocks) const {
  if (a < -32768 || a > 32767 || b > 32767 || b < -32769) return;
  const auto& idx = pilotIndex_[std::size_t(j)];
  const std::uint32_t lo = b >= -32768 ? pairKey(a, b) : pairKey(a, 0) & 0xFFFF0000u;
  const std::uint32_t hi = b >= -32768 ? lo : lo | 0xFFFFu;
  for (auto it = std::lower_bound(idx.begin(), idx.end(), std::make_pair(lo, std::int32_t(0)));
       it != idx.end() && it->first <= hi; ++it)
    if (it->second >= 1 && it->second <= limit) blocks.push_back(it->second);
}

// Moves the hypotheses on over samples from..to, with every event but the
// pilot coming back, keeping those that explain them all.
inline void Checker::catchUp(std::vector<Hypothesis>& set, long from, long to) {
  std::vector<Hypothesis> next, failed;
  for (long q = from; q <= to && !set.empty(); ++q) {
    next.clear();
    failed.clear();
    for (Hypothesis& h : set) {
      if (predict(h.s) != rec(q)) {
        failed.push_back(std::move(h));
        continue;
      }
      advance(h.s);
      next.push_back(std::move(h));
    }
    for (const Hypothesis& h : failed) branch(h, q, next);
    settle(next);
    std::swap(set, next);
  }
}

// h failed at failAt; now that samples up to pos are known too: the pilot
// coming back at a later block, at a sample e..failAt, and whatever else
// happened up to pos.
// With everyBlock, every block the generator may have reached is tried, not
// only those its first samples name: the last resort before a place is
// reported, for a pilot back beside tone events the lookup does not model.
inline void Checker::branchResumes(const Hypothesis& h, long failAt, long pos, std::vector<Hypothesis>& out,
                                   bool everyBlock) {
  const long first = std::max({h.lastEvent + 1, failAt - kLookBack, 0L});
  std::vector<long> blocks;
  std::vector<Hypothesis> resumed;
  for (long e = failAt; e >= first; --e) {
    State base = h.s;
    advance(base, e - failAt);
    // 1. Beside the tone going on or stopping.
    for (const Tone& t : {base.tone, Tone{}}) {
      if (everyBlock) {
        blocks.clear();
        for (long b = 1; b <= (e + kPilotAhead) / kPilotBlock; ++b) blocks.push_back(b);
      } else {
        resumeBlocks(t, e, pos, blocks);
      }
      // The generator only moves on: a block before where it was last
      // heard was played already.
      const long from = base.pilot.on ? base.pilot.k + 1 : h.pilotHeard;
      for (long b : blocks) {
        const State cand{t, Pilot{true, b * kPilotBlock}};
        if (cand.pilot.k < from || predict(cand) != rec(e)) continue;
        resumed.clear();
        take(h, e, base, cand, e, resumed);
        catchUp(resumed, e + 1, pos);
        for (Hypothesis& r : resumed) out.push_back(std::move(r));
      }
      if (!base.tone.on || startHeardOnce(h, failAt)) break;  // "off": the same as the base tone, or a twin
    }
    // 2. Or a new sequence starts with it (both begin at the same sample
    //    when one action starts them): its first sample, 0, leaves the
    //    pilot's own.
    if (startHeardOnce(h, failAt) || rec(e) == 32767 || rec(e) == -32768) continue;
    blocks.clear();
    blocksWith(0, rec(e), -32769, (e + kPilotAhead) / kPilotBlock, blocks);
    const long from = base.pilot.on ? base.pilot.k + 1 : h.pilotHeard;
    for (long b : blocks) {
      if (b * kPilotBlock < from) continue;
      for (int i = 0; i < int(freqs_.size()); ++i)
        for (bool wp : {false, true}) {
          const State cand{Tone{true, wp, i, 0}, Pilot{true, b * kPilotBlock}};
          if (!explains(cand, e, std::min(pos, e + 2))) continue;
          resumed.clear();
          take(h, e, base, cand, e, resumed);
          catchUp(resumed, e + 1, pos);
          for (Hypothesis& r : resumed) out.push_back(std::move(r));
        }
    }
  }
}

// h failed at failAt, and nothing explains the recording up to pos: the
// tone it hears may be a new sequence of the same tone that began at an
// earlier sample s0, not the old one going on. A periodic tone sounds the
// same either way (2295 Hz repeats every 490 samples) until the new
// sequence switches or ends at its own block boundary. Every such s0 after
// h's last event whose samples match is tried, followed by what happened
// at failAt and up to pos.
inline void Checker::branchRestarts(const Hypothesis& h, long failAt, long pos, std::vector<Hypothesis>& out) {
  const Tone& t = h.s.tone;
  if (!t.on) return;
  const long toneRepeats = kRate / std::gcd(long(freqs_[std::size_t(t.index)]), long(kRate));
  const long period = t.withPilot ? std::lcm(toneRepeats, kRate / std::gcd(3300L, long(kRate))) : toneRepeats;
  std::vector<Hypothesis> restarted, after;
  for (long n = t.n - period; n > 0; n -= period) {
    const long s0 = failAt - n;
    if (s0 <= h.lastEvent) continue;
    State base = h.s;
    advance(base, -n);
    const State cand{Tone{true, t.withPilot, t.index, 0}, base.pilot};
    if (!explains(cand, s0, failAt - 1)) continue;
    restarted.clear();
    take(h, s0, base, cand, failAt - 1, restarted);
    after.clear();
    for (const Hypothesis& r : restarted) branch(r, failAt, after);
    catchUp(after, failAt + 1, pos);
    for (Hypothesis& a : after) out.push_back(std::move(a));
  }
}

inline auto stateKey(const State& s) {
  return std::make_tuple(s.tone.on, s.tone.on && s.tone.withPilot, s.tone.on ? s.tone.index : 0,
                         s.tone.on ? s.tone.n : 0, s.pilot.on, s.pilot.on ? s.pilot.k : 0);
}

// Keeps one hypothesis per state (no waiting cut first, then the fewest
// events), the simplest first, at most kMaxHypotheses.
inline void Checker::settle(std::vector<Hypothesis>& set) {
  if (set.size() < 2) return;
  auto rank = [](const Hypothesis& h) { return std::make_pair(h.toneCutAt >= 0, h.counts.events()); };
  std::sort(set.begin(), set.end(), [&](const Hypothesis& a, const Hypothesis& b) {
    const auto ka = stateKey(a.s), kb = stateKey(b.s);
    if (ka != kb) return ka < kb;
    return rank(a) < rank(b);
  });
  set.erase(std::unique(set.begin(), set.end(),
                        [](const Hypothesis& a, const Hypothesis& b) { return stateKey(a.s) == stateKey(b.s); }),
            set.end());
  std::stable_sort(set.begin(), set.end(), [&](const Hypothesis& a, const Hypothesis& b) { return rank(a) < rank(b); });
  if (set.size() > kMaxHypotheses) set.resize(kMaxHypotheses);
}

inline std::string Checker::describe(const Hypothesis& h, long pos) const {
  char buf[200];
  const Tone& t = h.s.tone;
  std::snprintf(buf, sizeof buf, "sample %ld (%.3f s) is %d, not explained (tone %s %d Hz n %ld, pilot %s k %ld)", pos,
                double(pos) / kRate, int(rec(pos)), t.on ? "on" : "off", t.on ? freqs_[std::size_t(t.index)] : 0, t.n,
                h.s.pilot.on ? "on" : "off", h.s.pilot.k);
  return buf;
}

inline std::string describeTone(const std::vector<int>& freqs, const Tone& t) {
  if (!t.on) return "off";
  return std::string(t.withPilot ? "p" : "") + std::to_string(freqs[std::size_t(t.index)]) + " n" + std::to_string(t.n);
}

inline void Checker::traceTo(const Hypothesis& h, std::vector<std::string>& out) const {
  std::vector<const Logged*> chain;
  for (const Logged* l = h.log.get(); l; l = l->before.get()) chain.push_back(l);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const Logged& l = **it;
    char buf[200];
    std::snprintf(buf, sizeof buf, "event at %ld (%.3f s): tone %s -> %s, pilot %s k%ld -> %s k%ld", l.at,
                  double(l.at) / kRate, describeTone(freqs_, l.from.tone).c_str(),
                  describeTone(freqs_, l.to.tone).c_str(), l.from.pilot.on ? "on" : "off", l.from.pilot.k,
                  l.to.pilot.on ? "on" : "off", l.to.pilot.k);
    out.push_back(buf);
  }
}

inline Result Checker::run() {
  Result r;
  const long total = long(rec_.size());
  std::vector<Hypothesis> live{Hypothesis{}}, next, failedNow;
  struct Waiting {
    long failAt;
    Hypothesis h;
  };
  std::vector<Waiting> waiting, stillWaiting;  // failed, for the pilot coming back
  auto clamped = [&](long i) { return rec(i) == 32767 || rec(i) == -32768; };
  Hypothesis torn;        // the latest hypothesis whose cut tone was not replaced in time
  Hypothesis lastFailed;  // the simplest of those that failed last, at lastFailAt
  long lastFailAt = 0;
  std::vector<Waiting> recentFailed;  // failed in the last kRecentFailures samples
  Counts carried;                     // the counts of the path up to the last reported place
  for (long pos = 0; pos < total; ++pos) {
    next.clear();
    // 1. The pilot coming back, for those that failed before, once two
    //    samples whose sum is not clamped are known.
    stillWaiting.clear();
    for (Waiting& w : waiting) {
      if (pos + 1 == total || pos - w.failAt >= kResumeWait ||
          (pos - 1 >= w.failAt && !clamped(pos - 1) && !clamped(pos)))
        branchResumes(w.h, w.failAt, pos, next);
      else
        stillWaiting.push_back(std::move(w));
    }
    std::swap(waiting, stillWaiting);
    // 2. Those that explain this sample move on; a cut tone not replaced
    //    within 100 ms ends its hypothesis.
    failedNow.clear();
    bool tornNow = false;
    for (Hypothesis& h : live) {
      if (h.toneCutAt >= 0 && pos - h.toneCutAt > kToneRestartWithin) {
        torn = h;
        tornNow = true;
      } else if (predict(h.s) == rec(pos)) {
        advance(h.s);
        next.push_back(std::move(h));
      } else {
        failedNow.push_back(std::move(h));
      }
    }
    // 3. Events for those that failed here.
    for (const Hypothesis& h : failedNow) branch(h, pos, next);
    r.failures += long(failedNow.size());
    settle(next);
    r.mostHypotheses = std::max(r.mostHypotheses, long(next.size()));
    std::swap(live, next);
    if (!failedNow.empty()) {
      lastFailed = failedNow.front();
      lastFailAt = pos;
    }
    std::erase_if(recentFailed, [&](const Waiting& w) { return pos - w.failAt > kRecentFailures; });
    for (const Hypothesis& h : failedNow) recentFailed.push_back(Waiting{pos, h});
    for (Hypothesis& h : failedNow) waiting.push_back(Waiting{pos, std::move(h)});
    if (!live.empty() || !waiting.empty()) continue;
    // 4. Last, a new sequence of the same tone that began earlier, or the
    //    pilot back at any block its generator may have reached.
    for (const Waiting& w : recentFailed) branchRestarts(w.h, w.failAt, pos, live);
    if (live.empty())
      for (const Waiting& w : recentFailed) branchResumes(w.h, w.failAt, pos, live, /*everyBlock=*/true);
    recentFailed.clear();
    settle(live);
    if (!live.empty()) continue;
    // 5. Nothing explains the recording here: report, and start afresh after
    //    100 ms of silence.
    Hypothesis lost = lastFailed;
    if (!tornNow || lastFailAt == pos) {
      r.messages.push_back(describe(lost, lastFailAt));
    } else {
      lost = torn;
      char buf[160];
      std::snprintf(buf, sizeof buf, "tone block torn at sample %ld (%.3f s): no new sequence followed", lost.toneCutAt,
                    double(lost.toneCutAt) / kRate);
      r.messages.push_back(buf);
    }
    if (trace_) {
      std::vector<std::string> t;
      traceTo(lost, t);
      const std::size_t keep = std::min<std::size_t>(t.size(), 8);
      r.messages.insert(r.messages.end(), t.end() - long(keep), t.end());
    }
    carried = lost.counts;
    ++carried.errors;
    if (carried.errors > kMaxErrors) break;
    long quiet = 0;
    while (pos + 1 < total && quiet < kToneRestartWithin) quiet = rec(++pos) == 0 ? quiet + 1 : 0;
    Hypothesis fresh;
    fresh.counts = carried;
    fresh.lastEvent = pos;
    live.assign({fresh});
  }
  r.counts = live.empty() ? carried : live.front().counts;
  if (trace_ && !live.empty()) traceTo(live.front(), r.messages);
  return r;
}

}  // namespace zant::soak
