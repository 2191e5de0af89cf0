#pragma once
// MillisecondTimer: the process-wide tick source, a thread that ticks every
// registered block clock about every 1 ms. The thread is created with the
// first clock and ended with the last.
#include "audio/ThreadPriority.h"
#include "pilot/TickSource.h"

#include <atomic>
#include <thread>

namespace zant::pilot {

using audio::ThreadPriority;
using audio::raiseCurrentThreadPriority;
using audio::priorityName;

class MillisecondTimer : public TickSource {
 public:
  static MillisecondTimer& instance();
  ~MillisecondTimer() override;

  bool running() const { return running_.load(std::memory_order_acquire); }
  // Priority the timer thread got last time it started.
  ThreadPriority priority() const { return priority_.load(std::memory_order_acquire); }

 private:
  MillisecondTimer() = default;
  void firstAdded() override;
  void lastRemoved() override;
  void run(std::stop_token stop);

  std::jthread thread_;  // started and joined under the source's life lock
  std::atomic<bool> running_{false};
  std::atomic<ThreadPriority> priority_{ThreadPriority::Normal};
};

}  // namespace zant::pilot
