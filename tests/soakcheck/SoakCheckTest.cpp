// The soak's sound check on small made-up recordings: what the console may
// play (whole sequences, cuts followed by a new start, several events close
// together, the pilot cut and coming back) is explained; what it must never
// play (gaps, torn or refilled blocks, wrong samples) is found.
#include "tools/SoakCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using zant::soak::kPilotBlock;
using zant::soak::kToneBlock;

// The two streams of a made-up recording, added and clamped like the sink.
class Recording {
 public:
  explicit Recording(long length) : sum_(std::size_t(length), 0) {
    pilotGen_.start(3300.0, zant::soak::kRate, 20000, 0.0);
  }

  // Tone samples n0 .. n0 + len - 1 of f, from sample `at` on.
  Recording& tone(long at, int f, long n0, long len, bool withPilot = false) {
    for (long i = 0; i < len; ++i) {
      const auto n = std::int32_t(n0 + i);
      add(at + i,
          withPilot ? zant::toneWithPilotSample(f, n, zant::soak::kRate) : zant::toneSample(f, n, zant::soak::kRate));
    }
    return *this;
  }
  // A sequence of `blocks` blocks, f1 then f2 from block `switchAt` on.
  Recording& sequence(long at, int f1, int f2, int blocks, int switchAt, bool withPilot = false) {
    for (int b = 0; b < blocks; ++b)
      tone(at + b * kToneBlock, b < switchAt ? f1 : f2, b * kToneBlock, kToneBlock, withPilot);
    return *this;
  }
  // Pilot samples k0 .. k0 + len - 1 from sample `at` on.
  Recording& pilot(long at, long k0, long len) {
    while (long(pilot_.size()) <= k0 + len) {
      std::array<std::int16_t, kPilotBlock> block{};
      pilotGen_.fill(block);
      pilot_.insert(pilot_.end(), block.begin(), block.end());
    }
    for (long i = 0; i < len; ++i) add(at + i, pilot_[std::size_t(k0 + i)]);
    return *this;
  }
  int pilotSample(long k) {
    pilot(0, k, 0);
    return pilot_[std::size_t(k)];
  }
  Recording& set(long at, int v) {
    sum_[std::size_t(at)] = v;
    return *this;
  }

  std::vector<std::int16_t> samples() const {
    std::vector<std::int16_t> out;
    for (int v : sum_) out.push_back(std::int16_t(std::clamp(v, -32768, 32767)));
    return out;
  }

 private:
  void add(long at, int v) { sum_.at(std::size_t(at)) += v; }
  std::vector<int> sum_;
  std::vector<std::int16_t> pilot_;
  zant::pilot::ToneBlock pilotGen_;
};

