#pragma once
// Helpers of the spectrum analyser tests: a recording view, the console's tone
// formula and a direct long double DFT to compare the analyser against.
#include "monitor/ALSpectrum.h"
#include "monitor/FrequencyText.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace zant::test {

constexpr double kRate = 22050.0;
constexpr double kBinWidth = 86.1328125;  // 22050 / 256

inline std::string frequencyTextOf(double frequency) { return frequencyText(frequency).toStdString(); }

// Stands in for the spectrum view: keeps copies of everything it is handed.
class RecordingView : public SpectrumReceiver {
 public:
  void streamStart(const StreamFormat& format) override { starts.push_back(format); }
  void streamData(std::span<const double> values) override {
    spectra.emplace_back(values.begin(), values.end());
    if (log) log->push_back('S');
    if (onData) onData();
  }
  void streamEnd() override { ++ends; }

  std::vector<StreamFormat> starts;
  std::vector<std::vector<double>> spectra;
  int ends = 0;
  std::string* log = nullptr;    // 'S' per spectrum, shared with the handler
  std::function<void()> onData;  // runs after the copy, may throw
};

struct FrequencyResult {
  TALSpectrum* sender;
  std::int32_t channel;
  double frequency;
  double maxFrequency;
};

// An analyser wired to a recording view and a recording handler.
struct AnalyserRig {
  AnalyserRig() : AnalyserRig(analyserStorage) {}
  explicit AnalyserRig(TALSpectrum& a) : analyser(a) {
    view.log = &log;
    analyser.setOutput(&view);
    analyser.OnFrequencyResult = [this](TALSpectrum* sender, std::int32_t channel, double frequency,
                                        double maxFrequency) {
      results.push_back({sender, channel, frequency, maxFrequency});
      log.push_back('E');
      if (onResult) onResult();
    };
  }
  void start() { analyser.streamStart(StreamFormat{}); }
  void feed(const std::vector<std::int16_t>& samples) { analyser.streamData(samples); }

  TALSpectrum analyserStorage;
  TALSpectrum& analyser;
  RecordingView view;
  std::vector<FrequencyResult> results;
  std::string log;
  std::function<void()> onResult;  // runs after the result was recorded, may throw
};

// The console's tone: round(0.85 * 32767 * sin(2 pi f n / 22050)) for
// n = first .. first + count - 1.
inline std::vector<std::int16_t> tone(double frequency, int count, long first = 0) {
  std::vector<std::int16_t> samples(count);
  for (int i = 0; i < count; ++i) {
    const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(first + i) / kRate;
    samples[i] = static_cast<std::int16_t>(std::round(0.85 * 32767.0 * std::sin(phase)));
  }
  return samples;
}

// |X[k]| for k = 0..127 of one 256-sample frame by the defining sum, with
// m[0] cleared as the analyser does.
inline std::vector<double> referenceMagnitudes(std::span<const std::int16_t> frame) {
  constexpr int n = TALSpectrum::FrameLength;
  std::vector<double> m(TALSpectrum::BinCount, 0.0);
  for (int k = 1; k < TALSpectrum::BinCount; ++k) {
    long double re = 0.0L;
    long double im = 0.0L;
    for (int i = 0; i < n; ++i) {
      // Reduced to one turn first so the angle carries no large argument error.
      const long double angle = 2.0L * std::numbers::pi_v<long double> * ((k * i) % n) / n;
      re += frame[i] * std::cos(angle);
      im -= frame[i] * std::sin(angle);
    }
    m[k] = static_cast<double>(std::sqrt(re * re + im * im));
  }
  return m;
}

// Accuracy allowed for an FFT of 256 points: a small multiple of the double
// epsilon times log2(256) times the frame's energy norm.
inline double magnitudeTolerance(std::span<const std::int16_t> frame) {
  double energy = 0.0;
  for (std::int16_t v : frame) energy += static_cast<double>(v) * v;
  return 16.0 * 8.0 * 2.220446049250313e-16 * std::sqrt(energy);
}

}  // namespace zant::test
