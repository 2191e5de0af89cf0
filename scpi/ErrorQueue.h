#pragma once
// ErrorQueue: the instrument's errors, oldest first, at most
// kErrorQueueLength of them. When it is full the newest entry becomes
// "Queue overflow" and later errors are lost until it is read.
#include "scpi/Error.h"
#include "scpi/Limits.h"

#include <array>
#include <cstddef>

namespace zant::scpi {

class ErrorQueue {
 public:
  void push(Error e);
  // The oldest error, removed; Error::None when there is none.
  Error take();
  std::size_t size() const { return size_; }
  void clear() { head_ = size_ = 0; }

 private:
  // A ring: entries_[head_] is the oldest of size_ entries.
  std::array<Error, kErrorQueueLength> entries_{};
  std::size_t head_ = 0;
  std::size_t size_ = 0;
};

}  // namespace zant::scpi
