#pragma once
// InputConnection: one record stream from an input device. Empty
// blocks are queued with addBuffer and fill in the order added, paced by the
// sound card; each gets one notice, in queue order, when it is full or when
// reset hands it back unfilled.
#include "audio/SpscRing.h"
#include "audio/StreamReceiver.h"

#include <pulse/pulseaudio.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace zant::sound {

class InputConnection {
 public:
  // Runs on the sound thread (or inside reset, on the caller's thread) with
  // the sound layer's lock held: it must only record or queue the notice.
  using BlockReturned = std::function<void(std::uint64_t tag, bool filled)>;

  InputConnection(std::string name, BlockReturned returned);
  ~InputConnection();
  InputConnection(const InputConnection&) = delete;
  InputConnection& operator=(const InputConnection&) = delete;

  // Opens the input for 16-bit PCM (device: a source name, or null for the
  // one chosen for the run, PulseContext::chooseDevices, else the system's
  // default); recording waits for start(). Undoes its partial work on
  // failure. A stream on a named input never follows the server to another
  // one: when that input goes away the stream ends and `lost` is called.
  [[nodiscard]] int open(const StreamFormat& format, std::size_t blockSamples, const char* device = nullptr);
  // Called on the sound thread with the lock held when the named input of
  // an open stream went away while the server stayed (it must only post).
  // Set before open.
  void setDeviceLost(std::function<void()> lost) { deviceLost_ = std::move(lost); }
  // The input the open stream records, "" for the server's default.
  const std::string& device() const { return device_; }
  // Queues an empty block of blockSamples samples; the memory must stay
  // valid until the block comes back. Takes no lock, so handing a block back
  // never waits for the sound thread; one thread at a time may call it, and
  // not while open, reset or close runs.
  [[nodiscard]] int addBuffer(std::int16_t* samples, std::uint64_t tag);
  [[nodiscard]] int start();
  // Stops recording and hands every queued block back unfilled.
  [[nodiscard]] int reset();
  void close();
  bool isOpen() const;
  int lastError() const { return lastError_.load(std::memory_order_relaxed); }
  // Samples of this stream that found no queued block and were lost; with
  // the main-loop lock held (in the notice callback, for one).
  std::uint64_t lostSamples() const { return lost_; }

 private:
  struct Queued {
    std::int16_t* samples = nullptr;
    std::uint64_t tag = 0;
  };

  static void onStreamState(pa_stream* s, void* self);
  static void onRead(pa_stream* s, size_t bytes, void* self);
  static void onMoved(pa_stream* s, void* self);
  void deviceGone();
  void readAvailable();
  void take(const std::int16_t* data, std::size_t count);
  void dropStream();
  bool streamReady() const;

  // Set at construction, read only.
  std::string name_;
  BlockReturned returned_;
  std::function<void()> deviceLost_;
  // The named input of the open stream; set by open under the main-loop
  // lock, read by the sound thread and the opening thread.
  std::string device_;
  // Guarded by the main-loop lock: set by open and close (caller thread),
  // read by the sound thread's read callback.
  pa_sample_spec spec_{};
  pa_stream* stream_ = nullptr;
  std::size_t blockSamples_ = 0;
  // Samples already in the front block of queued_: written by the sound
  // thread as sound arrives, cleared by open, reset and close; always under
  // the main-loop lock.
  std::size_t filled_ = 0;
  // Counted by the sound thread as sound finds no queued block, cleared by
  // open; under the main-loop lock.
  std::uint64_t lost_ = 0;
  // Written by addBuffer (capture thread, no lock), read by the sound thread
  // and by reset/close (both under the main-loop lock). One element: an
  // empty block waiting for sound.
  SpscRing<Queued> queued_{256};
  // Set once open has a ready stream, cleared when the stream fails or is
  // dropped; lets addBuffer refuse without taking the lock.
  std::atomic<bool> ready_{false};
  std::atomic<int> lastError_{0};
};

}  // namespace zant::sound
