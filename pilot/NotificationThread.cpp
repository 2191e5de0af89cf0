#include "pilot/NotificationThread.h"

#include "threads/ThreadName.h"

namespace zant::pilot {

void NotificationThread::start() {
  stop();
  {
    std::lock_guard lock(mutex_);
    queue_.clear();
    accepting_ = true;
    stopping_ = false;
  }
  thread_ = std::thread([this] { run(); });
}

// One signal per batch: only a notice that finds the queue empty wakes the
// thread, which then hands on every notice queued by the time it runs (the
// output hands back the blocks of one look at its clock in one go). The
// signal is given outside the lock, so the woken thread does not at once
// sleep again on it.
void NotificationThread::post(std::uint64_t tag) {
  {
    std::lock_guard lock(mutex_);
    if (!accepting_ || !queue_.push(tag) || queue_.size() > 1) return;
  }
  signals_.release();
}

void NotificationThread::discard() {
  std::lock_guard lock(mutex_);
  accepting_ = false;
  queue_.clear();
}

void NotificationThread::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    accepting_ = false;
    stopping_ = true;
    queue_.clear();
  }
  signals_.release();
  thread_.join();
  // Signals of discarded notices are still counted: take them back so the
  // next start begins at 0. Nothing posts while not accepting.
  while (signals_.try_acquire()) {
  }
}

void NotificationThread::run() {
  threads::nameCurrentThread("zant-notify");
  priority_.store(threads::raiseCurrentThreadPriority(), std::memory_order_release);
  for (;;) {
    signals_.acquire();
    for (;;) {
      std::uint64_t tag = 0;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (queue_.empty()) break;  // all handed on, or discarded
        tag = queue_.pop();
      }
      handler_(tag);
    }
  }
}

}  // namespace zant::pilot
