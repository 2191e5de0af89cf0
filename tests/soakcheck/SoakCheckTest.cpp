// The soak's sound check on small made-up runs, each a sound log and a
// recording: what the console may play as its log tells it (whole sequences,
// sequences cut by newer ones, several events close together, the pilot cut,
// back on a new connection, or run dry) is explained; what it must never play
// (gaps, torn or refilled blocks, wrong samples, sound the log does not
// name, a sequence sent and never heard) is found, at the place it is wrong.
#include "tools/SoakCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

using zant::ToneSequence;
using zant::soak::kPilotBlock;
using zant::soak::kRate;
using zant::soak::kToneBlock;
using zant::sound::SoundEvent;
using zant::sound::SoundEventKind;

constexpr long B = kToneBlock;
constexpr long P = kPilotBlock;
constexpr long kPadBytes = 4096;  // the silence sent behind a sequence

// A made-up run: the console's sound log, and the recording of what was
// heard (the two streams added and clamped like the sink).
class MadeUp {
 public:
  explicit MadeUp(long length) : sum_(std::size_t(length), 0) { pilotGen_.start(3300.0, kRate, 20000, 0.0); }

  // ---- the log ----

  // The console sends s at the time of sample `at` (when it may first be
  // heard): a reset (cutting what the output held), its blocks, and the
  // sequence to the server. Returns its number.
  int send(const ToneSequence& s, long at) {
    usec_ = zant::soak::usecOf(at);
    const int seq = ++sequences_;
    sent_[seq] = s;
    log({.kind = SoundEventKind::ToneReset, .id = seq});
    log({.kind = SoundEventKind::ToneStart,
         .id = seq,
         .pos = tonePos_,
         .hz = s.firstHz,
         .hz2 = s.secondHz,
         .blocks = s.blocks,
         .switchBlock = s.switchBlock,
         .mix = s.pilotMix});
    for (int b = 0; b < s.blocks; ++b) {
      log({.kind = SoundEventKind::ToneBlock,
           .id = seq,
           .pos = tonePos_,
           .block = b,
           .n = b * B,
           .hz = b < s.firstBlocks() ? s.firstHz : s.secondHz,
           .mix = s.pilotMix});
      tonePos_ += 2 * B;
    }
    tonePos_ += kPadBytes;
    log({.kind = SoundEventKind::ToneRelease, .id = seq, .pos = tonePos_});
    return seq;
  }
  // A pilot connection that gets the generator's blocks first .. first +
  // count - 1 and plays from the time of sample `at` on; closed at once
  // (cutting what it has not played) if asked.
  int connection(long first, int count, bool closed, long at) {
    usec_ = zant::soak::usecOf(at);
    if (connections_ == 0) log({.kind = SoundEventKind::PilotGenOn, .id = 1, .hz = 3300, .amp = 20000});
    const int conn = ++connections_;
    log({.kind = SoundEventKind::PilotOpen, .id = conn});
    for (int i = 0; i < count; ++i) {
      log({.kind = SoundEventKind::PilotGenBlock, .id = 1, .block = first + i});
      log({.kind = SoundEventKind::PilotBlock, .id = conn, .pos = 2 * P * i, .bytes = 2 * P});
    }
    log({.kind = SoundEventKind::PilotPlay, .id = conn, .pos = 2 * P * count});
    if (closed) log({.kind = SoundEventKind::PilotClose, .id = conn, .pos = 2 * P * count});
    return conn;
  }

  // ---- the recording ----

