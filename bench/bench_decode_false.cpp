// False calls per hour: the recogniser fed hours of sound that holds no
// call (white and pink noise at changing levels, music-like sound, speech
// spoken by espeak-ng) in equal shares, on two threads; every record other
// than "unknown" is a false call.
//   bench_decode_false [hours, default 100]
// Prints "false calls: N over H h (N/H per hour)", a line per input, and
// the recogniser's share of the time.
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

// Speech for the benchmark: half an hour spoken once, heard again with a
// different gain and a quiet pink noise of a different level each time
// round, so no two hours are the same samples.
class SpeechRounds : public Source {
 public:
  SpeechRounds(const Speech& speech, std::uint32_t seed) : speech_(speech), noise_(seed), rng_(seed) {}
  void fill(std::span<double> out) override {
    speech_.fill(out);
    std::vector<double> n(out.size());
    noise_.fill(n);
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (left_-- <= 0) {
        left_ = std::int64_t(speech_.seconds() * zant::kSampleRate);
        gain_ = std::pow(10.0, std::uniform_real_distribution<double>(-20.0, 3.0)(rng_) / 20.0);
        noiseGain_ = std::uniform_real_distribution<double>(0.0, 0.1)(rng_);
      }
      out[i] = gain_ * out[i] + noiseGain_ * n[i];
    }
  }

 private:
  Speech speech_;
  PinkNoise noise_;
  std::mt19937 rng_;
  std::int64_t left_ = 0;
  double gain_ = 1, noiseGain_ = 0;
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
  for (std::int64_t n = 0; n < std::int64_t(seconds * zant::kSampleRate); n += 1024) {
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
  const double share = hours / 4.0 * 3600.0;  // seconds of each input
  const auto t0 = std::chrono::steady_clock::now();
  const Speech speech(1800.0, 31);
  if (speech.seconds() < 1800.0) {
    std::fprintf(stderr, "espeak-ng gave %.0f s of speech, not half an hour\n", speech.seconds());
    return 1;
  }
  Tally tally;
  std::mutex print;
  // Two threads, two inputs each; each input in pieces of an hour or less
  // with seeds of their own.
  auto worker = [&](int first) {
    for (int which = first; which < 4; which += 2) {
      const char* names[] = {"white", "pink", "music", "speech"};
      std::unique_ptr<Source> source;
      const std::uint32_t seed = 100u + std::uint32_t(which);
      if (which == 0) source = std::make_unique<WhiteNoise>(seed);
      if (which == 1) source = std::make_unique<PinkNoise>(seed);
      if (which == 2) source = std::make_unique<MusicLike>(seed);
      if (which == 3) source = std::make_unique<SpeechRounds>(speech, seed);
      run(*source, share, tally, names[which], print);
    }
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("false calls: %ld over %.0f h (%.3f per hour); unknown %ld; recogniser %.0f x real time; wall %.0f s\n",
              tally.falseCalls.load(), hours, tally.falseCalls.load() / hours, tally.unknown.load(),
              hours * 3600.0 / tally.recogniseSeconds.load(), wall);
  return 0;
}
