#pragma once
// TALAudioOut: plays the pilot stream on an output connection of its own.
// A connection opens held; playback starts once more than PrefillInterval
// ms are queued (the 7th block of 46 ms) or at the end of the stream. Each
// block is released when the device hands it back.
//
// Threads: setEnabled, streamStart and streamEnd on the user-interface
// thread; streamData on the generator's producer thread; block releases on
// the connection's notification thread.
#include "audio/BlockRing.h"
#include "audio/OutputConnection.h"
#include "audio/SoundLog.h"
#include "audio/StreamReceiver.h"
#include "pilot/BlockPool.h"
#include "pilot/ExtensibleFormat.h"
#include "pilot/NotificationThread.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

namespace zant {

class TALAudioOut : public SampleReceiver {
 public:
  enum class State { NoConnection, Prefilling, Playing, Draining };
  // Blocks that can be out at the device at once, about 3 s; a block that
  // finds none free is dropped.
  static constexpr std::size_t kPoolBlocks = 64;

  TALAudioOut();
  ~TALAudioOut() override;
  TALAudioOut(const TALAudioOut&) = delete;
  TALAudioOut& operator=(const TALAudioOut&) = delete;

  bool Enabled() const { return enabled_.load(std::memory_order_acquire); }
  // On: with a stored format, closes any open connection (cutting what it
  // still plays) and opens a new one, held. Without one, opens nothing.
  // Off: later blocks are dropped; what is queued plays on.
  // Throws DeviceError when the device fails.
  void setEnabled(bool on);

  // Milliseconds queued before playback starts; set before use.
  unsigned PrefillInterval = 300;

  void streamStart(const StreamFormat& format) override;
  void streamData(std::span<const std::int16_t> block) override;
  void streamEnd() override;

  // For tests and diagnostics.
  State state() const;
  std::size_t outstandingBlocks() const;
  threads::ThreadPriority notificationPriority() const { return notifier_.priority(); }

 private:
  struct Written {
    std::uint64_t tag = 0;
    int block = -1;
  };

  void openConnection();
  void closeConnection();
  void queueBlock(std::span<const std::int16_t> samples);
  void blockDone(std::uint64_t tag);
  // Tells the sound log about the open connection (device mutex held).
  void logEvent(sound::SoundLog::Thread from, sound::SoundEventKind kind, bool withPosition);

  std::atomic<bool> enabled_{false};

  // Serialises the device steps: the producer's queueing with the switches,
  // the end of stream and shut-down. Guards the fields below it.
  mutable std::mutex deviceMutex_;
  std::optional<pilot::ExtensibleFormat> format_;
  bool started_ = false;
  bool paused_ = true;
  bool ended_ = false;  // end of stream reached the open connection
  std::uint64_t queuedMs_ = 0;
  std::uint64_t nextTag_ = 0;
  std::int64_t connections_ = 0;  // opened so far: the connection's number in the sound log

  // The connection lock: guards the open flag, the pool and the list.
  mutable std::mutex connectionMutex_;
  bool open_ = false;
  pilot::BlockPool pool_;
  // Written by the producer (queueing), read by the notification thread
  // (release) and the closing sequence; one element: a block at the device.
  sound::BlockRing<Written> written_;

  pilot::NotificationThread notifier_;
  sound::OutputConnection connection_;
};

}  // namespace zant
