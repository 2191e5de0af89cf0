#pragma once
// TALSpectrum: 256-point magnitude spectra of the captured input and the
// frequency of the strongest bin.
#include "audio/StreamReceiver.h"

#include <functional>

namespace zant {

class TALSpectrum : public SampleReceiver {
 public:
  using FrequencyEvent = std::function<void(TALSpectrum* sender, std::int32_t AChannel,
                                            double Frequency, double MaxFrequency)>;
  TALSpectrum();
  ~TALSpectrum() override;

  void setOutput(SpectrumReceiver* out) { output_ = out; }  // connected once, SLScope2
  FrequencyEvent OnFrequencyResult;

  void streamStart(const StreamFormat& format) override;
  void streamData(std::span<const std::int16_t> block) override;
  void streamEnd() override;

 private:
  SpectrumReceiver* output_ = nullptr;
};

}  // namespace zant
