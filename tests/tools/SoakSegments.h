#pragma once
// SoakSegments: the console's sound log (audio/SoundLog.h) read as the soak's
// check needs it. For each stream, the segments it played in order, each
// with its exact samples and what may have happened to it: the tone output's
// sequences, and the pilot's connections with the generator's blocks at
// their byte positions. And what is wrong in the log itself: a sequence the
// console's table does not have, blocks other than the sequence announced,
// events lost.
//
// A byte position places a block in its stream; it cannot place it in the
// sink's time (that offset changes whenever a stream is flushed, re-opened
// or runs dry). The log's clock can, roughly: a segment is heard within
// kHeardWithinUsec of going out.
#include "audio/SoundEvent.h"
#include "console/Audio.h"
#include "pilot/PilotFormat.h"
#include "pilot/ToneBlock.h"
#include "plan/Sequences.h"
#include "plan/ToneSynth.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zant::soak {

constexpr int kRate = zant::kSampleRate;
constexpr long kToneBlock = Audio::kBlockSamples;
constexpr long kPilotBlock = long(pilot::kBlockSamples);
// A segment cut this soon after it went out may have been cut before the
// sink played a sample of it; one cut later was heard.
constexpr std::int64_t kUnheardWithinUsec = 1000000;
// How far from its time in the log a segment's first sample may lie: the
// outputs buffer at most 350 ms, and the log's clock keeps to the
// recording's within a few milliseconds on a quiet machine.
constexpr std::int64_t kHeardWithinUsec = 500000;

constexpr std::int64_t usecOf(long sample) { return std::int64_t(sample) * 1000000 / kRate; }

enum StreamIndex { kTone = 0, kPilot = 1 };

// A run of known samples in a segment's stream.
struct Piece {
  long at = 0;  // its first sample's index in the stream
  long len = 0;
  const std::int16_t* samples = nullptr;
};

// What one stream played with one offset to the sink's time: a tone
// sequence, or one connection of the pilot.
struct Segment {
  std::string name;
  std::vector<Piece> pieces;       // by position; 0 between them
  long length = 0;                 // one past its last sample
  std::int64_t out = 0;            // when it went out (log clock, µs)
  bool cuttable = false;           // cut after it went out: it may stop anywhere
  bool mayGoUnheard = false;       // cut soon after it went out, or silent throughout
  std::vector<std::string> lines;  // what the log says of it

  const Piece* pieceAt(long j) const {
    auto it = std::upper_bound(pieces.begin(), pieces.end(), j, [](long v, const Piece& p) { return v < p.at; });
    return it == pieces.begin() ? nullptr : &*--it;
  }
  int value(long j) const {
    const Piece* p = pieceAt(j);
    return p && j < p->at + p->len ? p->samples[j - p->at] : 0;
  }
  bool pieceStartsAt(long j) const {
    const Piece* p = pieceAt(j);
    return p && p->at == j;
  }
};

// Every sequence the console's table holds.
inline std::vector<ToneSequence> consoleSequences() {
  std::vector<ToneSequence> all{transmitSequence(), receiveSequence()};
  for (ConsoleMode m = 0; m < kModeCount; ++m) {
    for (int channel = 1; channel <= kChannelCount; ++channel) all.push_back(channelSequence(m, channel));
    for (int tag = 1; tag < int(ServiceTones.size()); ++tag) all.push_back(serviceSequence(m, tag));
    all.push_back(clearSequence(m));
  }
  return all;
}

class SoakSegments {
 public:
  explicit SoakSegments(std::span<const sound::SoundEvent> events);
  SoakSegments(const SoakSegments&) = delete;  // its pieces point into it
  SoakSegments& operator=(const SoakSegments&) = delete;

  const std::vector<Segment>& stream(int s) const { return streams_[std::size_t(s)]; }
  long toneNotSent() const { return toneNotSent_; }  // sequences cut while being written
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  // What the log tells of one sequence or connection.
  struct Told {
    sound::SoundEvent start;                // a sequence's start
    std::vector<sound::SoundEvent> writes;  // its blocks
    std::vector<sound::SoundEvent> made;    // a connection's: the generator's block of each write
    std::int64_t out = -1, cut = -1;        // when it went out (release, play) and was cut (reset, close)
    std::vector<std::string> lines;
  };

