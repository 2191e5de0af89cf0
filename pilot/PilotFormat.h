#pragma once
// The fixed shape of the pilot stream: the console's sample rate, one
// channel, signed 16-bit samples, blocks of 1024 samples (2048 bytes,
// 46.4399 ms each).
#include "audio/StreamReceiver.h"

#include <cstddef>
#include <cstdint>

namespace zant::pilot {

constexpr int kChannels = 1;
constexpr int kBitsPerSample = 16;
constexpr std::size_t kBlockSamples = kPilotBlockSamples;
constexpr std::size_t kBlockBytes = kBlockSamples * sizeof(std::int16_t);

// Length of one block in whole milliseconds, as the output counts its
// prefill: floor(1024 * 1000 / 22050) = 46.
constexpr std::uint64_t wholeMs(std::size_t samples, int sampleRate) {
  return std::uint64_t(samples) * 1000u / std::uint64_t(sampleRate);
}

inline StreamFormat pilotFormat() { return StreamFormat{kSampleRate, kChannels, kBitsPerSample, false}; }

}  // namespace zant::pilot
