#pragma once
// Sound that holds no call, made block by block for the recogniser's
// no-false-report tests and its false-call benchmark: white, pink and
// brown noise at changing levels, music-like sound (melodies and chords of
// equal-tempered notes with harmonics and envelopes), and speech spoken by
// espeak-ng in Russian and English, read back as zant-decode reads a file.
#include "audiofile/AudioFile.h"
#include "plan/Sequences.h"
#include "sentences.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace zant::decode::test {

// A source of samples, one block at a time.
class Source {
 public:
  virtual ~Source() = default;
  virtual void fill(std::span<double> out) = 0;
};

// Gaussian numbers made cheaply: the sum of twelve 16-bit uniform numbers
// (from three draws of a 64-bit mixing generator) less their mean. Hours
// of noise cost seconds this way.
class FastGauss {
 public:
  explicit FastGauss(std::uint64_t seed) : state_(seed) {}
  double operator()() {
    std::int64_t sum = 0;
    for (int d = 0; d < 3; ++d) {
      const std::uint64_t v = draw();
      sum += std::int64_t(v & 0xffff) + std::int64_t((v >> 16) & 0xffff) + std::int64_t((v >> 32) & 0xffff) +
             std::int64_t(v >> 48);
    }
    return (double(sum) + 6.0) / 65536.0 - 6.0;
  }

 private:
  std::uint64_t draw() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_;
};

// White noise whose RMS level changes every 20 s, between −40 and −6 dBFS.
class WhiteNoise : public Source {
 public:
  explicit WhiteNoise(std::uint32_t seed) : rng_(seed), gauss_(seed) {}
  void fill(std::span<double> out) override {
    for (double& x : out) {
      if (left_-- == 0) {
        left_ = std::int64_t(20 * kSampleRate);
        rms_ = 32767.0 * std::pow(10.0, std::uniform_real_distribution<double>(-40.0, -6.0)(rng_) / 20.0);
      }
      x = rms_ * gauss_();
    }
  }

 protected:
  double white() { return gauss_(); }
  std::mt19937 rng_;
  FastGauss gauss_;
  std::int64_t left_ = 0;
  double rms_ = 0;
};

// Pink noise (power falling 3 dB an octave): white noise through a sum of
// first-order low-passes spread over the band, at the same changing levels.
class PinkNoise : public WhiteNoise {
 public:
  using WhiteNoise::WhiteNoise;
  void fill(std::span<double> out) override {
    static constexpr double kPole[6] = {0.99886, 0.99332, 0.96900, 0.86650, 0.55000, -0.7616};
    static constexpr double kGain[6] = {0.0555179, 0.0750759, 0.1538520, 0.3104856, 0.5329522, -0.0168980};
    for (double& x : out) {
      if (left_-- == 0) {
        left_ = std::int64_t(20 * kSampleRate);
        rms_ = 32767.0 * std::pow(10.0, std::uniform_real_distribution<double>(-40.0, -6.0)(rng_) / 20.0);
      }
      const double w = white();
      double p = w * 0.5362 + last_;
      for (int k = 0; k < 6; ++k) {
        state_[k] = kPole[k] * state_[k] + kGain[k] * w;
        p += state_[k];
      }
      last_ = 0.115926 * w;
      // The filter's output has about 3.3 times the white noise's RMS.
      x = rms_ * p / 3.3;
    }
  }

 private:
  double state_[6] = {};
  double last_ = 0;
};

// Brown noise (power falling 6 dB an octave, a random walk): white noise
// through a leaky integrator whose corner lies at 20 Hz, at the same
// changing levels (as RMS over the whole band).
class BrownNoise : public WhiteNoise {
 public:
  using WhiteNoise::WhiteNoise;
  void fill(std::span<double> out) override {
    const double leak = std::exp(-2.0 * std::numbers::pi * 20.0 / kSampleRate);
    // The walk's RMS over the white noise's: 1 / √(1 − leak²).
    const double norm = std::sqrt(1.0 - leak * leak);
    for (double& x : out) {
      if (left_-- == 0) {
        left_ = std::int64_t(20 * kSampleRate);
        rms_ = 32767.0 * std::pow(10.0, std::uniform_real_distribution<double>(-40.0, -6.0)(rng_) / 20.0);
      }
      walk_ = leak * walk_ + white();
      x = rms_ * walk_ * norm;
    }
  }

