#pragma once
// SpscRing: a fixed-capacity first-in first-out ring for one producer thread
// and one consumer side, without locks, allocated once. The consumer side may
// be several threads only when something else serialises them (the sound
// layer runs every consumer call under the main-loop lock).
#include <atomic>
#include <cstddef>
#include <vector>

namespace zant::sound {

template <typename T>
class SpscRing {
 public:
  explicit SpscRing(std::size_t capacity) : items_(capacity + 1) {}

  // Producer side.
  bool push(const T& item) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t next = advance(tail);
    if (next == head_.load(std::memory_order_acquire)) return false;
    items_[tail] = item;
    tail_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side.
  bool empty() const { return head_.load(std::memory_order_relaxed) == tail_.load(std::memory_order_acquire); }
  T& front() { return items_[head_.load(std::memory_order_relaxed)]; }
  T pop() {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    T item = items_[head];
    head_.store(advance(head), std::memory_order_release);
    return item;
  }
  // Drops everything pushed so far.
  void clear() { head_.store(tail_.load(std::memory_order_acquire), std::memory_order_release); }

 private:
  std::size_t advance(std::size_t i) const { return i + 1 == items_.size() ? 0 : i + 1; }

  std::vector<T> items_;  // one slot stays free to tell full from empty
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

}  // namespace zant::sound
