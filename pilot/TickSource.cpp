#include "pilot/TickSource.h"

#include "pilot/BlockClock.h"

#include <algorithm>

namespace zant::pilot {

void TickSource::add(BlockClock* clock) {
  std::lock_guard life(lifeMutex_);
  bool first = false;
  {
    std::lock_guard lock(tickMutex_);
    clocks_.push_back(clock);
    first = clocks_.size() == 1;
  }
  if (first) firstAdded();
}

void TickSource::remove(BlockClock* clock) {
  std::lock_guard life(lifeMutex_);
  bool last = false;
  {
    std::lock_guard lock(tickMutex_);
    const auto it = std::find(clocks_.begin(), clocks_.end(), clock);
    if (it == clocks_.end()) return;
    clocks_.erase(it);
    last = clocks_.empty();
  }
  if (last) lastRemoved();
}

std::size_t TickSource::clockCount() const {
  std::lock_guard lock(tickMutex_);
  return clocks_.size();
}

void TickSource::tickAll() {
  std::lock_guard lock(tickMutex_);
  for (auto it = clocks_.rbegin(); it != clocks_.rend(); ++it) (*it)->tick();
}

}  // namespace zant::pilot