 private:
  double walk_ = 0;
};

// Melodies and chords: a melody voice and a three-note chord voice of
// equal-tempered notes (A4 = 440 Hz), each note with four harmonics of its
// own timbre and an attack–decay–sustain–release envelope. D#6 (1244.5 Hz)
// and F#6 (1480 Hz), a few hertz from tones of the plan, come often, or
// the notes given instead.
class MusicLike : public Source {
 public:
  explicit MusicLike(std::uint32_t seed, std::vector<int> favoured = {87, 90})
      : rng_(seed), gauss_(seed), favoured_(std::move(favoured)) {}
  void fill(std::span<double> out) override {
    for (double& x : out) {
      if (melodyLeft_-- <= 0) startMelodyNote();
      if (chordLeft_-- <= 0) startChord();
      double sum = 0;
      for (Note& n : notes_) sum += n.next();
      x = sum + 2.0 * gauss_();  // a recording's own noise, about −84 dBFS
      if (++tidy_ == 1024) {
        tidy_ = 0;
        std::erase_if(notes_, [](const Note& n) { return n.done(); });
      }
    }
  }

 private:
  struct Note {
    // Each harmonic k as sin(nω_k + φ_k), stepped by the recurrence
    // s[n+1] = 2cos(ω_k) s[n] − s[n−1].
    double now[4], before[4], twoCos[4], weight[4];
    std::int64_t n = 0, attack = 0, decay = 0, hold = 0, release = 0;
    double peak = 0, sustain = 0;
    double next() {
      double env;
      if (n < attack) {
        env = double(n) / double(attack);
      } else if (n < attack + decay) {
        env = 1.0 - (1.0 - sustain) * double(n - attack) / double(decay);
      } else if (n < hold) {
        env = sustain;
      } else {
        env = sustain * std::max(0.0, 1.0 - double(n - hold) / double(release));
      }
      double v = 0;
      for (int k = 0; k < 4; ++k) {
        v += weight[k] * now[k];
        const double following = twoCos[k] * now[k] - before[k];
        before[k] = now[k];
        now[k] = following;
      }
      ++n;
      return peak * env * v;
    }
    bool done() const { return n >= hold + release; }
  };

