#pragma once
// TSLScope: a small chart view of the latest block (waveform) or the latest
// magnitude spectrum, refreshed by a 100 ms timer.
#include "audio/StreamReceiver.h"

#include <QWidget>

namespace zant {

class TSLScope : public QWidget, public SampleReceiver, public SpectrumReceiver {
  Q_OBJECT
 public:
  enum Kind { Waveform, Spectrum };
  explicit TSLScope(Kind kind, QWidget* parent = nullptr);

  // Stream calls of channel 0 (one override serves both receivers where the
  // signatures agree). Data calls arrive on the capture thread.
  void streamStart(const StreamFormat& format) override;
  void streamData(std::span<const std::int16_t> samples) override;
  void streamData(std::span<const double> magnitudes) override;
  void streamEnd() override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  Kind kind_;
};

}  // namespace zant
