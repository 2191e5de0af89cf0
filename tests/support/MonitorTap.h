#pragma once
// MonitorTap: records the private sound server's default source (the null
// sink's monitor) on a thread of its own, so a test can read back exactly
// what was played.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace zant::test {

class MonitorTap {
 public:
  MonitorTap();  // starts recording at once
  ~MonitorTap();
  // Samples recorded so far.
  std::vector<std::int16_t> samples() const;
  std::size_t size() const;
  // Waits until at least n samples were recorded (or timeoutMs passed).
  bool waitFor(std::size_t n, int timeoutMs) const;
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
