/*
 * Copies each mono block into channel 0 of an interleaved buffer and passes it on within the same
 * call; a channel count below 1 is treated as 1.
 */
#include "pilot/ALChannelMerger.h"

#include "pilot/PilotFormat.h"

#include <algorithm>

namespace zant {

void TALChannelMerger::streamStart(const StreamFormat& format) {
  const int channels = std::max(1, Channels);
  out_.assign(pilot::kBlockSamples * std::size_t(channels), 0);
  if (output_) output_->streamStart(StreamFormat{format.sampleRate, channels, 16, false});
}

void TALChannelMerger::streamData(std::span<const std::int16_t> block) {
  const std::size_t channels = std::size_t(std::max(1, Channels));
  const std::size_t frames = block.size();
  if (out_.size() < frames * channels) out_.resize(frames * channels);  // only for an oversized block
  // With 2 channels, input 5, 6 becomes 5, 0, 6, 0; one channel needs no clearing because the loop
  // overwrites every sample.
  if (channels > 1) std::fill(out_.begin(), out_.begin() + std::ptrdiff_t(frames * channels), std::int16_t(0));
  for (std::size_t i = 0; i < frames; ++i) out_[i * channels] = block[i];
  if (output_) output_->streamData(std::span<const std::int16_t>(out_.data(), frames * channels));
}

void TALChannelMerger::streamEnd() {
  if (output_) output_->streamEnd();
}

}  // namespace zant
