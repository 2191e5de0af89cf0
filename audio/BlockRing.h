#pragma once
// BlockRing: a fixed-capacity first-in first-out list of outstanding blocks,
// allocated once, so queueing a block never allocates. Not thread-safe: its
// owner guards it (the sound layer uses the main-loop lock).
#include <cstddef>
#include <vector>

namespace zant::sound {

template <typename T>
class BlockRing {
 public:
  explicit BlockRing(std::size_t capacity) : items_(capacity) {}
  bool empty() const { return count_ == 0; }
  bool full() const { return count_ == items_.size(); }
  std::size_t size() const { return count_; }
  T& front() { return items_[head_]; }
  bool push(const T& item) {
    if (full()) return false;
    items_[(head_ + count_) % items_.size()] = item;
    ++count_;
    return true;
  }
  T pop() {
    T item = items_[head_];
    head_ = (head_ + 1) % items_.size();
    --count_;
    return item;
  }
  void clear() { head_ = count_ = 0; }

 private:
  std::vector<T> items_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace zant::sound
