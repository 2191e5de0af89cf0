// False calls per hour: the recogniser fed hours of sound that holds no
// call (white, pink and brown noise at changing levels, music-like sound,
// speech spoken by espeak-ng, never the same twice) in equal shares, on
// two threads; every record other than "unknown" is a false call.
//   bench_decode_false [hours, default 100]
// Prints after each hour of an input "name: H h so far, false calls F,
// unknown U" (so that a run stopped early still tells), a line per input
// when it is through, one on the speech (how much, how many pieces and
// sentences, how long espeak-ng took), then "false calls: N over H h (N/H
// per hour)" with the recogniser's share of the time; "FAILED ..." and exit
// status 1 when espeak-ng failed.
#include "tests/decode/decode_support.h"
#include "tests/decode/false_inputs.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace zant::decode;
using namespace zant::decode::test;

// Speech for the benchmark: every hour of it newly spoken (Speech), over a
// quiet hiss of a level of its own each minute, as a radio channel has.
class SpeechOnAir : public Source {
 public:
  explicit SpeechOnAir(std::uint32_t seed) : speech_(0.0, seed), noise_(seed), rng_(seed) {}
  void fill(std::span<double> out) override {
    speech_.fill(out);
    noiseBlock_.resize(out.size());
    noise_.fill(noiseBlock_);
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (left_-- <= 0) {
        left_ = std::int64_t(60 * zant::kSampleRate);
        noiseGain_ = std::uniform_real_distribution<double>(0.0, 0.1)(rng_);
      }
      out[i] += noiseGain_ * noiseBlock_[i];
    }
  }
  const Speech& speech() const { return speech_; }

 private:
  Speech speech_;
  PinkNoise noise_;
  std::vector<double> noiseBlock_;
  std::mt19937 rng_;
  std::int64_t left_ = 0;
  double noiseGain_ = 0;
};

struct Tally {
  std::atomic<long> falseCalls{0}, unknown{0};
  std::atomic<double> recogniseSeconds{0};
};

void run(Source& source, double seconds, Tally& tally, const char* name, std::mutex& print) {
  long falseCalls = 0, unknown = 0;
  Recogniser recogniser([&](const Record& r) {
    if (r.kind == Kind::Unknown) {
      ++unknown;
      return;
    }
    ++falseCalls;
    const std::lock_guard lock(print);
    std::fprintf(stderr, "%s: false call %s\n", name, toJson(r).c_str());
  });
  std::vector<double> block(1024);
  std::vector<std::int16_t> samples(1024);
  double spent = 0;
  const std::int64_t hour = std::int64_t(3600 * zant::kSampleRate) / 1024 * 1024;
  for (std::int64_t n = 0; n < std::int64_t(seconds * zant::kSampleRate); n += 1024) {
    if (n > 0 && n % hour == 0) {
      const std::lock_guard lock(print);
      std::printf("%s: %.0f h so far, false calls %ld, unknown %ld\n", name, double(n / hour), falseCalls, unknown);
      std::fflush(stdout);
    }
    source.fill(block);
    for (std::size_t i = 0; i < block.size(); ++i)
      samples[i] = std::int16_t(std::clamp(std::lrint(block[i]), -32768L, 32767L));
    const auto t0 = std::chrono::steady_clock::now();
    recogniser.feed(samples);
    spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  recogniser.finish();
  tally.falseCalls += falseCalls;
  tally.unknown += unknown;
  double was = tally.recogniseSeconds.load();
  while (!tally.recogniseSeconds.compare_exchange_weak(was, was + spent)) {
  }
  const std::lock_guard lock(print);
  std::printf("%-7s %6.1f h: false calls %ld, unknown %ld (%.1f per hour), recogniser %.0f x real time\n", name,
              seconds / 3600.0, falseCalls, unknown, unknown / (seconds / 3600.0), seconds / std::max(spent, 1e-9));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const double hours = argc > 1 ? std::atof(argv[1]) : 100.0;
  const double share = hours / 5.0 * 3600.0;  // seconds of each input
  const auto t0 = std::chrono::steady_clock::now();
  Tally tally;
  std::mutex print;
  std::atomic<bool> speechFailed{false};
  // Two threads, the inputs in turn.
  auto worker = [&](int first) {
    for (int which = first; which < 5; which += 2) {
      const char* names[] = {"white", "pink", "music", "speech", "brown"};
      std::unique_ptr<Source> source;
      const std::uint32_t seed = 100u + std::uint32_t(which);
      if (which == 0) source = std::make_unique<WhiteNoise>(seed);
      if (which == 1) source = std::make_unique<PinkNoise>(seed);
      if (which == 2) source = std::make_unique<MusicLike>(seed);
      if (which == 3) source = std::make_unique<SpeechOnAir>(seed);
      if (which == 4) source = std::make_unique<BrownNoise>(seed);
      run(*source, share, tally, names[which], print);
      if (which != 3) continue;
      const Speech& speech = static_cast<const SpeechOnAir&>(*source).speech();
      speechFailed = speech.failed();
      const std::lock_guard lock(print);
      std::printf(
          "speech: %.1f h spoken in %d pieces, %ld sentences of which %ld had come before; espeak-ng and reading "
          "its files %.0f s\n",
          speech.seconds() / 3600.0, speech.pieces(), speech.sentences().made(), speech.sentences().repeated(),
          speech.speakingSeconds());
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (speechFailed) {
    std::printf("FAILED: espeak-ng did not speak the speech input through\n");
    return 1;
  }
  std::printf("false calls: %ld over %.0f h (%.3f per hour); unknown %ld; recogniser %.0f x real time; wall %.0f s\n",
              tally.falseCalls.load(), hours, tally.falseCalls.load() / hours, tally.unknown.load(),
              hours * 3600.0 / tally.recogniseSeconds.load(), wall);
  return 0;
}
