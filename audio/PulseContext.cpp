#include "audio/PulseContext.h"

#include "audio/Result.h"

#include <cstdio>

namespace zant::audio {

namespace {
constexpr int kConnectTimeoutMs = 3000;
}

PulseContext& PulseContext::instance() {
  static PulseContext pc;
  return pc;
}

PulseContext::PulseContext() {
  loop_ = pa_threaded_mainloop_new();
  pa_threaded_mainloop_set_name(loop_, "zant-sound");
  if (pa_threaded_mainloop_start(loop_) < 0) std::fprintf(stderr, "zant: sound thread did not start\n");
}

PulseContext::~PulseContext() {
  pa_threaded_mainloop_stop(loop_);
  if (context_) {
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  pa_threaded_mainloop_free(loop_);
}

void PulseContext::onContextState(pa_context*, void* self) {
  static_cast<PulseContext*>(self)->signal();
}

void PulseContext::dropContext() {
  if (!context_) return;
  pa_context_set_state_callback(context_, nullptr, nullptr);
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  context_ = nullptr;
}

void PulseContext::disconnect() {
  LoopLock lock;
  dropContext();
}

int PulseContext::connect() {
  LoopLock lock;
  if (context_ && pa_context_get_state(context_) == PA_CONTEXT_READY) return kOk;
  // A context that failed (server gone) cannot be revived: start a new one.
  dropContext();
  context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "ZANT");
  if (!context_) return PA_ERR_INTERNAL;
  pa_context_set_state_callback(context_, &PulseContext::onContextState, this);
  if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    const int err = pa_context_errno(context_);
    dropContext();
    return err ? err : PA_ERR_CONNECTIONREFUSED;
  }
  auto settled = [this] {
    const pa_context_state_t s = pa_context_get_state(context_);
    return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
  };
  if (!waitUntil(settled, kConnectTimeoutMs)) {
    dropContext();
    return kTimeout;
  }
  if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
    const int err = pa_context_errno(context_);
    dropContext();
    return err ? err : PA_ERR_CONNECTIONREFUSED;
  }
  return kOk;
}

void PulseContext::onWaitTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  static_cast<PulseContext*>(self)->signal();
}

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

}  // namespace zant::audio
