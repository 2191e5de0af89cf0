/*
 * Fills and empties the error ring, wrapping its indices at the end.
 */
#include "scpi/ErrorQueue.h"

#include <utility>

namespace zant::scpi {

void ErrorQueue::push(Error e, std::string detail) {
  if (size_ == entries_.size()) {
    // Overwrites the newest entry: with head_ 5 and 32 entries, that is slot 36 % 32 = 4.
    entries_[(head_ + size_ - 1) % entries_.size()] = QueuedError{Error::QueueOverflow, {}};
    return;
  }
  entries_[(head_ + size_) % entries_.size()] = QueuedError{e, std::move(detail)};
  ++size_;
}

QueuedError ErrorQueue::take() {
  if (size_ == 0) return {};
  QueuedError e = std::move(entries_[head_]);
  head_ = (head_ + 1) % entries_.size();
  --size_;
  return e;
}

}  // namespace zant::scpi
