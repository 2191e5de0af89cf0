#pragma once
// TALAudioIn: records the input chosen for the run (else the server's
// default), 22050 Hz mono 16-bit, from start-up
// to shut-down and hands every block of 1024 samples (about 46.4 ms), whole
// and in arrival order, to its consumers on its own capture thread, each
// with the wall-clock instant its first sample was taken.
#include "audio/InputConnection.h"
#include "audio/StreamReceiver.h"
#include "monitor/SampleClock.h"
#include "threads/Semaphore.h"
#include "threads/ThreadPriority.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zant {

struct AudioInSettings {
  bool Enabled = true;
  std::string DeviceName = "Default";  // "default" in any case: the system's default input
  int Channels = 1;
  int SampleRate = kSampleRate;
  int BitsPerSample = 16;
  int BufferSize = kCaptureBlockSamples;  // samples per block
};

// One recorded block: its samples and the format they were recorded in.
struct CaptureBlock {
  std::vector<std::int16_t> samples;
  StreamFormat format;
};

// Times of one hand-off on the capture thread, for measurements.
struct HandOffTiming {
  std::chrono::steady_clock::time_point returned;  // the device handed the block back
  std::chrono::steady_clock::time_point consumersIn, consumersOut;
  std::chrono::steady_clock::time_point requeued;  // a fresh block is at the device
};

class TALAudioIn {
 public:
  static constexpr int kQueuedBlocks = 40;  // about 1.86 s of sound at the device

  explicit TALAudioIn(AudioInSettings settings = {});
  ~TALAudioIn();
  TALAudioIn(const TALAudioIn&) = delete;
  TALAudioIn& operator=(const TALAudioIn&) = delete;

  const AudioInSettings& settings() const { return settings_; }
  // Called on the capture thread after every hand-off; set before Start.
  void setHandOffProbe(std::function<void(const HandOffTiming&)> probe) { probe_ = std::move(probe); }
  // Called on the capture thread when the named input went away (present
  // false: no block reaches a consumer until it is back) and when it came
  // back (true); `line` says so in a sentence. It must only post. Set
  // before Start.
  using InputNotice = std::function<void(bool present, const std::string& line)>;
  void setInputNotice(InputNotice notice) { inputNotice_ = std::move(notice); }
  // Whether the named input is away now (the capture waits for it).
  bool inputAway() const { return inputAway_.load(std::memory_order_acquire); }
  // Connected once, before Start; consumers are called in the order added.
  void addOutput(SampleReceiver* consumer) { consumers_.push_back(consumer); }

  // Stream start to the consumers, open, start, 40 blocks queued. Throws
  // DeviceError ("Can't open audio device.", "Can't start audio device.").
  void Start();
  // Clears running, resets (handed-back blocks reach no consumer), releases
  // every block, closes, ends the stream. Throws DeviceError ("Can't restart
  // audio device.") when the reset fails.
  void Stop();

  bool running() const;
  // Blocks handed to the consumers since creation.
  std::uint64_t blocksHandedOn() const { return handedOn_.load(std::memory_order_acquire); }
  // What the capture thread got when it asked for the highest priority.
  threads::ThreadPriority capturePriority() const { return priority_.load(std::memory_order_acquire); }

 private:
  // ServerBack: the server answers again; InputGone: the named input went
  // away; InputAdded: an input appeared on the server.
  enum class NoticeKind { End, Data, ServerBack, InputGone, InputAdded };
  struct Notice {
    NoticeKind kind = NoticeKind::End;  // Data: a block came back from the device
    std::uint64_t tag = 0;
    std::chrono::steady_clock::time_point at;
    std::uint64_t lostBefore = 0;  // samples the stream had lost by then
  };

  StreamFormat format() const;
  const char* deviceName() const;
  void addPoolBlock();
  void onBlockReturned(std::uint64_t tag, bool filled);
  void captureLoop();
  void handleReturnedBlock(const Notice& notice);
  void post(const Notice& notice);
  void reopenAfterServerLoss();
  [[nodiscard]] int reopen();
  void inputGone();
  void inputAdded();
  void announceInput(bool back, const std::string& input);
  void queueBlock();
  void handOn(const CaptureBlock& block, std::int64_t wallMicros);
  void releaseAllBlocks();

  const AudioInSettings settings_;
  std::vector<SampleReceiver*> consumers_;
  std::function<void(const HandOffTiming&)> probe_;
  sound::InputConnection device_;

  // Guards running_, pool_, freeBlocks_, atDevice_, sampleClock_ and
  // lostCounted_; held while a block is
  // handed to the consumers, so Stop waits for a hand-off in progress. Taken
  // before the sound layer's lock (open, close, reset), never inside it. A
  // plain mutex: no path takes it twice, as consumers and the probe never
  // call back into the capture.
  mutable std::mutex captureLock_;
  bool running_ = false;
  // Block memory, made at the first Start and kept until destruction, so a
  // pointer the device still holds never dangles.
  std::vector<std::unique_ptr<CaptureBlock>> pool_;
  std::vector<std::uint64_t> freeBlocks_;  // indexes into pool_
  std::vector<std::uint64_t> atDevice_;    // the block list: queued and not handed back
  // Counts Starts; a block's tag at the device is (run << 32) | index, so a
  // late notice of an earlier run is never taken for a block of this one.
  std::uint64_t run_ = 0;
  // When each handed-on block's first sample was taken; restarted with
  // every stream (a Start, a reopening).
  SampleClock sampleClock_{kSampleRate};
  std::uint64_t lostCounted_ = 0;  // of the stream's lost samples, those the clock has skipped

  // Written by the device callback (sound thread) and the destructor, read
  // by the capture thread. One element: one notice, counted by noticeCount_.
  // At most kQueuedBlocks block notices and a few others wait at once.
  std::mutex noticeLock_;
  std::deque<Notice> notices_;
  threads::Semaphore noticeCount_;

  int reconnectListener_ = 0;
  int deviceListener_ = 0;
  InputNotice inputNotice_;
  // Set and cleared by the capture thread, read by any.
  std::atomic<bool> inputAway_{false};
  std::atomic<bool> ending_{false};
  std::atomic<bool> stopRequested_{false};  // set by Stop before it takes the capture lock
  std::atomic<std::uint64_t> handedOn_{0};
  std::atomic<threads::ThreadPriority> priority_{threads::ThreadPriority::Normal};
  std::thread captureThread_;
};

}  // namespace zant