struct Case {
  const char* name;
  std::function<void(Recording&)> make;
  long errors;
  long sequences;  // tone sequences found (-1: not checked)
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr long B = kToneBlock;
constexpr long kLength = 40 * B;

const std::vector<Case> kCases = {
    {"silence", [](Recording&) {}, 0, 0},
    {"two-tone call", [](Recording& r) { r.sequence(1000, 2227, 2295, 4, 2); }, 0, 1},
    {"service tone with pilot mixed in", [](Recording& r) { r.sequence(1000, 1400, 1400, 5, 99, true); }, 0, 1},
    {"two calls back to back",
     [](Recording& r) { r.sequence(1000, 2227, 2295, 4, 2).sequence(1000 + 4 * B, 1139, 1139, 3, 99); }, 0, 2},
    {"cut and a new call at once", [](Recording& r) { r.tone(1000, 2227, 0, 1500).sequence(2500, 2295, 2227, 4, 2); },
     0, 2},
    {"cut and a new call 80 ms later",
     [](Recording& r) { r.tone(1000, 2227, 0, 1500).sequence(2500 + 1764, 700, 700, 2, 99); }, 0, 2},
    {"cut, new call cut after 150 samples, another new call",
     [](Recording& r) { r.tone(1000, 2227, 0, 1500).tone(2500, 2295, 0, 150).sequence(2650, 1000, 1000, 2, 99); }, 0,
     3},
    {"cut right after the switch",
     [](Recording& r) {
       r.sequence(1000, 2227, 2295, 2, 2).tone(1000 + 2 * B, 2295, 2 * B, 5).sequence(1005 + 2 * B, 2227, 2295, 4, 2);
     },
     0, 2},
    {"transmit tones cut where 2295 Hz has run whole periods, receive tones at once",
     // 2295 Hz repeats every 490 samples: the receive call's first tone
     // sounds like the transmit call going on until it switches at its
     // own block 2.
     [](Recording& r) {
       r.tone(1000, 2227, 0, 2 * B)
           .tone(1000 + 2 * B, 2295, 2 * B, 2450 - 2 * B)
           .sequence(1000 + 2450, 2295, 2227, 4, 2);
     },
     0, 2},
    {"pilot on, then off at a block end", [](Recording& r) { r.pilot(500, 0, 6 * kPilotBlock); }, 0, 0},
    {"pilot cut without a new start", [](Recording& r) { r.pilot(500, 0, 3000); }, 0, 0},
    {"pilot cut and back at a later block of its generator",
     [](Recording& r) { r.pilot(500, 0, 3000).pilot(9000, 8 * kPilotBlock, 5000); }, 0, 0},
    {"pilot under a call, sum clamped",
     [](Recording& r) {
       r.pilot(200, 0, 20 * kPilotBlock)
           .sequence(3000, 1400, 1400, 4, 99, true)
           .sequence(3000 + 4 * B + 300, 2227, 2295, 4, 2);
     },
     0, 2},
    {"pilot starts inside a call and a call cut close after",
     [](Recording& r) { r.tone(1000, 2227, 0, 2000).pilot(2990, 0, 5000).sequence(3000, 2295, 2227, 4, 2); }, 0, 2},
    {"pilot cut and a call at the next sample",
     [](Recording& r) { r.pilot(500, 0, 3000).sequence(3501, 1000, 1000, 2, 99); }, 0, 1},
    {"call cut and a new one at once, pilot cut at the next sample",
     [](Recording& r) { r.pilot(200, 0, 3799).tone(1000, 1547, 0, 3000).sequence(4000, 2295, 2227, 4, 2); }, 0, 2},
    {"switch, cut 10 ms later, a new call 10 ms later cut after 10 ms",
     [](Recording& r) {
       r.sequence(1000, 2227, 2295, 2, 2)
           .tone(1000 + 2 * B, 2295, 2 * B, 228)
           .tone(1446 + 2 * B, 2295, 0, 221)
           .sequence(1888 + 2 * B, 2295, 2227, 4, 2);
     },
     0, 3},
    {"call with the pilot mixed in cut, pilot ends, a new call, all within 10 ms",
     [](Recording& r) {
       r.pilot(0, 0, 3 * kPilotBlock).tone(500, 1139, 0, 2572 - 500 - 128).sequence(3072 + 93, 700, 1000, 4, 2, true);
     },
     0, 2},
    {"pilot back at a later block with its first sample clamped, a new call at the next sample",
     [](Recording& r) {
       // The first sample where a 1649 Hz call and block 8 of the pilot add
       // up beyond the range, so only the samples after it show the pilot.
       const int p0 = r.pilotSample(8 * kPilotBlock);
       long n = 1200;
       while (std::abs(zant::toneSample(1649, std::int32_t(n), zant::soak::kRate) + p0) <= 32767) ++n;
       r.pilot(200, 0, 700)
           .tone(1000, 1649, 0, n + 1)
           .pilot(1000 + n, 8 * kPilotBlock, 4000)
           .sequence(1001 + n, 1241, 1649, 3, 2);
     },
     0, 2},
    {"pilot back at a later block at the very sample a new call starts",
     [](Recording& r) { r.pilot(200, 0, 700).pilot(6000, 5 * kPilotBlock, 5000).sequence(6000, 2295, 2227, 4, 2); }, 0,
     1},
    {"pilot back at a later block one sample before the call switches",
     [](Recording& r) {
       r.pilot(200, 0, 700).sequence(6000 - 2 * B + 1, 2227, 2295, 4, 2).pilot(6000, 5 * kPilotBlock, 5000);
     },
     0, 1},
    {"pilot back at a later block a few samples before the call switches",
     [](Recording& r) {
       r.pilot(200, 0, 700).sequence(6000 - 2 * B + 3, 2227, 2295, 4, 2).pilot(6000, 5 * kPilotBlock, 5000);
     },
     0, 1},
    {"pilot back at a later block two samples before a call ends, their sum clamped between",
     [](Recording& r) {
       // The first block of the pilot whose sample 1 clamps beside the
       // transmit call's last-but-one sample.
       long b = 5;
       const int t = zant::toneSample(2295, 4 * B - 1, zant::soak::kRate);
       while (std::abs(t + r.pilotSample(b * kPilotBlock + 1)) <= 32767) ++b;
       r.pilot(200, 0, 700).sequence(6000 - 4 * B + 2, 2227, 2295, 4, 2).pilot(6000, b * kPilotBlock, 5000);
     },
     0, 1},
    // Faults.
    {"call cut without a new one", [](Recording& r) { r.tone(1000, 2227, 0, 1500); }, 1, -1},
    {"gap inside a call", [](Recording& r) { r.tone(1000, 2227, 0, 2 * B).tone(1400 + 2 * B, 2227, 2 * B, 2 * B); }, 1,
     -1},
    {"block refilled while queued",
     [](Recording& r) { r.tone(1000, 1000, 0, B + 500).tone(1000 + B + 500, 1000, B, B); }, 1, -1},
    {"switch inside a block",
     [](Recording& r) { r.tone(1000, 2227, 0, 2 * B + 300).tone(1000 + 2 * B + 300, 2295, 2 * B + 300, 2 * B - 300); },
     1, -1},
    {"call starting at its second block", [](Recording& r) { r.tone(1000, 700, B, 3 * B); }, 1, -1},
    {"one sample off by one",
     [](Recording& r) {
       r.sequence(1000, 2227, 2295, 4, 2).set(1000 + 3 * B + 17, zant::toneSample(2295, 3 * B + 17, 22050) + 1);
     },
     1, -1},
    {"pilot block torn and refilled", [](Recording& r) { r.pilot(500, 0, 1500).pilot(2000, 1024, 4000); }, 1, -1},
};

class SoakCheckTable : public testing::TestWithParam<Case> {};

TEST_P(SoakCheckTable, Verdict) {
  const Case& c = GetParam();
  Recording r(kLength);
  c.make(r);
  const std::vector<std::int16_t> samples = r.samples();
  const zant::soak::Result res = zant::soak::Checker(samples, false).run();
  std::string messages;
  for (const std::string& m : res.messages) messages += m + "\n";
  EXPECT_EQ(res.counts.errors, c.errors) << messages;
  if (c.sequences >= 0) {
    EXPECT_EQ(res.counts.toneStarts, c.sequences) << messages;
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, SoakCheckTable, testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
