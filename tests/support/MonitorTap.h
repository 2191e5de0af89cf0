#pragma once
// MonitorTap: records the private sound server's default source (the null
// sink's monitor) on a thread of its own, so a test can read back exactly
// what was played.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zant::test {

class MonitorTap {
 public:
  // Starts recording at once, in fragments of the given size. Small ones
  // let a test see sound promptly; on a server whose streams share one
  // graph cycle they also shorten that cycle, which a test of how the
  // server's cycles change avoids with large ones.
  explicit MonitorTap(std::size_t fragmentBytes = 512);
  ~MonitorTap();
  // Samples recorded so far.
  std::vector<std::int16_t> samples() const;
  std::size_t size() const;
  // Waits until at least n samples were recorded (false: the deadline
  // passed first). A stretch of recording, not of time: on a loaded
  // machine the tap may run behind the clock.
  [[nodiscard]] bool waitFor(std::size_t n, std::chrono::milliseconds deadline) const;
  // Waits until the recording holds its first sound (at or after sample
  // `from`) and `samples` samples from there on: what a test played, read
  // back to its last sample, and whatever margin of silence it checks.
  [[nodiscard]] bool waitForSound(std::size_t samples, std::chrono::milliseconds deadline, std::size_t from = 0) const;
  bool ok() const { return ok_; }

 private:
  void run();
  bool ok_ = false;
  void* simple_ = nullptr;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  // Written by the tap thread, read by the test thread: recorded samples.
  std::vector<std::int16_t> samples_;
  std::thread thread_;
};

// Index of the first sample that is not 0 at or after `from`, or -1.
long firstNonZero(const std::vector<std::int16_t>& s, std::size_t from = 0);

// Whether a sound server is reachable (PULSE_SERVER set by scripts/test).
bool serverAvailable();

}  // namespace zant::test
