// Recognition in white noise over many seeded trials: every sequence the
// console can send, in one recording per trial and SNR: sequences right
// and missed, records duplicated (a sequence named twice), wrong (another
// call at a sequence's start) and extra (a call where nothing was sent);
// and the worst frequency error of tones of 250 ms or more at 10 dB.
//   bench_decode_accuracy [trials, default 100] [first seed, default 1000]
// Prints a line per SNR:
//   "snr -6 dB: right 10290 of 10300 (99.90 %), missed 10, duplicated 0, wrong 0, extra 0".
// With ZANT_DECODE_MISSES set, each miss and wrong record on standard error.
#include "tests/decode/decode_support.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  using namespace zant::decode;
  using namespace zant::decode::test;
  const int trials = argc > 1 ? std::atoi(argv[1]) : 100;
  const std::uint32_t seed0 = argc > 2 ? std::uint32_t(std::atoi(argv[2])) : 1000u;
  const bool verbose = std::getenv("ZANT_DECODE_MISSES") != nullptr;
  for (const double snr : {10.0, 0.0, -6.0, -12.0}) {
    int right = 0, missed = 0, duplicated = 0, wrong = 0, extra = 0, total = 0;
    double worstHz = 0;
    for (int t = 0; t < trials; ++t) {
      std::vector<Sent> seqs = sendable();
      const std::uint32_t seed = seed0 + std::uint32_t(t);
      const std::vector<Record> got = recognise(toSamples(noisyRecording(seqs, 8000, snr, seed)));
      const Score s = score(got, seqs);
      right += s.right;
      missed += s.missed;
      duplicated += s.duplicated;
      wrong += s.wrong;
      extra += s.extra;
      total += int(seqs.size());
      worstHz = std::max(worstHz, s.worstHzError);
      if (verbose && (s.right != int(seqs.size()) || s.duplicated || s.wrong || s.extra)) {
        // How many records name each sequence; a record that names none is wrong or extra.
        std::vector<int> named(seqs.size(), 0);
        for (const Record& r : got) {
          if (r.kind == Kind::Unknown) continue;
          bool ok = false;
          for (std::size_t i = 0; i < seqs.size(); ++i)
            if (std::fabs(r.start - double(seqs[i].start) / zant::kSampleRate) < 0.05 && identifies(r, seqs[i])) {
              ok = true;
              if (++named[i] == 2)
                std::fprintf(stderr, "snr %.0f seed %u: duplicated %s\n", snr, seed, toJson(r).c_str());
            }
          if (!ok) std::fprintf(stderr, "snr %.0f seed %u: wrong or extra %s\n", snr, seed, toJson(r).c_str());
        }
        for (std::size_t i = 0; i < seqs.size(); ++i)
          if (named[i] == 0)
            std::fprintf(stderr, "snr %.0f seed %u: missed #%zu kind %s number %d modes %u at %.4f s\n", snr, seed, i,
                         kindName(seqs[i].kind), seqs[i].number, seqs[i].modes,
                         double(seqs[i].start) / zant::kSampleRate);
      }
    }
    std::printf("snr %.0f dB: right %d of %d (%.2f %%), missed %d, duplicated %d, wrong %d, extra %d", snr, right,
                total, 100.0 * right / total, missed, duplicated, wrong, extra);
    if (snr >= 10) std::printf(", worst frequency error %.4f Hz", worstHz);
    std::printf("\n");
    std::fflush(stdout);
  }
  return 0;
}
