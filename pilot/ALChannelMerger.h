#pragma once
// TALChannelMerger: merges its inputs into one interleaved block. The pilot
// chain uses one mono input and one output channel, so its output block
// holds the input's samples unchanged. It has no thread of its own: blocks
// pass through on the caller's (producer) thread.
#include "audio/StreamReceiver.h"

#include <cstdint>
#include <vector>

namespace zant {

class TALChannelMerger : public SampleReceiver {
 public:
  void setOutput(SampleReceiver* out) { output_ = out; }
  // Output channels; set before the stream starts.
  int Channels = 1;

  // The output format: Channels channels, 16 bits, the input's rate.
  void streamStart(const StreamFormat& format) override;
  // Input 0's samples go to channel 0 of a new output block of the same length.
  void streamData(std::span<const std::int16_t> block) override;
  // The only input has ended, so the output ends.
  void streamEnd() override;

 private:
  SampleReceiver* output_ = nullptr;
  // Written and read by the thread that delivers the stream (the producer);
  // sized at stream start, so a block needs no allocation.
  std::vector<std::int16_t> out_;
};

}  // namespace zant
