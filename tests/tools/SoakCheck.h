#pragma once
// SoakCheck: checks a raw recording (16-bit mono, 22050 Hz) of everything the
// console played during a long run of random actions against the console's
// own account of it, its sound log, read into segments (SoakSegments.h).
//
// The log says what each stream was given and what cut it. The tone output
// plays its sequences in order, each whole from its start, and one that a
// newer sequence (or the close) reset stops wherever it was. The pilot plays
// its connections in order, each from its start, may run dry before any of
// its blocks and go on with it later, and one that was closed stops wherever
// it was. A segment cut very soon after it went out may not have been heard
// at all. What the log cannot say exactly is where in the recording each
// segment starts: that is found from the samples.
//
// So the checker walks the recording once, keeping for each stream which of
// its segments plays and where in it (a Place). It predicts every sample as
// the sink adds and clamps the two streams, and places an event only where
// the samples call for one: a segment starts (the next in order, or a later
// one after segments that may have gone unheard, near its time in the log),
// a segment that was cut stops, the pilot runs dry before a block or goes on
// with it. An event can hide for a few samples (while the sum is clamped, or
// a tone passes through zero), so it is placed at every sample back to
// kLookBack before the first sample that shows it, and every placement that
// explains the samples since is kept; placements that reach the same places
// merge. The next tone sequence can hide for much longer where it sounds
// just like the rest of the one it cuts (the same tone, in phase): it is
// also tried at every sample where it fits. Whatever no placement explains
// is reported.
#include "SoakSegments.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace zant::soak {

constexpr long kLookBack = 24;
constexpr long kFitSamples = 8;  // the next tone sequence is tried where it fits this many samples
constexpr std::size_t kMaxPlacements = 64;
constexpr long kMaxErrors = 20;
constexpr long kQuietAfterError = 2205;  // 100 ms of silence, then the check starts again
constexpr std::int64_t kNoClock = INT64_MIN;

enum class Mode : std::uint8_t { Waiting, Playing, Dry };  // Dry: the pilot ran dry before sample j

// Where a stream is: playing segment seg at its sample j, dry before it, or
// waiting for segment seg to start.
struct Place {
  int seg = 0;
  long j = 0;
  Mode mode = Mode::Waiting;
  bool operator==(const Place&) const = default;
};
using State = std::array<Place, 2>;

struct StreamCounts {
  long heard = 0;    // segments started
  long cut = 0;      // stopped before their end
  long dry = 0;      // times the pilot ran dry and went on later
  long skipped = 0;  // went unheard
};
struct Counts {
  std::array<StreamCounts, 2> streams;
  long events = 0;
  long errors = 0;
};

// One event placed, kept for the report.
struct Step {
  long at;
  int stream;
  Place from, to;
  std::shared_ptr<const Step> before;
};

struct Result {
  Counts counts;
  long toneSent = 0, toneNotSent = 0, pilotConnections = 0;  // as the log tells
  std::vector<std::string> messages;                         // one per error, with more about it when verbose
  long mostPlacements = 0;                                   // the most placements open at once
};

class Checker {
 public:
  Checker(std::span<const std::int16_t> rec, std::span<const sound::SoundEvent> events, bool verbose)
      : rec_(rec), verbose_(verbose), log_(events) {}
  Result run();

 private:
  struct Placement {
    State anchorState;  // from its last event on
    long anchor = -1;   // the sample of its last event
    State now;          // at the sample being checked
    // The log's clock less the recording's (µs) at its latest start.
    std::int64_t clock = kNoClock;
    bool afterError = false;  // any segment may have gone unheard until one starts
    Counts counts;
    std::shared_ptr<const Step> steps;
  };

  int rec(long i) const { return rec_[std::size_t(i)]; }
  const Segment& segment(int stream, int seg) const { return log_.stream(stream)[std::size_t(seg)]; }
  Place advance(int stream, Place p, long by) const {
    if (p.mode != Mode::Playing) return p;
    p.j += by;
    return p.j < segment(stream, p.seg).length ? p : Place{p.seg + 1, 0, Mode::Waiting};
  }
  State advanced(const State& s, long by) const { return {advance(kTone, s[0], by), advance(kPilot, s[1], by)}; }
  int value(int stream, const Place& p) const {
    return p.mode == Mode::Playing ? segment(stream, p.seg).value(p.j) : 0;
  }
  int predict(const State& s) const { return std::clamp(value(kTone, s[0]) + value(kPilot, s[1]), -32768, 32767); }
  bool explains(State s, long from, long to) const {
    for (long i = from; i <= to; ++i, s = advanced(s, 1))
      if (predict(s) != rec(i)) return false;
    return true;
  }

