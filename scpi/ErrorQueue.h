#pragma once
// ErrorQueue: the instrument's errors, oldest first, at most
// kErrorQueueLength of them. When it is full the newest entry becomes
// "Queue overflow" and later errors are lost until it is read.
#include "scpi/Error.h"
#include "scpi/Limits.h"

#include <array>
#include <cstddef>
#include <string>

namespace zant::scpi {

// One entry: the code, and what happened beyond its standard text (empty
// for most).
struct QueuedError {
  Error error = Error::None;
  std::string detail;
};

class ErrorQueue {
 public:
  void push(Error e, std::string detail = {});
  // The oldest error, removed; Error::None when there is none.
  QueuedError take();
  std::size_t size() const { return size_; }
  void clear() { head_ = size_ = 0; }

 private:
  // A ring: entries_[head_] is the oldest of size_ entries.
  std::array<QueuedError, kErrorQueueLength> entries_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace zant::scpi
