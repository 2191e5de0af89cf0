#pragma once
// PulseContext: the process's one connection to the sound server, a libpulse
// threaded main loop with one context. Every connection of the sound layer
// runs its stream on it; all libpulse calls are made with its lock held.
#include <pulse/pulseaudio.h>

#include <functional>

namespace zant::audio {

class PulseContext {
 public:
  static PulseContext& instance();

  // Connects when there is no usable context (first use, or the server went
  // away since). Returns 0 or a result code. Call without the lock held.
  int connect();

  // Drops the context; the next connect() makes a new one (used when the
  // server went away, and by tests).
  void disconnect();

  pa_context* context() const { return context_; }
  pa_threaded_mainloop* mainloop() const { return loop_; }

  void lock() { pa_threaded_mainloop_lock(loop_); }
  void unlock() { pa_threaded_mainloop_unlock(loop_); }
  void signal() { pa_threaded_mainloop_signal(loop_, 0); }
  // With the lock held: waits until ready() is true or timeoutMs passed.
  // Returns whether ready() became true.
  bool waitUntil(const std::function<bool()>& ready, int timeoutMs);
  bool inLoopThread() const { return pa_threaded_mainloop_in_thread(loop_) != 0; }

  PulseContext(const PulseContext&) = delete;
  PulseContext& operator=(const PulseContext&) = delete;

 private:
  PulseContext();
  ~PulseContext();
  static void onContextState(pa_context* c, void* self);
  static void onWaitTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  void dropContext();

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

// Holds the main-loop lock for one scope (a no-op inside the loop thread,
// where the lock is already held).
class LoopLock {
 public:
  LoopLock() : pc_(PulseContext::instance()), held_(!pc_.inLoopThread()) {
    if (held_) pc_.lock();
  }
  ~LoopLock() {
    if (held_) pc_.unlock();
  }
  LoopLock(const LoopLock&) = delete;
  LoopLock& operator=(const LoopLock&) = delete;

 private:
  PulseContext& pc_;
  bool held_;
};

}  // namespace zant::audio