  void starts(int stream, int from, const Placement& h, long e, std::vector<Place>& out) const;
  void options(int stream, const Place& p, const Placement& h, long e, std::vector<Place>& out) const;
  void take(const Placement& h, long e, const State& base, const State& cand, long pos,
            std::vector<Placement>& out) const;
  void branch(const Placement& h, long pos, std::vector<Placement>& out) const;
  void branchTwice(const Placement& h, long pos, std::vector<Placement>& out) const;
  void tryNextTone(const Placement& h, long pos, std::vector<Placement>& out) const;
  void settle(std::vector<Placement>& set) const;
  std::string describe(int stream, const Place& p) const;
  void report(const Placement& h, long pos, Result& r) const;
  void endChecks(const Placement& h, Result& r) const;

  std::span<const std::int16_t> rec_;
  bool verbose_;
  const SoakSegments log_;
};

// Segment `from` of the stream starting at sample e, or a later one after
// those that may have gone unheard; near its time in the log once the
// placement knows how the log's clock lies to the recording.
inline void Checker::starts(int stream, int from, const Placement& h, long e, std::vector<Place>& out) const {
  const auto& segs = log_.stream(stream);
  for (int i = from; i < int(segs.size()); ++i) {
    const Segment& seg = segs[std::size_t(i)];
    const std::int64_t late = h.clock == kNoClock ? 0 : usecOf(e) + h.clock - seg.out;
    if (late < -kHeardWithinUsec) break;  // it, and every later one, goes out later
    if (late <= kHeardWithinUsec) out.push_back({i, 0, Mode::Playing});
    if (!seg.mayGoUnheard && !h.afterError) break;
  }
}

// What may happen to a stream at sample e besides going on as it is.
inline void Checker::options(int stream, const Place& p, const Placement& h, long e, std::vector<Place>& out) const {
  if (p.mode == Mode::Waiting) return starts(stream, p.seg, h, e, out);
  const Segment& seg = segment(stream, p.seg);
  if (p.mode == Mode::Dry) out.push_back({p.seg, p.j, Mode::Playing});
  if (p.mode == Mode::Playing && stream == kPilot && p.j > 0 && seg.pieceStartsAt(p.j))
    out.push_back({p.seg, p.j, Mode::Dry});
  if (seg.cuttable) {
    out.push_back({p.seg + 1, 0, Mode::Waiting});
    starts(stream, p.seg + 1, h, e, out);
  }
}

// Books the event base -> cand at sample e and adds the placement, moved
// on to the sample after pos.
inline void Checker::take(const Placement& h, long e, const State& base, const State& cand, long pos,
                          std::vector<Placement>& out) const {
  Placement next = h;
  for (int s = 0; s < 2; ++s) {
    const Place &from = base[std::size_t(s)], &to = cand[std::size_t(s)];
    if (from == to) continue;
    StreamCounts& c = next.counts.streams[std::size_t(s)];
    const bool sameSegment = from.mode != Mode::Waiting && to.mode != Mode::Waiting && from.seg == to.seg;
    if (to.mode == Mode::Dry) ++c.dry;
    if (from.mode != Mode::Waiting && !sameSegment) ++c.cut;
    if (to.mode == Mode::Playing && !sameSegment) {
      ++c.heard;
      c.skipped += to.seg - (from.mode == Mode::Waiting ? from.seg : from.seg + 1);
      next.clock = segment(s, to.seg).out - usecOf(e);
      next.afterError = false;
    }
    next.steps = std::make_shared<const Step>(Step{e, s, from, to, next.steps});
  }
  ++next.counts.events;
  next.anchor = e;
  next.anchorState = cand;
  next.now = advanced(cand, pos + 1 - e);
  out.push_back(std::move(next));
}