  void addSequence(std::int64_t id, const Told& t, const std::vector<ToneSequence>& table);
  void addConnection(std::int64_t id, const Told& t, const std::map<std::int64_t, sound::SoundEvent>& runs);
  Segment segment(std::string name, const Told& t) const;
  const std::int16_t* toneBlock(std::int64_t hz, std::int64_t n, bool mix);
  void makePilots(const std::map<std::int64_t, Told>& conns, const std::map<std::int64_t, sound::SoundEvent>& runs);
  const std::int16_t* pilotBlock(const sound::SoundEvent& run, std::int64_t block) {
    return pilots_[{run.hz, run.amp}].data() + block * kPilotBlock;
  }
  void error(const std::string& m) { errors_.push_back("log: " + m); }

  std::array<std::vector<Segment>, 2> streams_;
  long toneNotSent_ = 0;
  std::vector<std::string> errors_;
  std::map<std::tuple<std::int64_t, std::int64_t, bool>, std::vector<std::int16_t>> toneBlocks_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::int16_t>> pilots_;  // by hz and amplitude
};

inline SoakSegments::SoakSegments(std::span<const sound::SoundEvent> events) {
  std::map<std::int64_t, Told> tones, conns;
  std::vector<std::int64_t> uncut;                 // sequences out that no reset has cut yet
  std::map<std::int64_t, sound::SoundEvent> runs;  // the generator's switch-ons, by number
  std::optional<sound::SoundEvent> made;           // the generator's latest block
  for (const sound::SoundEvent& e : events) {
    const std::string line = sound::formatSoundEvent(e);
    switch (e.kind) {
      case sound::SoundEventKind::ToneReset:
        for (std::int64_t id : uncut) {
          tones[id].cut = e.usec;
          tones[id].lines.push_back(line);
        }
        uncut.clear();
        break;
      case sound::SoundEventKind::ToneStart:
        tones[e.id].start = e;
        tones[e.id].lines.push_back(line);
        break;
      case sound::SoundEventKind::ToneBlock:
        if (e.rc == 0) tones[e.id].writes.push_back(e);
        break;
      case sound::SoundEventKind::ToneRelease:
        tones[e.id].out = e.usec;
        tones[e.id].lines.push_back(line);
        uncut.push_back(e.id);
        break;
      case sound::SoundEventKind::PilotGenOn:
        runs[e.id] = e;
        break;
      case sound::SoundEventKind::PilotGenBlock:
        made = e;
        break;
      case sound::SoundEventKind::PilotBlock:
        if (e.rc != 0) break;
        if (!made) error("a pilot block written before the generator made one: " + line);
        conns[e.id].writes.push_back(e);
        conns[e.id].made.push_back(made.value_or(sound::SoundEvent{}));
        if (conns[e.id].lines.size() < 12) conns[e.id].lines.push_back(line);
        break;
      case sound::SoundEventKind::PilotPlay:
        if (conns[e.id].out < 0) conns[e.id].out = e.usec;
        conns[e.id].lines.push_back(line);
        break;
      case sound::SoundEventKind::PilotClose:
        conns[e.id].cut = e.usec;
        conns[e.id].lines.push_back(line);
        break;
      case sound::SoundEventKind::PilotOpen:
      case sound::SoundEventKind::PilotEnd:
      case sound::SoundEventKind::PilotOff:
        conns[e.id].lines.push_back(line);
        break;
      case sound::SoundEventKind::PilotGenOff:
        break;
      case sound::SoundEventKind::Lost:
        error(std::to_string(e.count) + " events lost: the log's buffer was full");
        break;
    }
  }
  const std::vector<ToneSequence> table = consoleSequences();
  for (const auto& [id, t] : tones) {
    if (t.out >= 0)
      addSequence(id, t, table);
    else
      ++toneNotSent_;
  }
  makePilots(conns, runs);
  for (const auto& [id, c] : conns)
    if (c.out >= 0) addConnection(id, c, runs);
  for (auto& stream : streams_)
    for (Segment& seg : stream) {
      bool silent = true;
      for (const Piece& p : seg.pieces) {
        seg.length = std::max(seg.length, p.at + p.len);
        silent = silent && std::all_of(p.samples, p.samples + p.len, [](std::int16_t v) { return v == 0; });
      }
      seg.mayGoUnheard = seg.mayGoUnheard || silent;
    }
}

inline Segment SoakSegments::segment(std::string name, const Told& t) const {
  Segment seg;
  seg.name = std::move(name);
  seg.out = t.out;
  seg.cuttable = t.cut >= 0;
  seg.mayGoUnheard = seg.cuttable && t.cut - t.out < kUnheardWithinUsec;
  seg.lines = t.lines;
  return seg;
}

