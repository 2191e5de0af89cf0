// Recognition of calls as other makers' encoders send them and radio
// channels bring them (tests/decode/other_encoders.h), condition by
// condition at 20 dB and at 6 dB SNR: every sequence the console can send
// in each recording, over seeded trials.
//   bench_decode_conditions [trials, default 5] [first seed, default 2000]
// Prints a line per condition and SNR:
//   "condition gap_30ms snr 20 dB: right 515 of 515 (100.00 %), wrong 0, extra 0, unknown 0,
//    worst frequency error 0.0012 %, worst length error 1.3 ms, target met"
// wrong: another call named at a call's start; extra: a call named where
// none started (a right call whose start was found more than 50 ms off, a
// second record of one call). The targets: at 20 dB 99 % right, at 6 dB
// 95 %; wrong and extra 0 everywhere.
#include "tests/decode/other_encoders.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  using namespace zant::decode;
  using namespace zant::decode::test;
  const int trials = argc > 1 ? std::atoi(argv[1]) : 5;
  const std::uint32_t seed0 = argc > 2 ? std::uint32_t(std::atoi(argv[2])) : 2000u;
  int short_ = 0;
  for (const Condition& c : otherConditions()) {
    for (const double snr : {20.0, 6.0}) {
      int right = 0, total = 0, wrong = 0, extra = 0, unknown = 0;
      double worstHz = 0, worstMs = 0;
      for (int t = 0; t < trials; ++t) {
        std::vector<Sent> seqs = sendable();
        std::vector<SentOther> sent;
        const std::vector<Record> got =
            recognise(toSamples(otherRecording(seqs, sent, c, snr, seed0 + std::uint32_t(t))));
        const OtherScore s = scoreOther(got, seqs, sent);
        right += s.score.right;
        wrong += s.score.wrong;
        extra += s.score.extra + s.score.duplicated;
        unknown += s.score.unknown;
        total += int(seqs.size());
        worstHz = std::max(worstHz, s.worstHzPct);
        worstMs = std::max(worstMs, s.worstMs);
      }
      const double share = 100.0 * right / total;
      const bool met = wrong == 0 && extra == 0 && share >= (snr >= 20 ? 99.0 : 95.0);
      if (!met) ++short_;
      std::printf(
          "condition %s snr %.0f dB: right %d of %d (%.2f %%), wrong %d, extra %d, unknown %d, worst frequency error "
          "%.4f %%, worst length error %.1f ms, %s%s\n",
          c.name, snr, right, total, share, wrong, extra, unknown, worstHz, worstMs,
          met ? "target met" : "below target", c.held ? "" : " (not yet tolerated)");
      std::fflush(stdout);
    }
  }
  std::printf("conditions below target: %d\n", short_);
  return 0;
}