  // Samples from .. from + len - 1 of sequence seq (all: len -1), from
  // sample `at` on.
  MadeUp& hear(int seq, long at, long from = 0, long len = -1) {
    const ToneSequence& s = sent_.at(seq);
    if (len < 0) len = s.blocks * B - from;
    for (long n = from; n < from + len; ++n)
      tone(at + n - from, n / B < s.firstBlocks() ? s.firstHz : s.secondHz, n, 1, s.pilotMix);
    return *this;
  }
  // Samples n0 .. n0 + len - 1 of the tone f, from sample `at` on.
  MadeUp& tone(long at, int f, long n0, long len, bool mix = false) {
    for (long i = 0; i < len; ++i) {
      const auto n = std::int32_t(n0 + i);
      add(at + i, mix ? zant::toneWithPilotSample(f, n, kRate) : zant::toneSample(f, n, kRate));
    }
    return *this;
  }
  // The generator's samples k0 .. k0 + len - 1, from sample `at` on.
  MadeUp& pilot(long at, long k0, long len) {
    for (long i = 0; i < len; ++i) add(at + i, pilotSample(k0 + i));
    return *this;
  }
  int pilotSample(long k) {
    while (long(pilot_.size()) <= k) {
      std::array<std::int16_t, kPilotBlock> block{};
      pilotGen_.fill(block);
      pilot_.insert(pilot_.end(), block.begin(), block.end());
    }
    return pilot_[std::size_t(k)];
  }
  MadeUp& set(long at, int v) {
    sum_.at(std::size_t(at)) = v;
    return *this;
  }

  std::vector<std::int16_t> samples() const {
    std::vector<std::int16_t> out;
    for (int v : sum_) out.push_back(std::int16_t(std::clamp(v, -32768, 32767)));
    return out;
  }
  const std::vector<SoundEvent>& events() const { return events_; }

 private:
  void log(SoundEvent e) {
    e.usec = usec_;
    events_.push_back(e);
  }
  void add(long at, int v) { sum_.at(std::size_t(at)) += v; }

  std::vector<int> sum_;
  std::vector<SoundEvent> events_;
  std::map<int, ToneSequence> sent_;
  int sequences_ = 0, connections_ = 0;
  long tonePos_ = 0;
  std::int64_t usec_ = 0;
  std::vector<std::int16_t> pilot_;
  zant::pilot::ToneBlock pilotGen_;
};

