#pragma once
// CaptureRecorder: the capture written to a file, as one more consumer of
// the capture stream. The capture thread only copies each block into a
// lock-free queue (a full queue drops the block and counts it, the file
// gets silence in its place so that every later position stays right);
// the writer thread writes the file. Recordings are started and stopped on
// the user-interface thread while the capture runs, each into a file made
// beforehand; one recording runs at a time.
#include "audio/SpscRing.h"
#include "audio/StreamReceiver.h"
#include "audiofile/SoundFileWriter.h"
#include "threads/Semaphore.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zant {

class CaptureRecorder : public SampleReceiver {
 public:
  static constexpr std::size_t kQueuedBlocks = 128;  // about 6 s of sound
  // The writer is woken for every fourth block (about 0.19 s of sound):
  // its wake-ups, not its writes, are most of what it costs.
  static constexpr unsigned kBlocksPerWake = 4;
  // A WAV file's header is brought up to date after this much sound
  // (half a second): a killed console leaves at most that much unannounced.
  static constexpr std::int64_t kHeaderEverySamples = kSampleRate / 2;

  // A recording that ended because its file could not be written: its
  // number, its file and why, once, on the writer thread.
  using Failure = std::function<void(std::uint64_t recording, const std::string& path, const std::string& why)>;

  // The queue and the writer thread are made here, before any stream.
  explicit CaptureRecorder(Failure failure);
  ~CaptureRecorder() override;

  // User-interface thread. Records into the file from the next block the
  // capture hands on; returns the recording's number. Only while none runs.
  std::uint64_t start(std::unique_ptr<SoundFileWriter> file);
  // User-interface thread. Ends the running recording: the writer writes
  // what was queued and finishes the file on its own time.
  void stop();
  // The running recording's number, 0 when none runs.
  std::uint64_t running() const { return armed_.load(std::memory_order_relaxed); }
  // User-interface thread: where the stream's moment `streamSeconds` (the
  // recogniser's time) is in the running recording, seconds from the file's
  // start; nothing when no recording runs or the moment is before it.
  std::optional<double> position(double streamSeconds) const;
  // User-interface thread: the sound handed to the running recording so
  // far, in seconds (what the file holds once the writer has caught up).
  double recordedSeconds() const;
  // Blocks lost to a full queue since the recorder was made.
  std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }
  // The writer thread has written everything queued and finished every
  // stopped recording's file (for tests and measurements).
  void waitIdle();

  void streamStart(const StreamFormat& format) override;
  void streamData(std::span<const std::int16_t> values) override;
  void streamEnd() override;

 private:
  struct Item {
    std::uint64_t recording = 0;
    std::int64_t first = 0;  // the stream's sample at which the recording began
    std::int64_t at = 0;     // the stream's sample of samples[0]
    std::uint16_t count = 0;
    std::array<std::int16_t, kCaptureBlockSamples> samples{};
  };
  struct Open {
    std::uint64_t recording = 0;
    std::unique_ptr<SoundFileWriter> file;
    std::int64_t next = -1;  // the stream's sample the file wants next; -1 before the first
    std::int64_t sinceHeader = 0;
  };
  void push(std::span<const std::int16_t> values);
  void run();
  void takeCommands();
  Open* find(std::uint64_t recording);
  void write(const Item& item);
  void finish(Open& open);
  void fail(Open& open);

  Failure failure_;
  // Capture thread writes, writer thread reads; one element: one block
  // of a recording (at most kCaptureBlockSamples samples).
  sound::SpscRing<Item> queue_;
  threads::Semaphore wake_;
  // User-interface thread writes, capture thread reads: the recording the
  // blocks go to, 0 for none.
  std::atomic<std::uint64_t> armed_{0};
  std::uint64_t lastNumber_ = 0;  // user-interface thread only
  // Capture thread writes, user-interface thread reads: the recording the
  // capture has begun feeding, the stream's sample it began at, and the
  // samples handed to it since.
  std::atomic<std::uint64_t> begun_{0};
  std::atomic<std::int64_t> begunAt_{0};
  std::atomic<std::int64_t> handed_{0};
  // Capture thread only (set by streamStart before the capture runs).
  bool accepting_ = false;
  std::int64_t streamSample_ = 0;
  std::uint64_t feeding_ = 0;
  std::int64_t feedingFirst_ = 0;
  unsigned sinceWake_ = 0;
  std::atomic<std::uint64_t> dropped_{0};

  // Guards commands_ and the wait counts: the user-interface thread hands
  // files to open and recordings to close, the writer takes them.
  std::mutex controlLock_;
  struct Command {
    std::uint64_t recording = 0;
    std::unique_ptr<SoundFileWriter> file;  // null: close the recording
  };
  std::deque<Command> commands_;
  std::uint64_t waitsAsked_ = 0, waitsDone_ = 0;
  std::condition_variable caughtUp_;
  // Writer thread only.
  std::vector<Open> files_;
  std::vector<std::uint64_t> closing_;
  std::atomic<bool> ending_{false};
  std::thread thread_;
};

}  // namespace zant
