/*
 * Keeps one libpulse context alive on a threaded main loop and turns its asynchronous answers into
 * blocking calls. A caller takes the loop lock, starts a request and sleeps in waitUntil until a
 * callback on the sound thread stores the outcome and signals. A second path needs no caller: when
 * a connected context fails, a timer starts new ones until one is ready, then the reconnect
 * listeners run. Both paths share context_ and reconnecting_, which decides whether connect()
 * drops a failed context or leaves it to the timer.
 */
#include "audio/PulseContext.h"

#include "audio/Result.h"

#include <cstdio>
#include <cstring>

namespace zant::sound {

namespace {
constexpr pa_usec_t kRetryUsec = 1000000;  // look for a lost server once a second
}  // namespace

PulseContext& PulseContext::instance() {
  static PulseContext pc;
  return pc;
}

// Works on loop_ directly: a LoopLock here would call instance() again while its static is still
// being made. No context exists until connect().
PulseContext::PulseContext() {
  loop_ = pa_threaded_mainloop_new();
  pa_threaded_mainloop_set_name(loop_, "zant-sound");
  if (pa_threaded_mainloop_start(loop_) < 0) std::fprintf(stderr, "zant: sound thread did not start\n");
}

PulseContext::~PulseContext() {
  // With the loop thread stopped no callback can run, so the rest needs no lock. Timer and context
  // live on the loop's API and must go before the loop.
  pa_threaded_mainloop_stop(loop_);
  cancelRetry();
  // Our own disconnect is no server loss: the state callback goes first.
  dropContext();
  pa_threaded_mainloop_free(loop_);
}

void PulseContext::onContextState(pa_context*, void* self) { static_cast<PulseContext*>(self)->contextStateChanged(); }

// On the sound thread. A connected context that fails means the server went
// away: said once on standard error, then looked for again until it answers.
void PulseContext::contextStateChanged() {
  const pa_context_state_t state = pa_context_get_state(context_);
  if (state == PA_CONTEXT_READY) {
    wasReady_ = true;
    subscribeToDevices();
    if (reconnecting_) {
      reconnecting_ = false;
      std::fprintf(stderr, "zant: sound server is back; sound resumes\n");
      // A listener must not remove itself here: this thread already holds the lock, so the erase
      // would go through and break the iteration.
      for (auto& [id, listener] : listeners_) listener();
    }
  } else if (!PA_CONTEXT_IS_GOOD(state)) {
    // wasReady_ tells a lost server from a first attempt that never succeeded, which starts no
    // retries. Retried contexts begin with it false, so five failed attempts in a row print
    // nothing more, yet each arms the timer again.
    if (wasReady_ && !reconnecting_) {
      reconnecting_ = true;
      std::fprintf(stderr, "zant: sound server lost (%s); the console keeps running and reconnects when it is back\n",
                   pa_strerror(pa_context_errno(context_)));
    }
    wasReady_ = false;
    if (reconnecting_) scheduleRetry();
  }
  signal();
}

// Every context watches the outputs and inputs for its device listeners.
void PulseContext::subscribeToDevices() {
  pa_context_set_subscribe_callback(context_, &PulseContext::onDeviceEvent, this);
  const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE);
  if (pa_operation* op = pa_context_subscribe(context_, mask, &PulseContext::onSubscribed, this))
    pa_operation_unref(op);
  else
    std::fprintf(stderr, "zant: devices not watched: %s\n", pa_strerror(pa_context_errno(context_)));
}

void PulseContext::onSubscribed(pa_context* c, int success, void*) {
  if (!success) std::fprintf(stderr, "zant: devices not watched: %s\n", pa_strerror(pa_context_errno(c)));
}

void PulseContext::onDeviceEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* self) {
  auto* me = static_cast<PulseContext*>(self);
  const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
  if (facility != PA_SUBSCRIPTION_EVENT_SINK && facility != PA_SUBSCRIPTION_EVENT_SOURCE) return;
  const DeviceEvent event{facility == PA_SUBSCRIPTION_EVENT_SINK,
                          pa_subscription_event_type_t(type & PA_SUBSCRIPTION_EVENT_TYPE_MASK), index};
  for (auto& [id, listener] : me->deviceListeners_) listener(event);
}

void PulseContext::chooseDevices(std::string sink, std::string source) {
  LoopLock lock;
  sink_ = std::move(sink);
  source_ = std::move(source);
}

int PulseContext::addDeviceListener(std::function<void(const DeviceEvent&)> listener) {
  LoopLock lock;
  const int id = nextListener_++;
  deviceListeners_.emplace(id, std::move(listener));
  return id;
}

// Listeners run with the lock held, so once this returns on another thread the listener is neither
// running nor called again, and what it captured may go.
void PulseContext::removeDeviceListener(int id) {
  LoopLock lock;
  deviceListeners_.erase(id);
}

// One timer serves all retries: restarting it replaces the earlier due time, so two calls for one
// failure give one attempt. The delay also keeps a context from being replaced inside its own
// state callback.
void PulseContext::scheduleRetry() {
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  timeval tv{};
  pa_timeval_add(pa_gettimeofday(&tv), kRetryUsec);
  if (retry_)
    api->time_restart(retry_, &tv);
  else
    retry_ = api->time_new(api, &tv, &PulseContext::onRetry, this);
}

