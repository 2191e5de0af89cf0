#pragma once
// LiveRecogniser: the recogniser as one more consumer of the capture
// stream. The capture thread only copies each block into a lock-free queue
// and wakes the recogniser's own thread, which does the work and hands each
// record to the sink (on that thread).
#include "audio/SpscRing.h"
#include "audio/StreamReceiver.h"
#include "decode/Recogniser.h"
#include "threads/Semaphore.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace zant {

class LiveRecogniser : public SampleReceiver {
 public:
  static constexpr std::size_t kQueuedBlocks = 64;  // about 3 s of sound

  // The transform plan and the queue are made here, before any stream.
  explicit LiveRecogniser(decode::Recogniser::Sink sink);
  ~LiveRecogniser() override;

  void streamStart(const StreamFormat& format) override;
  void streamData(std::span<const std::int16_t> values) override;
  void streamEnd() override;

  // Blocks the recogniser's thread could not keep up with (dropped).
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Item {
    enum Kind : std::uint8_t { Start, Data, End } kind = Data;
    std::uint16_t count = 0;
    std::int16_t processor = -1;  // where the capture thread ran when it posted this
    std::array<std::int16_t, kCaptureBlockSamples> samples{};
  };
  void run();
  void post(Item& item);

  decode::Recogniser recogniser_;
  // Capture thread writes, recogniser thread reads; one element: one block
  // (or a stream start or end).
  sound::SpscRing<Item> queue_;
  threads::Semaphore items_;
  std::atomic<bool> ending_{false};
  int processor_ = -1;  // recogniser thread only: the processor it is kept on
  std::atomic<std::uint64_t> dropped_{0};
  bool accepting_ = false;  // capture thread only: the stream is 22050 Hz mono 16-bit
  std::thread thread_;
};

}  // namespace zant
