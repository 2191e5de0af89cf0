#pragma once
// MillisecondTimer: the process-wide tick source, a thread that ticks every
// registered block clock about every 1 ms. The thread is created with the
// first clock and ended with the last.
#include "pilot/TickSource.h"
#include "threads/ThreadPriority.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zant::pilot {

class MillisecondTimer : public TickSource {
 public:
  static MillisecondTimer& instance();
  ~MillisecondTimer() override;

  bool running() const { return running_.load(std::memory_order_acquire); }
  // Priority the timer thread got last time it started.
  threads::ThreadPriority priority() const { return priority_.load(std::memory_order_acquire); }
  // While running, the timer thread keeps to the processor on which its
  // first clock was added; each producer it signals keeps to it as well.
  int processor() const override { return processor_.load(std::memory_order_acquire); }

 private:
  MillisecondTimer() = default;
  void firstAdded() override;
  void lastRemoved() override;
  void beforeAdd() override;
  void afterAdd() override;
  void run(std::stop_token stop);
  void catchUp();

  // Guards next_ and recompute_; taken before the tick lock.
  std::mutex timeLock_;
  std::condition_variable_any wake_;
  std::chrono::steady_clock::time_point next_;  // the next 1 ms deadline
  bool recompute_ = false;                      // a clock arrived: sleep again from scratch

  std::jthread thread_;  // started and joined under the source's life lock
  std::atomic<bool> running_{false};
  std::atomic<threads::ThreadPriority> priority_{threads::ThreadPriority::Normal};
  std::atomic<int> processor_{-1};
};

}  // namespace zant::pilot
