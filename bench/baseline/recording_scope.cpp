// recording_scope: the least a Qt program can do to show what arrives at the
// sound input, as a yardstick for the console's own cost beside the minimal
// scope window (which draws made-up data and records nothing). It records
// the default source (PULSE_SOURCE chooses another) at 22050 Hz mono in
// 1024-sample fragments, as the console's capture does, keeps the newest
// 1024 samples, and redraws them as a red polyline in a 300 x 167 window ten
// times a second when something new came. No analysis, no second view.
#include "ScopeWindow.h"

#include <QApplication>

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr int kRate = 22050;
constexpr int kBlock = 1024;

// The newest block, written by libpulse's thread, read by the window.
class Latest {
 public:
  void add(const std::int16_t* s, std::size_t n) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < n; ++i) {
      block_[filled_++] = s[i];
      if (filled_ == kBlock) {
        shown_ = block_;
        filled_ = 0;
        fresh_ = true;
      }
    }
  }
  bool take(std::array<std::int16_t, kBlock>& out) {
    std::lock_guard lock(mutex_);
    if (!fresh_) return false;
    out = shown_;
    fresh_ = false;
    return true;
  }

 private:
  std::mutex mutex_;
  std::array<std::int16_t, kBlock> block_{};
  std::array<std::int16_t, kBlock> shown_{};
  std::size_t filled_ = 0;
  bool fresh_ = false;
};

class Recorder {
 public:
  explicit Recorder(Latest& latest) : latest_(latest) {}
  ~Recorder() {
    if (!loop_) return;
    pa_threaded_mainloop_stop(loop_);
    if (stream_) {
      // Nothing to do about a failed disconnect on the way out.
      (void)pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
    }
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
  }

  // Connects and starts recording; false (with a line on stderr) on failure.
  bool start() {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return fail("mainloop", PA_ERR_INTERNAL);
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "recording-scope");
    if (!context_) return fail("context", PA_ERR_INTERNAL);
    pa_context_set_state_callback(context_, &Recorder::onContextState, this);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
      return fail("connect", pa_context_errno(context_));
    if (pa_threaded_mainloop_start(loop_) < 0) return fail("mainloop start", PA_ERR_INTERNAL);
    pa_threaded_mainloop_lock(loop_);
    while (PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) && pa_context_get_state(context_) != PA_CONTEXT_READY)
      pa_threaded_mainloop_wait(loop_);
    bool ok = pa_context_get_state(context_) == PA_CONTEXT_READY;
    if (ok) {
      const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
      stream_ = pa_stream_new(context_, "recording-scope", &spec, nullptr);
      pa_buffer_attr attr;
      std::memset(&attr, 0xff, sizeof attr);
      attr.fragsize = kBlock * sizeof(std::int16_t);
      ok = stream_ != nullptr;
      if (ok) {
        pa_stream_set_read_callback(stream_, &Recorder::onRead, this);
        ok = pa_stream_connect_record(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) == 0;
      }
    }
    const int err = ok ? PA_OK : pa_context_errno(context_);
    pa_threaded_mainloop_unlock(loop_);
    return ok || fail("record stream", err);
  }

 private:
  static bool fail(const char* what, int err) {
    std::fprintf(stderr, "recording_scope: %s: %s\n", what, pa_strerror(err));
    return false;
  }
  static void onContextState(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<Recorder*>(self)->loop_, 0);
  }
  static void onRead(pa_stream*, size_t, void* self) { static_cast<Recorder*>(self)->read(); }
  void read() {
    const void* data = nullptr;
    size_t bytes = 0;
    while (pa_stream_peek(stream_, &data, &bytes) == 0 && bytes > 0) {
      if (data) latest_.add(static_cast<const std::int16_t*>(data), bytes / sizeof(std::int16_t));
      if (pa_stream_drop(stream_) < 0) return;
    }
  }

  Latest& latest_;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
};

class RecordingScope : public ScopeWindow {
 public:
  explicit RecordingScope(Latest& latest) : ScopeWindow("recording-scope"), latest_(latest) {}

 private:
  void next() override {
    if (!latest_.take(samples_)) return;
    QPolygonF& pts = line();
    const double w = width() - 1, mid = height() / 2.0, scale = height() / 65536.0;
    for (int i = 0; i < kBlock; ++i) pts[i] = QPointF(w * i / (kBlock - 1), mid - scale * samples_[i]);
    update();
  }

  Latest& latest_;
  std::array<std::int16_t, kBlock> samples_{};
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Latest latest;
  Recorder recorder(latest);
  if (!recorder.start()) return 1;
  RecordingScope scope(latest);
  scope.show();
  return app.exec();
}
