#pragma once
// Drives the spectrum analyser with a stream decoded from arbitrary bytes and
// checks every spectrum and every frequency event against a model of its own:
// frames of 256 samples cut from the stream, the defining transform summed
// directly in long double, the peak rule and the readout text. Shared by the
// fuzz target and the replay test, which report what the check returns.
#include "fuzz/ByteReader.h"
#include "monitor/ALSpectrum.h"
#include "monitor/FrequencyText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace zant::fuzz {

using AnalyserFactory = std::function<std::unique_ptr<TALSpectrum>()>;

// Figures gathered over all inputs checked in this process.
struct SpectrumCheckStats {
  long long frames = 0;
  // Largest |analyser - direct sum| seen, in units of epsilon × the frame's
  // energy norm (sqrt of the sum of squared samples).
  double worstError = 0.0;
};

inline SpectrumCheckStats& spectrumCheckStats() {
  static SpectrumCheckStats stats;
  return stats;
}

namespace spectrum_detail {

constexpr int kFrame = TALSpectrum::FrameLength;  // 256
constexpr int kBins = TALSpectrum::BinCount;      // 128
constexpr double kBinWidth = 86.1328125;          // 22050 / 256, exact in binary
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Allowed FFT error per bin: epsilon × log2(256) × sqrt(256) × the energy norm.
constexpr double kToleranceFactor = 8.0 * 16.0;
// Keeps one input's run short: 256 frames at most.
constexpr std::size_t kMaxSamples = 256 * kFrame;

// cos and sin of 2πj/256 for one turn, so no angle is ever reduced.
struct Turn {
  std::array<long double, kFrame> cos{}, sin{};
  Turn() {
    for (int j = 0; j < kFrame; ++j) {
      const long double a = 2.0L * std::numbers::pi_v<long double> * j / kFrame;
      cos[j] = std::cos(a);
      sin[j] = std::sin(a);
    }
  }
};

inline const Turn& turn() {
  static const Turn t;
  return t;
}

// The model's own arithmetic is no target of the fuzzer: without coverage
// feedback on it the fuzzer steers by the analyser alone, and runs faster.
#if defined(__clang__)
#define ZANT_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define ZANT_NO_COVERAGE
#endif

// |X[k]| of X[k] = Σ x[n]·e^(−2πi·k·n/256), k = 0..127, summed directly.
ZANT_NO_COVERAGE inline std::array<double, kBins> directMagnitudes(std::span<const std::int16_t> frame) {
  const Turn& t = turn();
  std::array<double, kBins> m{};
  for (int k = 0; k < kBins; ++k) {
    long double re = 0.0L, im = 0.0L;
    for (int n = 0; n < kFrame; ++n) {
      const int j = (k * n) % kFrame;
      re += frame[n] * t.cos[j];
      im -= frame[n] * t.sin[j];
    }
    m[k] = static_cast<double>(std::sqrt(re * re + im * im));
  }
  return m;
}

// Whole hertz of bin h, halves to even, in integers: h × 11025 / 128.
inline std::string readoutOfBin(int h) {
  const long long num = 11025LL * h;
  long long q = num / 128;
  const long long r = num % 128;
  if (r > 64 || (r == 64 && q % 2 != 0)) ++q;
  return std::to_string(q);
}

// Thrown by the view or the handler when the input asks for it.
struct InjectedFault {};

// What the view was handed and what the handler was told, in arrival order.
struct Recorder : SpectrumReceiver {
  struct Event {
    TALSpectrum* sender;
    std::int32_t channel;
    double frequency, maxFrequency, lastInHandler;
  };
  void streamStart(const StreamFormat& f) override { starts.push_back(f); }
  void streamData(std::span<const double> v) override {
    spectra.emplace_back(v.begin(), v.end());
    order += 'S';
    if (viewThrowsAt-- == 0) throw InjectedFault{};
  }
  void streamEnd() override { ++ends; }
  std::vector<StreamFormat> starts;
  std::vector<std::vector<double>> spectra;
  std::vector<Event> events;
  std::string order;  // 'S' per spectrum, 'E' per event
  int ends = 0;
  // Frames of the current block still to go before the view or the handler
  // throws; negative for never.
  int viewThrowsAt = -1, handlerThrowsAt = -1;
};

// The analyser's input as a stream of operations.
class Driver {
 public:
  Driver(std::span<const std::uint8_t> input, TALSpectrum& analyser) : in_(input), analyser_(analyser) {
    analyser_.setOutput(&rec_);
    analyser_.OnFrequencyResult = [this](TALSpectrum* sender, std::int32_t channel, double f, double maxF) {
      rec_.events.push_back({sender, channel, f, maxF, analyser_.lastFrequency()});
      rec_.order += 'E';
      if (rec_.handlerThrowsAt-- == 0) throw InjectedFault{};
    };
  }

