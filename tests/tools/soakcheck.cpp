// soakcheck FILE: checks a raw recording (16-bit mono, 22050 Hz) of
// everything the console played during a long run of random actions. The
// sink adds two streams: tone sequences (blocks of 1103 samples of one of the
// console's tones, n counting on from 0 over the whole sequence, the second
// tone from a block boundary on) and the pilot (the 3300 Hz cosine in
// blocks of 1024 from its switch-on). Every sample must be explained by
// them. A stream may stop only at its block boundary, or be cut anywhere
// when the newest action resets it: a cut tone sequence is followed by a new
// one at once; the pilot may be cut without a new start (its output is
// reopened while its generator is off). Anything else — a block torn in the
// middle, a block refilled while queued, a gap — is an error.
// Exit code 0 when the whole recording is explained.
#include "console/Audio.h"
#include "console/TonePlan.h"
#include "console/ToneSynth.h"
#include "RawRecording.h"
#include "pilot/ToneBlock.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr int kToneBlock = zant::Audio::kBlockSamples;  // 1103
constexpr int kPilotBlock = 1024;
constexpr long kToneRestartWithin = 2205;   // 100 ms: a cut tone is replaced at once
constexpr int kLookBack = 12;
constexpr int kConfirm = 300;

struct Tone {
  bool on = false;
  bool withPilot = false;  // the tone formula with the pilot mixed in
  int f = 0;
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

std::vector<std::int16_t> pilotSamples;

std::int16_t pilotAt(long k) {
  while (long(pilotSamples.size()) <= k) {
    static zant::pilot::ToneBlock gen;
    if (pilotSamples.empty()) gen.start(3300.0, kRate, 20000, 0.0);
    std::array<std::int16_t, kPilotBlock> block{};
    gen.fill(block);
    pilotSamples.insert(pilotSamples.end(), block.begin(), block.end());
  }
  return pilotSamples[std::size_t(k)];
}

int predict(const State& s) {
  int v = 0;
  if (s.tone.on)
    v += s.tone.withPilot ? zant::toneWithPilotSample(s.tone.f, std::int32_t(s.tone.n), kRate)
                          : zant::toneSample(s.tone.f, std::int32_t(s.tone.n), kRate);
  if (s.pilot.on) v += pilotAt(s.pilot.k);
  return std::clamp(v, -32768, 32767);
}

void advance(State& s) {
  if (s.tone.on) ++s.tone.n;
  if (s.pilot.on) ++s.pilot.k;
}

std::vector<int> toneSet() {
  std::vector<int> f;
  for (int i = 1; i < int(zant::ToneTable.size()); ++i) f.push_back(zant::ToneTable[i]);
  for (int i = 1; i < int(zant::ServiceTones.size()); ++i) f.push_back(zant::ServiceTones[i]);
  f.push_back(zant::ClearTone);
  f.insert(f.end(), zant::TransmitTones.begin(), zant::TransmitTones.end());
  std::sort(f.begin(), f.end());
  f.erase(std::unique(f.begin(), f.end()), f.end());
  return f;
}

// How many samples from `at` on (at most `len`, or up to the end) `s`
// explains without a further event; `len` when all of them.
long matchLen(const std::vector<std::int16_t>& rec, long at, State s, long len) {
  const long end = std::min<long>(long(rec.size()), at + len);
  for (long i = at; i < end; ++i) {
    if (predict(s) != rec[std::size_t(i)]) return i - at;
    advance(s);
  }
  return len;
}

bool explains(const std::vector<std::int16_t>& rec, long at, const State& s, long len) {
  return matchLen(rec, at, s, len) == len;
}

// What may happen to the streams at one sample: each keeps on, stops,
// starts afresh, or (tones, at a block boundary) switches to another tone;
// the pilot may also come back at a block of its generator that kept running
// while its output was off. Most likely first.
std::vector<State> candidates(const State& base, const std::vector<int>& tones, long upTo) {
  std::vector<Tone> toneOptions{base.tone, Tone{}};
  if (base.tone.on && base.tone.n % kToneBlock == 0)
    for (int f : tones) toneOptions.push_back(Tone{true, base.tone.withPilot, f, base.tone.n});
  for (int f : tones)
    for (bool wp : {false, true}) toneOptions.push_back(Tone{true, wp, f, 0});
  std::vector<State> out;
  for (const Tone& t : toneOptions)
    for (const Pilot& p : {base.pilot, Pilot{}, Pilot{true, 0}}) out.push_back(State{t, p});
  out.erase(out.begin());  // nothing happened: not an event
  for (long k = kPilotBlock; k <= upTo; k += kPilotBlock)
    for (const Tone& t : {base.tone, Tone{}}) out.push_back(State{t, Pilot{true, k}});
  return out;
}

// An event placed at e explains what follows: wholly for kConfirm samples,
// or up to a sample where one more event takes over for kConfirm samples
// (a sequence cut right after it began, a stop followed by a gap and a start).
bool eventExplains(const std::vector<std::int16_t>& rec, long e, const State& cand, const std::vector<int>& tones,
                   bool alone) {
  if (predict(cand) != rec[std::size_t(e)]) return false;
  const long n = matchLen(rec, e, cand, kConfirm);
  if (n == kConfirm) return true;
  if (alone) return false;
  for (long back = 0; back <= kLookBack && back < n; ++back) {
    State before = cand;
    for (long i = 0; i < n - back; ++i) advance(before);
    for (const State& next : candidates(before, tones, e + n - back))
      if (explains(rec, e + n - back, next, kConfirm)) return true;
  }
  return false;
}

struct Counts {
  long toneStarts = 0, switches = 0, toneCuts = 0, toneEnds = 0;
  long pilotStarts = 0, pilotCuts = 0, pilotEnds = 0, errors = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soakcheck FILE\n");
    return 2;
  }
  const std::vector<std::int16_t> rec = readRawRecording(argv[1]);
  const std::vector<int> tones = toneSet();
  const bool verbose = std::getenv("SOAKCHECK_VERBOSE") != nullptr;