  double noteHz(int midi) const { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

  void addNote(int midi, double seconds, double level) {
    const double hz = noteHz(midi);
    Note note;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double bright = 0.3 + 0.6 * u(rng_);  // how fast the harmonics fall
    for (int k = 0; k < 4; ++k) {
      const double f = hz * (k + 1);
      note.weight[k] = f < 0.45 * kSampleRate ? std::pow(bright, k) : 0.0;
      const double phase = 2.0 * std::numbers::pi * u(rng_), w = 2.0 * std::numbers::pi * f / kSampleRate;
      note.now[k] = std::sin(phase);
      note.before[k] = std::sin(phase - w);
      note.twoCos[k] = 2.0 * std::cos(w);
    }
    const auto samples = [](double s) { return std::int64_t(s * kSampleRate); };
    note.attack = samples(0.005 + 0.05 * u(rng_));
    note.decay = samples(0.05 + 0.3 * u(rng_));
    note.hold = std::max(note.attack + note.decay, samples(seconds));
    note.release = samples(0.03 + 0.3 * u(rng_));
    note.sustain = 0.3 + 0.6 * u(rng_);
    note.peak = level;
    notes_.push_back(note);
  }

  int pickNote(int lo, int hi) {
    // A third of the notes are the favoured ones (D#6 or F#6, next to tones of the plan).
    std::uniform_int_distribution<int> pick(0, 5);
    const int r = pick(rng_);
    if (r < 2 && favoured_.size() == 2) return favoured_[std::size_t(r)];
    if (r < 2) return favoured_[std::uniform_int_distribution<std::size_t>(0, favoured_.size() - 1)(rng_)];
    return std::uniform_int_distribution<int>(lo, hi)(rng_);
  }

  void startMelodyNote() {
    static constexpr double kBeats[] = {0.25, 0.5, 0.5, 0.75, 1.0, 1.0, 1.5, 2.0, 3.0};
    const double beat = std::uniform_real_distribution<double>(0.2, 0.6)(rng_);
    const double seconds = beat * kBeats[std::uniform_int_distribution<int>(0, 8)(rng_)];
    melodyLeft_ = std::int64_t(seconds * kSampleRate);
    // Now and then a rest.
    if (std::uniform_int_distribution<int>(0, 7)(rng_) == 0) return;
    addNote(pickNote(60, 96), seconds, level(0.25));
  }

  void startChord() {
    const double seconds = std::uniform_real_distribution<double>(0.5, 4.0)(rng_);
    chordLeft_ = std::int64_t(seconds * kSampleRate);
    const int root = pickNote(48, 84);
    const bool minor = std::uniform_int_distribution<int>(0, 1)(rng_) == 1;
    const double l = level(0.12);
    for (const int step : {0, minor ? 3 : 4, 7}) addNote(root + step, seconds, l);
  }

  double level(double most) { return 32767.0 * most * std::uniform_real_distribution<double>(0.05, 1.0)(rng_); }

  std::mt19937 rng_;
  FastGauss gauss_;
  std::vector<int> favoured_;
  std::vector<Note> notes_;
  std::int64_t melodyLeft_ = 0, chordLeft_ = 0;
  int tidy_ = 0;
};

// Speech that never repeats: espeak-ng speaks pieces of newly made text
// (SentenceMaker, twenty sentences a piece, Russian or English), each in a
// voice, speed, pitch and word gap of its own, at its own rate of 22050 Hz,
// into a WAV file in a private directory; each is read back through
// readAudioFile, as zant-decode reads a file, at a loudness of its own (or,
// given an RMS, each piece scaled to it over its spoken stretches), and
// its samples go out in turn. The constructor speaks the first `ahead`
// seconds; fill speaks the next piece whenever the last one has gone out.
// A failure of espeak-ng or of the reading is kept (failed()) and the rest
// is silence.
class Speech : public Source {
 public:
  Speech(double ahead, std::uint32_t seed, double spokenRms = 0.0)
      : sentences_(seed), rng_(seed), spokenRms_(spokenRms) {
    char dirTemplate[] = "/tmp/zant-speech.XXXXXX";
    if (!mkdtemp(dirTemplate)) {
      failed_ = true;
      return;
    }
    dir_ = dirTemplate;
    while (!failed_ && double(samples_.size()) < ahead * kSampleRate) speakPiece();
  }
  ~Speech() override {
    std::error_code ignored;  // a directory left behind in /tmp harms nothing
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  Speech(const Speech&) = delete;
  Speech& operator=(const Speech&) = delete;

  // Everything spoken so far, in seconds.
  double seconds() const { return double(spoken_) / kSampleRate; }
  int pieces() const { return pieces_; }
  // Wall-clock seconds spent running espeak-ng and reading its files.
  double speakingSeconds() const { return speaking_; }
  const SentenceMaker& sentences() const { return sentences_; }
  bool failed() const { return failed_; }

  void fill(std::span<double> out) override {
    for (double& x : out) {
      if (next_ == samples_.size() && !failed_) {
        samples_.clear();
        next_ = 0;
        speakPiece();
      }
      x = next_ < samples_.size() ? samples_[next_++] : 0.0;
    }
  }

 private:
  void speakPiece() {
    static constexpr const char* kRussianVoices[] = {"ru", "ru-lv"};
    static constexpr const char* kEnglishVoices[] = {"en-gb",          "en-us",          "en-gb-scotland", "en-gb-x-rp",
                                                     "en-gb-x-gbclan", "en-gb-x-gbcwmd", "en-029",         "en-us-nyc"};
    static constexpr const char* kVariants[] = {"",         "+m1",      "+m2",     "+m3",      "+m4",    "+m5",
                                                "+m6",      "+m7",      "+f1",     "+f2",      "+f3",    "+f4",
                                                "+f5",      "+adam",    "+boris",  "+david",   "+linda", "+steph",
                                                "+grandma", "+grandpa", "+michel", "+norbert", "+paul",  "+victor"};
    const auto t0 = std::chrono::steady_clock::now();
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); };
    const bool russian = uniform(0, 1) == 0;
    const std::string voice = std::string(russian ? kRussianVoices[uniform(0, 1)] : kEnglishVoices[uniform(0, 7)]) +
                              kVariants[uniform(0, int(std::size(kVariants)) - 1)];
    const std::string text = (dir_ / "piece.txt").string(), wav = (dir_ / "piece.wav").string();
    if (FILE* f = std::fopen(text.c_str(), "w")) {
      std::fputs(sentences_.text(russian, 20).c_str(), f);
      std::fclose(f);
    }
    const std::string command = "espeak-ng -v " + voice + " -s " + std::to_string(uniform(110, 230)) + " -p " +
                                std::to_string(uniform(10, 90)) + " -g " + std::to_string(uniform(0, 6)) + " -w " +
                                wav + " -f " + text + " >/dev/null 2>&1";
    // Louder and quieter speakers.
    double gain = std::pow(10.0, std::uniform_real_distribution<double>(-30.0, 6.0)(rng_) / 20.0);
    const std::size_t before = samples_.size();
    const std::string fault = std::system(command.c_str()) != 0
                                  ? "espeak-ng failed"
                                  : readAudioFile(wav, kSampleRate, [&](std::span<const std::int16_t> s) {
                                      samples_.insert(samples_.end(), s.begin(), s.end());
                                    });
    const std::span<std::int16_t> piece = std::span(samples_).subspan(before);
    if (spokenRms_ > 0) gain = spokenRms_ / std::max(spokenLevel(piece), 1.0);
    for (std::int16_t& v : piece) v = std::int16_t(std::clamp(std::lrint(gain * v), -32768L, 32767L));
    if (!fault.empty() || piece.empty()) {
      std::fprintf(stderr, "speech: %s (voice %s)\n", fault.empty() ? "espeak-ng said nothing" : fault.c_str(),
                   voice.c_str());
      failed_ = true;
    }
    spoken_ += std::int64_t(samples_.size() - before);
    ++pieces_;
    speaking_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  // The RMS over the 20 ms frames that are spoken: those no more than
  // 20 dB below the piece's own RMS (the pauses between words and
  // sentences left out).
  static double spokenLevel(std::span<const std::int16_t> piece) {
    constexpr std::size_t kFrame = std::size_t(0.020 * kSampleRate);
    double all = 0;
    for (const std::int16_t v : piece) all += double(v) * v;
    const double least = 0.01 * all / double(std::max<std::size_t>(piece.size(), 1));
    double spoken = 0;
    std::size_t count = 0;
    for (std::size_t f = 0; f + kFrame <= piece.size(); f += kFrame) {
      double e = 0;
      for (std::size_t i = f; i < f + kFrame; ++i) e += double(piece[i]) * piece[i];
      if (e / kFrame < least) continue;
      spoken += e;
      count += kFrame;
    }
    return count ? std::sqrt(spoken / double(count)) : 0.0;
  }

  SentenceMaker sentences_;
  std::mt19937 rng_;
  double spokenRms_ = 0;  // each piece's spoken RMS; 0: a loudness of its own
  std::filesystem::path dir_;
  // Spoken and not yet given out, from next_ on.
  std::vector<std::int16_t> samples_;
  std::size_t next_ = 0;
  std::int64_t spoken_ = 0;
  int pieces_ = 0;
  double speaking_ = 0;
  bool failed_ = false;
};

// How long each no-false-report input runs: half an hour, a shorter one
// under the sanitizers (whose recogniser is many times slower).
inline double falseInputSeconds() {
#ifdef ZANT_SANITIZED
  return 300.0;
#else
  return 1800.0;
#endif
}

}  // namespace zant::decode::test