  std::string run() {
    // The console starts the stream before the first block; the input may
    // end it and start it again at any point.
    std::string fault = start();
    while (fault.empty() && !in_.empty() && fed_ < kMaxSamples) {
      const std::uint8_t op = in_.byte();
      switch (op % 8) {
        case 0:
          fault = end();
          break;
        case 1:
          fault = start();
          break;
        default:
          fault = block(op);
          break;
      }
    }
    if (fault.empty()) fault = end();
    return fault;
  }

 private:
  std::string start() {
    const std::size_t before = rec_.starts.size();
    analyser_.streamStart(StreamFormat{});
    analysing_ = true;
    frame_.clear();
    if (rec_.starts.size() != before + 1) return "stream start not passed on to the view";
    const StreamFormat& f = rec_.starts.back();
    if (f.sampleRate != 22050 || f.channels != 1 || !f.spectrum) return "view told a wrong format at stream start";
    if (analyser_.lastFrequency() != 0.0) return "last frequency not 0 after stream start";
    return {};
  }

  std::string end() {
    const int before = rec_.ends;
    analyser_.streamEnd();
    analysing_ = false;
    frame_.clear();
    if (rec_.ends != before + 1) return "end of stream not passed on to the view";
    return {};
  }

  // Length of the next block: the console's 1024, a short one, any up to
  // 2048, or whole frames.
  std::size_t blockLength() {
    const std::uint8_t s = in_.byte();
    switch (s >> 6) {
      case 0:
        return 1024;
      case 1:
        return s & 0x3F;
      case 2:
        return static_cast<std::size_t>((s & 0x3F) << 8 | in_.byte()) % 2049;
      default:
        return static_cast<std::size_t>(kFrame) * (s & 0x07);
    }
  }

  std::vector<std::int16_t> samples(int kind, std::size_t length) {
    std::vector<std::int16_t> x(length);
    if (kind <= 4) {
      // Raw samples; a payload shorter than the block repeats.
      const std::span<const std::uint8_t> p = in_.take(2 * length);
      for (std::size_t i = 0; i < length && !p.empty(); ++i) {
        const unsigned lo = p[(2 * i) % p.size()], hi = p[(2 * i + 1) % p.size()];
        x[i] = static_cast<std::int16_t>(lo | hi << 8);
      }
    } else if (kind == 5) {
      std::fill(x.begin(), x.end(), static_cast<std::int16_t>(in_.word()));
    } else if (kind == 6) {
      // A pattern repeating along the stream: few bins, often of equal size.
      std::vector<std::int16_t> pattern(1 + in_.byte() % 64);
      for (auto& v : pattern) v = static_cast<std::int16_t>(in_.word());
      for (std::size_t i = 0; i < length; ++i) x[i] = pattern[(position_ + i) % pattern.size()];
    } else {
      // Two sines at exact bins (0 to 128), amplitudes up to 16383 each.
      double k[2], a[2], phi[2];
      for (int s = 0; s < 2; ++s) {
        k[s] = in_.byte() % 129;
        a[s] = in_.word() % 16384;
        phi[s] = 2.0 * std::numbers::pi * in_.byte() / 256.0;
      }
      for (std::size_t i = 0; i < length; ++i) {
        const double n = static_cast<double>((position_ + i) % kFrame);
        double v = 0.0;
        for (int s = 0; s < 2; ++s) v += a[s] * std::sin(2.0 * std::numbers::pi * k[s] * n / kFrame + phi[s]);
        x[i] = static_cast<std::int16_t>(std::lround(v));
      }
    }
    return x;
  }

  // Op bits 0-2: where the samples come from (2 to 7); bit 7 set: the
  // view (bit 6 clear) or the handler (bit 6 set) throws at frame bits 3-5
  // of this block, which must end the block there.
  std::string block(std::uint8_t op) {
    std::size_t length = std::min(blockLength(), kMaxSamples - fed_);
    const std::vector<std::int16_t> x = samples(op % 8, length);
    position_ += length;
    fed_ += length;
    const int throwAt = op & 0x80 ? (op >> 3) & 7 : -1;
    const bool viewThrows = !(op & 0x40);
    rec_.viewThrowsAt = viewThrows ? throwAt : -1;
    rec_.handlerThrowsAt = viewThrows ? -1 : throwAt;
    const double lastBefore = analyser_.lastFrequency();
    rec_.order.clear();
    rec_.spectra.clear();
    rec_.events.clear();
    bool thrown = false;
    try {
      analyser_.streamData(x);
    } catch (const InjectedFault&) {
      thrown = true;  // the capture discards it and goes on with the next block
    }

    // 1. The model: a stream that is not analysed is ignored; otherwise the
    //    samples fill the waiting frame, and each full frame is one result.
    //    A fault ends the block: the rest of its samples are not analysed.
    std::vector<std::vector<std::int16_t>> frames;
    bool faultRaised = false;
    if (analysing_) {
      for (std::int16_t v : x) {
        frame_.push_back(v);
        if (frame_.size() < kFrame) continue;
        frames.push_back(frame_);
        frame_.clear();
        if (static_cast<int>(frames.size()) == throwAt + 1) {
          faultRaised = true;
          break;
        }
      }
    }
    if (thrown != faultRaised)
      return thrown ? "a fault escaped where none was raised" : "a raised fault did not end the block";
    // 2. One spectrum then one event per frame, nothing else; a view that
    //    throws leaves its frame without an event.
    const bool lastWithoutEvent = faultRaised && viewThrows;
    std::string order;
    for (std::size_t i = 0; i < frames.size(); ++i) order += "SE";
    if (lastWithoutEvent) order.pop_back();
    if (rec_.order != order)
      return "block of " + std::to_string(length) + " samples: expected " + order + ", got " + rec_.order;
    // 3. Each frame on its own.
    for (std::size_t i = 0; i < frames.size(); ++i) {
      const Recorder::Event* e = i < rec_.events.size() ? &rec_.events[i] : nullptr;
      const std::string fault = checkFrame(frames[i], rec_.spectra[i], e);
      if (!fault.empty()) return "frame " + std::to_string(frameCount_) + ": " + fault;
      ++frameCount_;
    }
    const double lastExpected = rec_.events.empty() ? lastBefore : rec_.events.back().frequency;
    if (analyser_.lastFrequency() != lastExpected) return "last frequency is not the newest result";
    return {};
  }