// h failed at pos: every event at a sample e after its last one and at most
// kLookBack back that explains samples e..pos, each stream going on or
// doing what options() allows.
inline void Checker::branch(const Placement& h, long pos, std::vector<Placement>& out) const {
  std::array<std::vector<Place>, 2> choices;
  for (long e = pos; e >= std::max({h.anchor + 1, pos - kLookBack, 0L}); --e) {
    const State base = advanced(h.anchorState, e - h.anchor);
    for (int s = 0; s < 2; ++s) {
      choices[std::size_t(s)].assign({base[std::size_t(s)]});
      options(s, base[std::size_t(s)], h, e, choices[std::size_t(s)]);
    }
    for (const Place& t : choices[kTone])
      for (const Place& p : choices[kPilot])
        if (const State cand{t, p}; cand != base && explains(cand, e, pos)) take(h, e, base, cand, pos, out);
  }
}

// Two events a few samples apart, one per stream, where no single event
// explains samples e..pos: the first can hide until the second shows, as a
// call whose first sample is zero starting one sample before the pilot is
// cut. One stream changes at e, the other at e2 in (e, pos].
inline void Checker::branchTwice(const Placement& h, long pos, std::vector<Placement>& out) const {
  std::vector<Place> firsts, seconds;
  std::vector<Placement> one;
  for (long e = pos - 1; e >= std::max({h.anchor + 1, pos - kLookBack, 0L}); --e) {
    const State base = advanced(h.anchorState, e - h.anchor);
    for (int s = 0; s < 2; ++s) {
      firsts.clear();
      options(s, base[std::size_t(s)], h, e, firsts);
      for (const Place& t : firsts) {
        State first = base;
        first[std::size_t(s)] = t;
        for (long e2 = e + 1; e2 <= pos && explains(first, e, e2 - 1); ++e2) {
          one.clear();
          take(h, e, base, first, e2 - 1, one);
          const Placement& h1 = one.front();
          const State mid = h1.now;
          seconds.clear();
          options(1 - s, mid[std::size_t(1 - s)], h1, e2, seconds);
          for (const Place& u : seconds) {
            State second = mid;
            second[std::size_t(1 - s)] = u;
            if (explains(second, e2, pos)) take(h1, e2, mid, second, pos, out);
          }
        }
      }
    }
  }
}

// The next tone sequence where it fits the next kFitSamples, while the one
// it cuts still explains them too.
inline void Checker::tryNextTone(const Placement& h, long pos, std::vector<Placement>& out) const {
  const Place& t = h.now[kTone];
  if (t.mode != Mode::Playing || !segment(kTone, t.seg).cuttable) return;
  std::vector<Place> next;
  starts(kTone, t.seg + 1, h, pos, next);
  const long last = std::min(pos + kFitSamples, long(rec_.size())) - 1;
  for (const Place& n : next)
    if (const State cand{n, h.now[kPilot]}; explains(cand, pos, last)) take(h, pos, h.now, cand, pos, out);
}

// Keeps one placement per state (the fewest events, then the fewest
// segments unheard, then the earliest last event, which leaves the most
// room behind it), the simplest first, at most kMaxPlacements.
inline void Checker::settle(std::vector<Placement>& set) const {
  auto key = [](const Placement& h) {
    return std::tie(h.now[0].seg, h.now[0].j, h.now[0].mode, h.now[1].seg, h.now[1].j, h.now[1].mode, h.afterError);
  };
  auto rank = [](const Placement& h) {
    return std::make_tuple(h.counts.events, h.counts.streams[0].skipped + h.counts.streams[1].skipped, h.anchor);
  };
  std::sort(set.begin(), set.end(), [&](const Placement& a, const Placement& b) {
    return key(a) != key(b) ? key(a) < key(b) : rank(a) < rank(b);
  });
  set.erase(std::unique(set.begin(), set.end(), [&](const auto& a, const auto& b) { return key(a) == key(b); }),
            set.end());
  std::stable_sort(set.begin(), set.end(), [&](const Placement& a, const Placement& b) { return rank(a) < rank(b); });
  if (set.size() > kMaxPlacements) set.resize(kMaxPlacements);
}

inline std::string Checker::describe(int stream, const Place& p) const {
  const auto& segs = log_.stream(stream);
  if (p.mode == Mode::Waiting)
    return p.seg < int(segs.size()) ? "waiting for " + segs[std::size_t(p.seg)].name : "nothing more to play";
  const std::string name = segment(stream, p.seg).name, j = std::to_string(p.j);
  return p.mode == Mode::Dry ? name + " run dry before its sample " + j : name + " at its sample " + j;
}

