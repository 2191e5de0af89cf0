#pragma once
// PulseContext: the process's one connection to the sound server, a libpulse
// threaded main loop with one context. Every connection of the sound layer
// runs its stream on it; all libpulse calls are made with its lock held.
#include <pulse/pulseaudio.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace zant::sound {

// The longest the sound layer waits for one answer of the server. Opens run
// on the user-interface thread, which must not stall: a server that has not
// answered by then counts as absent, the open fails, and the next one asks
// again.
#ifdef ZANT_SANITIZED
// A sanitized build runs several times slower, its first connection most of
// all (well over 250 ms under the thread sanitizer): the bound grows with it,
// so that a slow build does not read as a silent server.
inline constexpr int kAnswerTimeoutMs = 2000;
#else
inline constexpr int kAnswerTimeoutMs = 250;
#endif

class PulseContext {
 public:
  static PulseContext& instance();

  // Connects when there is no usable context (first use, or the server went
  // away since). Returns 0 or a result code. Call without the lock held.
  [[nodiscard]] int connect();

  // Drops the context on purpose (tests); no reconnection follows. The next
  // connect() makes a new one.
  void disconnect();

  // Whether the context is connected now; never waits.
  bool ready() const;

  // The address of the server the context talks to, or, after a connection
  // failed, the last address it tried ("unix:/run/user/1000/pulse/native");
  // empty before any attempt. Call without the lock held.
  std::string serverAddress() const;

  // Whether the server is PipeWire's pulse server, whose streams all run on
  // one graph cycle: a stream that joins with a shorter buffer than the
  // others re-times them. Asked once per connection; false without a server.
  // Call without the lock held.
  bool runsOnPipeWire();

  // A server lost while connected is looked for again every second; once it
  // answers, every listener is called on the sound thread with the lock
  // held (it must only post work elsewhere). Returns an id for removal.
  int addReconnectListener(std::function<void()> listener);
  void removeReconnectListener(int id);

  // The output and the input that streams opened from now on use; empty
  // for the server's default. Call without the lock held, before the
  // streams open.
  void chooseDevices(std::string sink, std::string source);
  // With the lock held (or without, from the thread that chose).
  const std::string& chosenSink() const { return sink_; }
  const std::string& chosenSource() const { return source_; }

  // Outputs and inputs that come, go or change on the server: every
  // listener is called on the sound thread with the lock held (it must
  // only post work elsewhere). Returns an id for removal.
  struct DeviceEvent {
    bool sink = false;                                              // an output; else an input
    pa_subscription_event_type_t type = PA_SUBSCRIPTION_EVENT_NEW;  // NEW, CHANGE or REMOVE
    std::uint32_t index = 0;
  };
  int addDeviceListener(std::function<void(const DeviceEvent&)> listener);
  void removeDeviceListener(int id);

  pa_context* context() const { return context_; }
  pa_threaded_mainloop* mainloop() const { return loop_; }

  void lock() { pa_threaded_mainloop_lock(loop_); }
  void unlock() { pa_threaded_mainloop_unlock(loop_); }
  void signal() { pa_threaded_mainloop_signal(loop_, 0); }
  // With the lock held: waits until ready() is true or timeoutMs passed.
  // Returns whether ready() became true.
  [[nodiscard]] bool waitUntil(const std::function<bool()>& ready, int timeoutMs);
  bool inLoopThread() const { return pa_threaded_mainloop_in_thread(loop_) != 0; }

  PulseContext(const PulseContext&) = delete;
  PulseContext& operator=(const PulseContext&) = delete;

 private:
  PulseContext();
  ~PulseContext();
  static void onContextState(pa_context* c, void* self);
  static void onWaitTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  static void onServerInfo(pa_context*, const pa_server_info* info, void* self);
  static void onDeviceEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self);
  static void onSubscribed(pa_context*, int success, void* self);
  void subscribeToDevices();
  static void onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);
  void contextStateChanged();
  void startContext();
  void scheduleRetry();
  void cancelRetry();
  void dropContext();

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  // The rest is touched with the lock held.
  bool wasReady_ = false;      // the context reached READY since it was made
  bool reconnecting_ = false;  // the server was lost: look for it again
  pa_time_event* retry_ = nullptr;
  int pipeWire_ = -1;       // of the current context: -1 not asked yet, 0 or 1
  std::string lastServer_;  // the address the last dropped context tried
  int nextListener_ = 1;
  std::map<int, std::function<void()>> listeners_;
  std::map<int, std::function<void(const DeviceEvent&)>> deviceListeners_;
  std::string sink_;    // chosen output, empty: the default
  std::string source_;  // chosen input, empty: the default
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

}  // namespace zant::sound