  std::string checkFrame(const std::vector<std::int16_t>& frame, const std::vector<double>& m,
                         const Recorder::Event* e) {
    // 1. Shape and bin 0.
    if (m.size() != static_cast<std::size_t>(kBins)) return "spectrum of " + std::to_string(m.size()) + " values";
    if (m[0] != 0.0) return "bin 0 not cleared";
    // 2. Magnitudes equal the direct sum within floating-point accuracy.
    double energy = 0.0;
    for (std::int16_t v : frame) energy += static_cast<double>(v) * v;
    const double norm = std::sqrt(energy);
    // Streams often repeat a frame (silence, a steady pattern): its sum is kept.
    if (frame != refFrame_) {
      refFrame_ = frame;
      ref_ = directMagnitudes(frame);
    }
    const std::array<double, kBins>& ref = ref_;
    SpectrumCheckStats& stats = spectrumCheckStats();
    for (int k = 1; k < kBins; ++k) {
      if (!std::isfinite(m[k]) || m[k] < 0.0) return "bin " + std::to_string(k) + " not a magnitude";
      const double err = std::abs(m[k] - ref[k]);
      if (norm > 0.0) stats.worstError = std::max(stats.worstError, err / (kEpsilon * norm));
      if (err > kToleranceFactor * kEpsilon * norm)
        return "bin " + std::to_string(k) + ": " + std::to_string(m[k]) + " against direct sum " +
               std::to_string(ref[k]);
    }
    // 3. A constant frame (silence or an offset alone) has nothing above bin 0.
    if (std::all_of(frame.begin(), frame.end(), [&](std::int16_t v) { return v == frame[0]; }) &&
        std::any_of(m.begin(), m.end(), [](double v) { return v != 0.0; }))
      return "constant frame of " + std::to_string(frame[0]) + " gives a non-zero spectrum";
    // 4. Peak: the lowest bin of the strictly greatest magnitude, 0 if all are 0.
    int h = 0;
    for (int k = 1; k < kBins; ++k)
      if (m[k] > m[h]) h = k;
    // A frame whose view threw has no event.
    if (!e) return {};
    if (e->frequency != h * kBinWidth)
      return "frequency " + std::to_string(e->frequency) + ", peak is bin " + std::to_string(h);
    // 5. The other arguments and the readout text.
    if (e->sender != &analyser_ || e->channel != 0 || e->maxFrequency != 11025.0)
      return "wrong sender, channel or maximum frequency";
    if (e->lastInHandler != e->frequency) return "last frequency not yet the event's in the handler";
    if (frequencyText(e->frequency).toStdString() != readoutOfBin(h))
      return "readout " + frequencyText(e->frequency).toStdString() + " for bin " + std::to_string(h);
    ++spectrumCheckStats().frames;
    return {};
  }

  ByteReader in_;
  TALSpectrum& analyser_;
  Recorder rec_;
  bool analysing_ = false;
  std::vector<std::int16_t> frame_;  // samples of the frame not yet complete
  std::size_t position_ = 0;         // samples since the first block
  std::size_t fed_ = 0;
  long long frameCount_ = 0;
  std::vector<std::int16_t> refFrame_;  // the frame whose direct sum is ref_
  std::array<double, kBins> ref_{};
};

}  // namespace spectrum_detail

// "" when the analyser behaved on this input, else the first fault found.
inline std::string checkSpectrum(std::span<const std::uint8_t> input, const AnalyserFactory& make = {}) {
  std::unique_ptr<TALSpectrum> analyser = make ? make() : std::make_unique<TALSpectrum>();
  return spectrum_detail::Driver(input, *analyser).run();
}

}  // namespace zant::fuzz
