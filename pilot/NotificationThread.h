#pragma once
// NotificationThread: hands the output's done notices to a thread of its
// own. The sound layer's done callback runs with the sound lock held, so it
// only posts the notice here; the handler (releasing the block) runs on
// this thread. Started at each connection open, stopped at close.
#include "audio/BlockRing.h"
#include "threads/Semaphore.h"
#include "threads/ThreadPriority.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace zant::pilot {

class NotificationThread {
 public:
  static constexpr std::ptrdiff_t kMaxSignals = 2000;
  using Handler = std::function<void(std::uint64_t tag)>;

  explicit NotificationThread(Handler handler) : handler_(std::move(handler)) {}
  ~NotificationThread() { stop(); }
  NotificationThread(const NotificationThread&) = delete;
  NotificationThread& operator=(const NotificationThread&) = delete;

  // Starts the thread, at the highest priority granted, and accepts notices.
  void start();
  // Any thread, any time: queues one notice while accepting (dropped else,
  // or when the queue is full).
  void post(std::uint64_t tag);
  // Drops the waiting notices and accepts no more.
  void discard();
  // Ends the thread and waits for it (discarding what still waits).
  void stop();

  threads::ThreadPriority priority() const { return priority_.load(std::memory_order_acquire); }

 private:
  void run();

  Handler handler_;
  std::mutex mutex_;
  bool accepting_ = false;  // under mutex_
  bool stopping_ = false;   // under mutex_
  // Written by post (sound thread, or the closing thread inside a reset),
  // read by this thread; one element: the tag of a block handed back. It
  // holds kMaxSignals - 1, so the count of signals never passes kMaxSignals:
  // one is kept free for the stop signal.
  sound::BlockRing<std::uint64_t> queue_{std::size_t(kMaxSignals - 1)};
  threads::Semaphore signals_;
  std::thread thread_;  // started and joined by the owner's thread
  std::atomic<threads::ThreadPriority> priority_{threads::ThreadPriority::Normal};
};

}  // namespace zant::pilot
