#include "pilot/ExtensibleFormat.h"

namespace zant::pilot {

ExtensibleFormat ExtensibleFormat::pcm(const StreamFormat& format) {
  ExtensibleFormat f;
  f.channels = std::uint16_t(format.channels);
  f.samplesPerSec = std::uint32_t(format.sampleRate);
  f.bitsPerSample = std::uint16_t(format.bitsPerSample);
  f.validBitsPerSample = f.bitsPerSample;
  // Bits rounded up to whole bytes, times the channels; the byte rate follows.
  f.blockAlign = std::uint16_t((f.bitsPerSample + 7) / 8 * f.channels);
  f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
  return f;
}

StreamFormat ExtensibleFormat::streamFormat() const {
  return StreamFormat{int(samplesPerSec), int(channels), int(bitsPerSample), false};
}

}  // namespace zant::pilot