void PulseContext::cancelRetry() {
  if (!retry_) return;
  pa_threaded_mainloop_get_api(loop_)->time_free(retry_);
  retry_ = nullptr;
}

void PulseContext::onRetry(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto* me = static_cast<PulseContext*>(self);
  if (!me->reconnecting_) return;
  // A context still trying stays; a failed one is replaced.
  if (me->context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(me->context_))) return;
  me->startContext();
}

// A new context, connecting without waiting; its state changes arrive in
// contextStateChanged. With the lock held.
void PulseContext::startContext() {
  dropContext();
  wasReady_ = false;
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "ZANT");
  if (!context_) {
    if (reconnecting_) scheduleRetry();
    return;
  }
  pa_context_set_state_callback(context_, &PulseContext::onContextState, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 && reconnecting_) scheduleRetry();
}

bool PulseContext::ready() const {
  LoopLock lock;
  return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY;
}

std::string PulseContext::serverAddress() const {
  LoopLock lock;
  if (context_)
    if (const char* server = pa_context_get_server(context_)) return server;
  return lastServer_;
}

int PulseContext::addReconnectListener(std::function<void()> listener) {
  LoopLock lock;
  const int id = nextListener_++;
  listeners_.emplace(id, std::move(listener));
  return id;
}

void PulseContext::removeReconnectListener(int id) {
  LoopLock lock;
  listeners_.erase(id);
}

void PulseContext::dropContext() {
  // The next context may reach a different server, so the answer goes with the old one.
  pipeWire_ = -1;
  if (!context_) return;
  if (const char* server = pa_context_get_server(context_)) lastServer_ = server;
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_set_subscribe_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

// With reconnecting_ cleared, the READY state of the next connect() calls no reconnect listener.
void PulseContext::disconnect() {
  LoopLock lock;
  reconnecting_ = false;
  cancelRetry();
  dropContext();
}

int PulseContext::connect() {
  LoopLock lock;
  if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return kOk;
  // A context that failed (server gone) cannot be revived: start a new one.
  // One that is still connecting (a reconnection under way) is waited for.
  if (!context_ || !PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
    startContext();
    if (!context_) return PA_ERR_INTERNAL;
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_))) {
      // Read before dropContext, which lets go of the context that holds it.
      const int err = pa_context_errno(context_);
      if (!reconnecting_) dropContext();
      return err ? err : PA_ERR_CONNECTIONREFUSED;
    }
  }
  auto settled = [this] {
    const pa_context_state_t s = pa_context_get_state(context_);
    return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
  };
  if (!waitUntil(settled, kAnswerTimeoutMs)) {
    // Dropped so that it cannot become ready later unasked; during a reconnection it goes on
    // trying, and contextStateChanged handles how it ends.
    if (!reconnecting_) dropContext();
    return kTimeout;
  }
  if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
    const int err = pa_context_errno(context_);
    if (!reconnecting_) dropContext();
    return err ? err : PA_ERR_CONNECTIONREFUSED;
  }
  return kOk;
}

void PulseContext::onServerInfo(pa_context*, const pa_server_info* info, void* self) {
  auto* me = static_cast<PulseContext*>(self);
  // PipeWire's server name also mentions PulseAudio, hence a search within it. A failed query
  // (null info) is stored as 0 and not repeated on this context.
  me->pipeWire_ = info && info->server_name && std::strstr(info->server_name, "PipeWire") ? 1 : 0;
  me->signal();
}

bool PulseContext::runsOnPipeWire() {
  if (connect() != kOk) return false;
  LoopLock lock;
  // The lock was free after connect() returned, so the context is checked again. On a timeout
  // pipeWire_ stays -1: this call returns false and the next asks anew.
  if (pipeWire_ < 0 && ready()) {
    if (pa_operation* op = pa_context_get_server_info(context_, &PulseContext::onServerInfo, this)) {
      if (!waitUntil([this] { return pipeWire_ >= 0 || !ready(); }, kAnswerTimeoutMs)) pa_operation_cancel(op);
      pa_operation_unref(op);
    }
  }
  return pipeWire_ == 1;
}

void PulseContext::onWaitTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  static_cast<PulseContext*>(self)->signal();
}

// Must not run on the sound thread, which would wait for itself. The wait gives up the lock while
// it sleeps and wakes on any signal, also one meant for another wait, so the condition is tested
// each time. For 250 ms the deadline lies 250000 µs ahead, where the timer's signal ends the
// sleep.
bool PulseContext::waitUntil(const std::function<bool()>& ready, int timeoutMs) {
  if (ready()) return true;
  if (!context_) return false;
  const pa_usec_t deadline = pa_rtclock_now() + pa_usec_t(timeoutMs) * 1000;
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop_);
  pa_time_event* timer = pa_context_rttime_new(context_, deadline, &onWaitTimeout, this);
  bool ok = ready();
  while (!ok && pa_rtclock_now() < deadline) {
    pa_threaded_mainloop_wait(loop_);
    ok = ready();
  }
  if (timer) api->time_free(timer);
  return ok;
}

}  // namespace zant::sound