inline void Checker::report(const Placement& h, long pos, Result& r) const {
  char head[120];
  std::snprintf(head, sizeof head, "sample %ld (%.3f s) is %d, not explained: ", pos, double(pos) / kRate, rec(pos));
  r.messages.push_back(head + std::string("tone: ") + describe(kTone, h.now[kTone]) +
                       "; pilot: " + describe(kPilot, h.now[kPilot]));
  if (!verbose_) return;
  // The last events placed, and what the log says of the segments around.
  std::vector<const Step*> steps;
  for (const Step* s = h.steps.get(); s && steps.size() < 8; s = s->before.get()) steps.push_back(s);
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    char at[64];
    std::snprintf(at, sizeof at, "  placed at sample %ld (%.3f s): ", (*it)->at, double((*it)->at) / kRate);
    r.messages.push_back(at + describe((*it)->stream, (*it)->from) + " -> " + describe((*it)->stream, (*it)->to));
  }
  for (int s = 0; s < 2; ++s) {
    const int seg = h.now[std::size_t(s)].seg, count = int(log_.stream(s).size());
    for (int i = std::max(0, seg - 1); i <= seg + 1 && i < count; ++i) {
      r.messages.push_back("  the log of " + segment(s, i).name + ":");
      for (const std::string& line : segment(s, i).lines) r.messages.push_back("    " + line);
    }
  }
}

// At the end of the recording: every segment that went out in time to be
// heard in it, and may not have gone unheard, was heard.
inline void Checker::endChecks(const Placement& h, Result& r) const {
  if (h.afterError) return;
  for (int s = 0; s < 2; ++s) {
    const Place& p = h.now[std::size_t(s)];
    for (int i = p.mode == Mode::Waiting ? p.seg : p.seg + 1; i < int(log_.stream(s).size()); ++i) {
      const Segment& seg = segment(s, i);
      if (h.clock != kNoClock && seg.out - h.clock + kHeardWithinUsec > usecOf(long(rec_.size()))) break;
      if (seg.mayGoUnheard) continue;
      r.messages.push_back(seg.name + " went out but was never heard");
      ++r.counts.errors;
      break;
    }
  }
}

inline Result Checker::run() {
  Result r;
  r.toneSent = long(log_.stream(kTone).size());
  r.toneNotSent = log_.toneNotSent();
  r.pilotConnections = long(log_.stream(kPilot).size());
  const long total = long(rec_.size());
  std::vector<Placement> live{Placement{}}, next, failed;
  for (long pos = 0; pos < total; ++pos) {
    next.clear();
    failed.clear();
    for (Placement& h : live) {
      tryNextTone(h, pos, next);
      if (predict(h.now) == rec(pos)) {
        h.now = advanced(h.now, 1);
        next.push_back(std::move(h));
      } else {
        failed.push_back(std::move(h));
      }
    }
    for (const Placement& h : failed) branch(h, pos, next);
    if (next.empty())
      for (const Placement& h : failed) branchTwice(h, pos, next);
    settle(next);
    r.mostPlacements = std::max(r.mostPlacements, long(next.size()));
    if (next.empty()) {
      // Nothing explains this sample: report it, and start afresh after
      // 100 ms of silence, each stream done with the segment it was in.
      const Placement& lost = failed.front();  // the simplest
      report(lost, pos, r);
      Placement fresh;
      fresh.counts = lost.counts;
      fresh.clock = lost.clock;
      fresh.afterError = true;
      if (++fresh.counts.errors > kMaxErrors) {
        live.assign({fresh});
        break;
      }
      for (long quiet = 0; pos + 1 < total && quiet < kQuietAfterError;) quiet = rec(++pos) == 0 ? quiet + 1 : 0;
      for (int s = 0; s < 2; ++s) {
        const Place& p = lost.now[std::size_t(s)];
        fresh.now[std::size_t(s)] = p.mode == Mode::Waiting ? p : Place{p.seg + 1, 0, Mode::Waiting};
      }
      fresh.anchorState = fresh.now;
      fresh.anchor = pos;
      next.assign({fresh});
    }
    std::swap(live, next);
  }
  r.counts = live.front().counts;
  endChecks(live.front(), r);
  const auto& logErrors = log_.errors();
  for (std::size_t i = 0; i < logErrors.size() && i < std::size_t(kMaxErrors); ++i) r.messages.push_back(logErrors[i]);
  if (logErrors.size() > std::size_t(kMaxErrors))
    r.messages.push_back("log: " + std::to_string(logErrors.size() - kMaxErrors) + " more like these");
  r.counts.errors += long(logErrors.size());
  return r;
}

}  // namespace zant::soak