  Counts c;
  // History of the states of the last kLookBack samples, to place an event
  // where it happened rather than where it first showed.
  constexpr long kRing = 16;
  std::array<State, kRing> history{};
  State s;
  long toneCutAt = -1;  // a cut tone waiting for its new sequence
  const long total = long(rec.size());
  for (long pos = 0; pos < total;) {
    history[std::size_t(pos % kRing)] = s;
    if (toneCutAt >= 0 && pos - toneCutAt > kToneRestartWithin) {
      std::fprintf(stderr, "soakcheck: tone block torn at sample %ld (%.3f s): no new sequence followed\n", toneCutAt,
                   double(toneCutAt) / kRate);
      ++c.errors;
      toneCutAt = -1;
    }
    if (predict(s) == rec[std::size_t(pos)]) {
      advance(s);
      ++pos;
      continue;
    }
    // An event at some sample e <= pos: each stream keeps on, stops, starts
    // afresh, or (tones, at a block boundary) switches to another tone.
    bool found = false;
    // One event explaining what follows on its own is preferred to two.
    for (int pass = 0; pass < 2 && !found; ++pass)
    for (int back = 0; back <= kLookBack && !found && pos - back >= 0; ++back) {
      const long e = pos - back;
      const State base = history[std::size_t(e % kRing)];
      for (const State& cand : candidates(base, tones, e)) {
        if (!eventExplains(rec, e, cand, tones, pass == 0)) continue;
        found = true;
        // Book the event: a stream that stops or is replaced inside its
        // block was cut, and a new start must follow.
        const Tone& was = base.tone;
        const Tone& now = cand.tone;
        const bool toneStarted = now.on && now.n == 0 && (!was.on || was.n != 0 || was.f != now.f);
        if (was.on && (!now.on || toneStarted)) {
          if (was.n % kToneBlock == 0) ++c.toneEnds;
          else ++c.toneCuts;
          if (!now.on && was.n % kToneBlock != 0) toneCutAt = e;
        }
        if (toneStarted) {
          ++c.toneStarts;
          toneCutAt = -1;
        } else if (was.on && now.on && now.f != was.f) {
          ++c.switches;
        }
        const Pilot& pw = base.pilot;
        const Pilot& pn = cand.pilot;
        const bool pilotStarted = pn.on && (!pw.on || pn.k != pw.k);
        if (pw.on && (!pn.on || pilotStarted)) {
          if (pw.k % kPilotBlock == 0) ++c.pilotEnds;
          else ++c.pilotCuts;
        }
        if (pilotStarted) {
          ++c.pilotStarts;
        }
        if (verbose)
          std::fprintf(stderr, "event at %ld: tone %s%d n%ld -> %s%d n%ld, pilot %s k%ld -> %s k%ld\n", e,
                       was.on ? "" : "off ", was.f, was.n, now.on ? (now.withPilot ? "p" : "") : "off ", now.f, now.n,
                       pw.on ? "on" : "off", pw.k, pn.on ? "on" : "off", pn.k);
        s = cand;
        for (long i = e; i < pos; ++i) {
          history[std::size_t(i % kRing)] = s;
          advance(s);
        }
        break;
      }
    }
    if (!found) {
      ++c.errors;
      std::fprintf(stderr, "soakcheck: sample %ld (%.3f s) is %d, not explained (tone %s %d Hz n %ld, pilot %s k %ld)\n",
                   pos, double(pos) / kRate, rec[std::size_t(pos)], s.tone.on ? "on" : "off", s.tone.f, s.tone.n,
                   s.pilot.on ? "on" : "off", s.pilot.k);
      // Lost: wait for 100 ms of silence and start again from there.
      long quiet = 0;
      while (pos < total && quiet < 2205) quiet = rec[std::size_t(pos++)] == 0 ? quiet + 1 : 0;
      s = State{};
      toneCutAt = -1;
      if (c.errors > 20) break;
    }
  }
  std::printf("soakcheck: %.1f s checked: %ld tone sequences (%ld tone switches, %ld ended, %ld cut), "
              "%ld pilot starts (%ld ended, %ld cut); %ld errors\n",
              double(total) / kRate, c.toneStarts, c.switches, c.toneEnds, c.toneCuts, c.pilotStarts, c.pilotEnds,
              c.pilotCuts, c.errors);
  return c.errors == 0 ? 0 : 1;
}
