#pragma once
// The three calls a stream component passes downstream: stream start with the
// format, one call per data buffer, end of stream. A sender catches and
// discards whatever a receiver throws during a data call.
#include "plan/Blocks.h"

#include <cstdint>
#include <span>

namespace zant {

struct StreamFormat {
  int sampleRate = kSampleRate;
  int channels = 1;
  int bitsPerSample = 16;
  bool spectrum = false;  // the values are a magnitude spectrum, not samples
};

template <typename T>
class StreamReceiver {
 public:
  virtual ~StreamReceiver() = default;
  virtual void streamStart(const StreamFormat& format) = 0;
  // One buffer; the receiver copies what it keeps before returning.
  virtual void streamData(std::span<const T> values) = 0;
  // Before a data call, from a sender that knows it: the wall-clock instant
  // of the buffer's first value, in microseconds since 1970 UTC.
  virtual void streamTime(std::int64_t wallMicros) { (void)wallMicros; }
  virtual void streamEnd() = 0;
};

using SampleReceiver = StreamReceiver<std::int16_t>;  // 16-bit mono samples
using SpectrumReceiver = StreamReceiver<double>;      // 128 magnitudes per call

}  // namespace zant
