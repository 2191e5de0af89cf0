#pragma once
// LiveRecogniser: the recogniser as one more consumer of the capture
// stream. The capture thread only copies each block into a lock-free queue
// and wakes the recogniser's own thread, which does the work and hands each
// record to the sink (on that thread), with the time of day of its first
// sample where the capture gave its blocks' times.
#include "audio/SpscRing.h"
#include "audio/StreamReceiver.h"
#include "decode/Recogniser.h"
#include "threads/Semaphore.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

namespace zant {

class LiveRecogniser : public SampleReceiver {
 public:
  static constexpr std::size_t kQueuedBlocks = 64;  // about 3 s of sound

  // The transform plan and the queue are made here, before any stream.
  explicit LiveRecogniser(decode::Recogniser::Sink sink);
  ~LiveRecogniser() override;

  void streamStart(const StreamFormat& format) override;
  void streamData(std::span<const std::int16_t> values) override;
  void streamTime(std::int64_t wallMicros) override;
  void streamEnd() override;

  // Blocks the recogniser's thread could not keep up with (dropped).
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  struct Item {
    enum Kind : std::uint8_t { Start, Data, End } kind = Data;
    std::uint16_t count = 0;
    std::int16_t processor = -1;  // where the capture thread ran when it posted this
    std::int64_t wallMicros = 0;  // the first sample's wall-clock instant; 0: not known
    std::array<std::int16_t, kCaptureBlockSamples> samples{};
  };
  // Where a block fed to the recogniser begins: its first sample's index in
  // the recogniser's input and the wall-clock instant it was taken.
  struct Anchor {
    std::int64_t sample = 0;
    std::int64_t wallMicros = 0;
  };
  // Anchors kept: the blocks of the last three minutes. A record whose start
  // is older (a long pilot tone) is timed from the oldest one.
  static constexpr std::size_t kAnchors = 4096;

  void run();
  void post(Item& item);
  void feed(const Item& item);
  void deliver(decode::Record record);

  decode::Recogniser::Sink sink_;
  decode::Recogniser recogniser_;
  // Recogniser thread only: the anchors (a ring, oldest at anchorHead_ once
  // full) and the samples fed since the stream's start.
  std::vector<Anchor> anchors_;
  std::size_t anchorHead_ = 0, anchorCount_ = 0;
  std::int64_t fed_ = 0;
  // Capture thread only: the time of the block handed on next.
  std::int64_t nextWallMicros_ = 0;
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