struct Case {
  const char* name;
  std::function<void(MadeUp&)> make;
  long errors;
  long heard;          // tone sequences heard (-1: not checked)
  const char* reason;  // in the first message of a fault
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr long kLength = 40 * B;
const ToneSequence T = zant::transmitSequence();  // 2227 Hz, then 2295 Hz from block 2 of 4
const ToneSequence R = zant::receiveSequence();   // 2295 Hz, then 2227 Hz

const std::vector<Case> kCases = {
    {"silence", [](MadeUp&) {}, 0, 0, nullptr},
    {"two-tone call", [](MadeUp& r) { r.hear(r.send(T, 1000), 1000); }, 0, 1, nullptr},
    {"clear call with the pilot mixed in", [](MadeUp& r) { r.hear(r.send(zant::clearSequence(0), 1000), 1000); }, 0, 1,
     nullptr},
    {"two calls back to back",
     [](MadeUp& r) {
       const int a = r.send(T, 1000), b = r.send(R, 1000 + 4 * B);
       r.hear(a, 1000).hear(b, 1000 + 4 * B);
     },
     0, 2, nullptr},
    {"cut and a new call at once",
     [](MadeUp& r) {
       const int a = r.send(T, 1000), b = r.send(R, 2500);
       r.hear(a, 1000, 0, 1500).hear(b, 2500);
     },
     0, 2, nullptr},
    {"cut and a new call 80 ms later",
     [](MadeUp& r) {
       const int a = r.send(T, 1000), b = r.send(R, 2500);
       r.hear(a, 1000, 0, 1500).hear(b, 2500 + 1764);
     },
     0, 2, nullptr},
    {"cut, new call cut after 150 samples, another new call",
     [](MadeUp& r) {
       const int a = r.send(T, 1000), b = r.send(R, 2500), c = r.send(zant::channelSequence(1, 1), 2650);
       r.hear(a, 1000, 0, 1500).hear(b, 2500, 0, 150).hear(c, 2650);
     },
     0, 3, nullptr},
    {"a call cut before a sample of it was heard",
     [](MadeUp& r) {
       r.send(T, 1000);
       r.hear(r.send(R, 1100), 1100);
     },
     0, 1, nullptr},
    {"cut right after the switch",
     [](MadeUp& r) {
       const int a = r.send(T, 1000), b = r.send(T, 1005 + 2 * B);
       r.hear(a, 1000, 0, 2 * B + 5).hear(b, 1005 + 2 * B);
     },
     0, 2, nullptr},
    {"transmit tones cut where 2295 Hz has run whole periods, receive tones at once",
     // 2295 Hz repeats every 490 samples: the receive call's first tone
     // sounds like the transmit call going on until it switches at its
     // own block 2.
     [](MadeUp& r) {
       const int a = r.send(T, 1000), b = r.send(R, 1000 + 2450);
       r.hear(a, 1000, 0, 2450).hear(b, 1000 + 2450);
     },
     0, 2, nullptr},
    {"pilot on, then off at a block end",
     [](MadeUp& r) {
       r.connection(0, 6, false, 500);
       r.pilot(500, 0, 6 * P);
     },
     0, 0, nullptr},
    {"pilot cut",
     [](MadeUp& r) {
       r.connection(0, 6, true, 500);
       r.pilot(500, 0, 3000);
     },
     0, 0, nullptr},
    {"pilot runs dry before a block and goes on with it",
     [](MadeUp& r) {
       r.connection(0, 6, false, 500);
       r.pilot(500, 0, 3 * P).pilot(500 + 3 * P + 700, 3 * P, 3 * P);
     },
     0, 0, nullptr},
    {"pilot cut and back at a later block of its generator",
     [](MadeUp& r) {
       r.connection(0, 6, true, 500);
       r.connection(8, 6, true, 9000);
       r.pilot(500, 0, 3000).pilot(9000, 8 * P, 5000);
     },
     0, 0, nullptr},
    {"pilot under a call, sum clamped",
     [](MadeUp& r) {
       r.connection(0, 20, false, 200);
       const int a = r.send(zant::clearSequence(0), 3000), b = r.send(T, 3000 + 31 * B + 300);
       r.pilot(200, 0, 20 * P).hear(a, 3000).hear(b, 3000 + 31 * B + 300);
     },
     0, 2, nullptr},
    {"pilot starts inside a call and a call cut close after",
     [](MadeUp& r) {
       const int a = r.send(T, 1000), b = r.send(R, 3000);
       r.connection(0, 5, true, 2990);
       r.hear(a, 1000, 0, 2000).pilot(2990, 0, 5000).hear(b, 3000);
     },
     0, 2, nullptr},
    {"pilot cut and a call at the next sample",
     [](MadeUp& r) {
       r.connection(0, 3, true, 500);
       r.pilot(500, 0, 3000).hear(r.send(R, 3501), 3501);
     },
     0, 1, nullptr},
    {"a call starts on a zero sample and the pilot is cut at the next",
     [](MadeUp& r) {
       r.connection(0, 3, true, 500);
       r.pilot(500, 0, 3001).hear(r.send(R, 3500), 3500);
     },
     0, 1, nullptr},
    {"call cut and a new one at once, pilot cut at the next sample",
     [](MadeUp& r) {
       r.connection(0, 4, true, 200);
       const int a = r.send(zant::channelSequence(2, 1), 1000), b = r.send(R, 4000);
       r.pilot(200, 0, 3799).hear(a, 1000, 0, 3000).hear(b, 4000);
     },
     0, 2, nullptr},
    {"switch, cut 10 ms later, a new call 10 ms later cut after 10 ms",
     [](MadeUp& r) {
       const int a = r.send(T, 1000), b = r.send(R, 1446 + 2 * B), c = r.send(R, 1888 + 2 * B);
       r.hear(a, 1000, 0, 2 * B + 228).hear(b, 1446 + 2 * B, 0, 221).hear(c, 1888 + 2 * B);
     },
     0, 3, nullptr},
    {"call with the pilot mixed in cut, pilot ends, a new call, all within 10 ms",
     [](MadeUp& r) {
       r.connection(0, 3, false, 0);
       const int a = r.send(zant::clearSequence(0), 500), b = r.send(zant::clearSequence(0), 3072 + 93);
       r.pilot(0, 0, 3 * P).hear(a, 500, 0, 2572 - 500 - 128).hear(b, 3072 + 93);
     },
     0, 2, nullptr},
    {"pilot back at a later block with its first sample clamped, a new call at the next sample",
     [](MadeUp& r) {
       // The first sample where a 1649 Hz call and block 8 of the pilot add
       // up beyond the range, so only the samples after it show the pilot.
       const int p0 = r.pilotSample(8 * P);
       long n = 1200;
       while (std::abs(zant::toneSample(1649, std::int32_t(n), kRate) + p0) <= 32767) ++n;
       r.connection(0, 1, true, 200);
       r.connection(8, 4, true, 1000 + n);
       const int a = r.send(zant::channelSequence(1, 17), 1000), b = r.send(zant::channelSequence(1, 11), 1001 + n);
       r.pilot(200, 0, 700).hear(a, 1000, 0, n + 1).pilot(1000 + n, 8 * P, 4000).hear(b, 1001 + n);
     },
     0, 2, nullptr},
    {"pilot back at a later block at the very sample a new call starts",
     [](MadeUp& r) {
       r.connection(0, 1, true, 200);
       r.connection(5, 5, true, 6000);
       r.pilot(200, 0, 700).pilot(6000, 5 * P, 5000).hear(r.send(R, 6000), 6000);
     },
     0, 1, nullptr},
    {"pilot back at a later block one sample before the call switches",
     [](MadeUp& r) {
       r.connection(0, 1, true, 200);
       r.connection(5, 5, true, 6000);
       r.pilot(200, 0, 700).hear(r.send(T, 6000 - 2 * B + 1), 6000 - 2 * B + 1).pilot(6000, 5 * P, 5000);
     },
     0, 1, nullptr},
    {"pilot back at a later block a few samples before the call switches",
     [](MadeUp& r) {
       r.connection(0, 1, true, 200);
       r.connection(5, 5, true, 6000);
       r.pilot(200, 0, 700).hear(r.send(T, 6000 - 2 * B + 3), 6000 - 2 * B + 3).pilot(6000, 5 * P, 5000);
     },
     0, 1, nullptr},
    {"pilot back at a later block two samples before a call ends, their sum clamped between",
     [](MadeUp& r) {
       // The first block of the pilot whose sample 1 clamps beside the
       // transmit call's last-but-one sample.
       long b = 5;
       const int t = zant::toneSample(2295, 4 * B - 1, kRate);
       while (std::abs(t + r.pilotSample(b * P + 1)) <= 32767) ++b;
       r.connection(0, 1, true, 200);
       r.connection(b, 5, true, 6000);
       r.pilot(200, 0, 700).hear(r.send(T, 6000 - 4 * B + 2), 6000 - 4 * B + 2).pilot(6000, b * P, 5000);
     },
     0, 1, nullptr},
    // Faults.
    {"call cut without the new call that cut it",
     [](MadeUp& r) {
       r.hear(r.send(T, 1000), 1000, 0, 1500);
       r.send(R, 2500);
     },
     1, -1, "tone sequence #2 (2295/2227 Hz, 4 blocks) went out but was never heard"},
    {"call stops though nothing cut it", [](MadeUp& r) { r.hear(r.send(T, 1000), 1000, 0, 1500); }, 1, -1,
     "sample 2500 (0.113 s) is 0, not explained: tone: tone sequence #1 (2227/2295 Hz, 4 blocks) at its sample 1500"},
    {"gap inside a call",
     [](MadeUp& r) {
       const int a = r.send(T, 1000);
       r.hear(a, 1000, 0, 2 * B).hear(a, 1400 + 2 * B, 2 * B, 2 * B);
     },
     1, -1, "tone sequence #1 (2227/2295 Hz, 4 blocks) at its sample 2206"},
    {"block refilled while queued",
     [](MadeUp& r) {
       const int a = r.send(zant::serviceSequence(1, 3), 1000);
       r.hear(a, 1000, 0, B + 500).hear(a, 1000 + B + 500, B, B);
     },
     1, -1, "tone sequence #1 (1000/1000 Hz, 80 blocks) at its sample 1603"},
    {"switch inside a block",
     [](MadeUp& r) {
       r.send(T, 1000);
       r.tone(1000, 2227, 0, 2 * B + 300).tone(1000 + 2 * B + 300, 2295, 2 * B + 300, 2 * B - 300);
     },
     1, -1, "tone sequence #1 (2227/2295 Hz, 4 blocks) at its sample 2206"},
    {"call starting at its second block", [](MadeUp& r) { r.hear(r.send(T, 1000), 1000, B, 3 * B); }, 1, -1,
     "tone: waiting for tone sequence #1"},
    {"one sample off by one",
     [](MadeUp& r) {
       r.hear(r.send(T, 1000), 1000).set(1000 + 3 * B + 17, zant::toneSample(2295, 3 * B + 17, kRate) + 1);
     },
     1, -1, "at its sample 3326"},
    {"a sequence the console does not have",
     [](MadeUp& r) {
       r.hear(r.send(ToneSequence{2227, 2295, 5, 2, false}, 1000), 1000);
     },
     1, -1, "is none of the console's sequences"},
    {"a call cut long after it went out, never heard",
     [](MadeUp& r) {
       r.send(T, 1000);
       r.hear(r.send(R, 1000 + kRate * 3 / 2), 1000 + kRate * 3 / 2);
     },
     1, -1, "tone: waiting for tone sequence #1 (2227/2295 Hz, 4 blocks)"},
    {"a call heard a second after it went out",
     [](MadeUp& r) {
       const int a = r.send(T, 1000), b = r.send(R, 6000);
       r.hear(a, 1000).hear(b, 6000 + kRate);
     },
     1, -1, "tone: waiting for tone sequence #2 (2295/2227 Hz, 4 blocks)"},
    {"pilot block torn and refilled",
     [](MadeUp& r) {
       r.connection(0, 6, false, 500);
       r.pilot(500, 0, 1500).pilot(2000, P, 4000);
     },
     1, -1, "pilot: pilot connection #1 at its sample 1500"},
    {"pilot back at another block than the one written",
     [](MadeUp& r) {
       r.connection(0, 1, true, 200);
       r.connection(8, 5, true, 6000);
       r.pilot(200, 0, 700).pilot(6000, 9 * P, 5000);
     },
     1, -1, "pilot: waiting for pilot connection #2"},
};

class SoakCheckTable : public testing::TestWithParam<Case> {};

TEST_P(SoakCheckTable, Verdict) {
  const Case& c = GetParam();
  MadeUp r(kLength);
  c.make(r);
  const std::vector<std::int16_t> samples = r.samples();
  const zant::soak::Result res = zant::soak::Checker(samples, r.events(), false).run();
  std::string messages;
  for (const std::string& m : res.messages) messages += m + "\n";
  EXPECT_EQ(res.counts.errors, c.errors) << messages;
  if (c.heard >= 0) {
    EXPECT_EQ(res.counts.streams[zant::soak::kTone].heard, c.heard) << messages;
  }
  if (c.reason) {
    ASSERT_FALSE(res.messages.empty());
    EXPECT_NE(res.messages.front().find(c.reason), std::string::npos) << messages;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, SoakCheckTable, testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
