/*
 * Records 16-bit mono sound from the server's default source into a growing vector. The
 * constructor opens the stream and starts a thread that appends 256 samples per read; the test
 * thread copies, counts or polls them under the same mutex. A separate probe opens a playback
 * stream to see whether a server answers.
 */
#include "support/MonitorTap.h"

#include "support/WaitUntil.h"

#include <pulse/simple.h>

#include <cstdlib>

namespace zant::test {

MonitorTap::MonitorTap(std::size_t fragmentBytes) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, 22050, 1};
  pa_buffer_attr attr{};
  attr.maxlength = std::uint32_t(-1);
  // In bytes: the default 512 is 256 samples, one read in run(), or about 11.6 ms.
  attr.fragsize = std::uint32_t(fragmentBytes);
  int err = 0;
  simple_ = pa_simple_new(nullptr, "zant-test-tap", PA_STREAM_RECORD, nullptr, "tap", &spec, nullptr, &attr, &err);
  ok_ = simple_ != nullptr;
  if (ok_) thread_ = std::thread([this] { run(); });
}

MonitorTap::~MonitorTap() {
  // The thread looks at the flag only between reads, so the join waits for the current one; the
  // stream is freed after that because the thread uses it.
  stop_.store(true, std::memory_order_release);
  if (thread_.joinable()) thread_.join();
  if (simple_) pa_simple_free(static_cast<pa_simple*>(simple_));
}

void MonitorTap::run() {
  std::int16_t buf[256];
  while (!stop_.load(std::memory_order_acquire)) {
    int err = 0;
    // Blocks until the buffer is full, so the mutex is not yet held. An error ends the recording
    // but keeps its samples.
    if (pa_simple_read(static_cast<pa_simple*>(simple_), buf, sizeof buf, &err) < 0) return;
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), buf, buf + 256);
  }
}

std::vector<std::int16_t> MonitorTap::samples() const {
  std::lock_guard lock(mutex_);
  return samples_;
}

std::size_t MonitorTap::size() const {
  std::lock_guard lock(mutex_);
  return samples_.size();
}

bool MonitorTap::waitFor(std::size_t n, std::chrono::milliseconds deadline) const {
  return waitUntil([&] { return size() >= n; }, deadline);
}

bool MonitorTap::waitForSound(std::size_t samples, std::chrono::milliseconds deadline, std::size_t from) const {
  return waitUntil(
      [&] {
        // Search and length share one lock; size() would lock the mutex again. With the first
        // sound at 1000 and 500 samples asked for, 1500 must be recorded.
        std::lock_guard lock(mutex_);
        const long first = firstNonZero(samples_, from);
        return first >= 0 && samples_.size() >= std::size_t(first) + samples;
      },
      deadline);
}

long firstNonZero(const std::vector<std::int16_t>& s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); ++i)
    if (s[i] != 0) return long(i);
  return -1;
}

bool serverAvailable() {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, 22050, 1};
  int err = 0;
  pa_simple* s =
      pa_simple_new(nullptr, "zant-test-probe", PA_STREAM_PLAYBACK, nullptr, "probe", &spec, nullptr, nullptr, &err);
  if (!s) return false;
  pa_simple_free(s);
  return true;
}

}  // namespace zant::test