// A sequence that went out, as the table has it and as its blocks were
// written.
inline void SoakSegments::addSequence(std::int64_t id, const Told& t, const std::vector<ToneSequence>& table) {
  const sound::SoundEvent& s = t.start;
  const ToneSequence told{std::int32_t(s.hz), std::int32_t(s.hz2), int(s.blocks), int(s.switchBlock), s.mix != 0};
  char name[120];
  std::snprintf(name, sizeof name, "tone sequence #%lld (%lld/%lld Hz, %lld blocks%s)", (long long)id, (long long)s.hz,
                (long long)s.hz2, (long long)s.blocks, s.mix ? ", pilot mixed in" : "");
  Segment seg = segment(name, t);
  if (std::none_of(table.begin(), table.end(), [&](const ToneSequence& q) {
        return std::tie(q.firstHz, q.secondHz, q.blocks, q.switchBlock, q.pilotMix) ==
               std::tie(told.firstHz, told.secondHz, told.blocks, told.switchBlock, told.pilotMix);
      }))
    error(seg.name + ", switching at block " + std::to_string(s.switchBlock) + ", is none of the console's sequences");
  if (std::int64_t(t.writes.size()) != s.blocks)
    error(seg.name + ": " + std::to_string(t.writes.size()) + " of its blocks were written");
  bool asAnnounced = true;  // said once for a sequence
  for (std::size_t b = 0; b < t.writes.size(); ++b) {
    const sound::SoundEvent& w = t.writes[b];
    const std::int64_t i = std::int64_t(b);
    if (asAnnounced && (w.block != i || w.pos != s.pos + i * Audio::kBlockBytes || w.n != i * kToneBlock ||
                        w.hz != (i < told.firstBlocks() ? s.hz : s.hz2) || w.mix != s.mix)) {
      error(seg.name + ": its block " + std::to_string(b) + " is not as announced: " + sound::formatSoundEvent(w));
      asAnnounced = false;
    }
    seg.pieces.push_back({long(w.pos - s.pos) / 2, kToneBlock, toneBlock(w.hz, w.n, w.mix != 0)});
  }
  streams_[kTone].push_back(std::move(seg));
}

// A pilot connection that played, with the samples of the generator's
// blocks written to it.
inline void SoakSegments::addConnection(std::int64_t id, const Told& t,
                                        const std::map<std::int64_t, sound::SoundEvent>& runs) {
  Segment seg = segment("pilot connection #" + std::to_string(id), t);
  for (std::size_t i = 0; i < t.writes.size(); ++i) {
    const auto run = runs.find(t.made[i].id);
    if (run == runs.end()) continue;  // said already: no block made
    seg.pieces.push_back(
        {long(t.writes[i].pos / 2), long(t.writes[i].bytes / 2), pilotBlock(run->second, t.made[i].block)});
  }
  std::sort(seg.pieces.begin(), seg.pieces.end(), [](const Piece& a, const Piece& b) { return a.at < b.at; });
  streams_[kPilot].push_back(std::move(seg));
}

inline const std::int16_t* SoakSegments::toneBlock(std::int64_t hz, std::int64_t n, bool mix) {
  std::vector<std::int16_t>& b = toneBlocks_[{hz, n, mix}];
  for (long i = long(b.size()); i < kToneBlock; ++i)
    b.push_back(mix ? toneWithPilotSample(std::int32_t(hz), std::int32_t(n + i), kRate)
                    : toneSample(std::int32_t(hz), std::int32_t(n + i), kRate));
  return b.data();
}

// The samples of each generator up to the last block written: every run
// starts at phase 0, so runs of the same settings share them. Made before
// any piece points into them, block by block (the generator carries its
// phase from one to the next).
inline void SoakSegments::makePilots(const std::map<std::int64_t, Told>& conns,
                                     const std::map<std::int64_t, sound::SoundEvent>& runs) {
  for (const auto& [id, c] : conns)
    for (const sound::SoundEvent& m : c.made)
      if (const auto run = runs.find(m.id); run != runs.end()) {
        std::vector<std::int16_t>& samples = pilots_[{run->second.hz, run->second.amp}];
        samples.resize(std::max(samples.size(), std::size_t(m.block + 1) * kPilotBlock));
      }
  for (auto& [settings, samples] : pilots_) {
    pilot::ToneBlock gen;
    gen.start(double(settings.first), kRate, std::int32_t(settings.second), 0.0);
    for (std::size_t k = 0; k < samples.size(); k += kPilotBlock) gen.fill(std::span(samples).subspan(k, kPilotBlock));
  }
}

}  // namespace zant::soak
