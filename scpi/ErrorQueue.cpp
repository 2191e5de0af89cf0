#include "scpi/ErrorQueue.h"

namespace zant::scpi {

void ErrorQueue::push(Error e) {
  if (size_ == entries_.size()) {
    entries_[(head_ + size_ - 1) % entries_.size()] = Error::QueueOverflow;
    return;
  }
  entries_[(head_ + size_) % entries_.size()] = e;
  ++size_;
}

Error ErrorQueue::take() {
  if (size_ == 0) return Error::None;
  const Error e = entries_[head_];
  head_ = (head_ + 1) % entries_.size();
  --size_;
  return e;
}

}  // namespace zant::scpi
