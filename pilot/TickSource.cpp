/*
 * Keeps the registered block clocks and ticks them under tickMutex_, while the outer lifeMutex_
 * puts registrations and their hooks in sequence. The outer lock is taken first, and the hooks run
 * without tickMutex_ held, so they can wait for a thread inside tickAll().
 */
#include "pilot/TickSource.h"

#include "pilot/BlockClock.h"
#include "pilot/PilotFormat.h"

#include <algorithm>

namespace zant::pilot {

void TickSource::add(BlockClock* clock) {
  std::lock_guard life(lifeMutex_);
  const bool first = clockCount() == 0;
  if (!first) beforeAdd();
  {
    std::lock_guard lock(tickMutex_);
    clocks_.push_back(clock);
  }
  if (first)
    firstAdded();
  else
    afterAdd();
}

void TickSource::remove(BlockClock* clock) {
  std::lock_guard life(lifeMutex_);
  bool last = false;
  {
    std::lock_guard lock(tickMutex_);
    const auto it = std::find(clocks_.begin(), clocks_.end(), clock);
    // A clock that is not registered leaves here, so lastRemoved() cannot run again for an already
    // empty list.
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

int TickSource::ticksUntilDue() const {
  std::lock_guard lock(tickMutex_);
  int ticks = int(blockInterval(kSampleRate, kBlockSamples) / BlockClock::kTickUnits) + 1;
  for (const BlockClock* c : clocks_) ticks = std::min(ticks, c->ticksUntilDue());
  return ticks;
}

void TickSource::tickAll() {
  std::lock_guard lock(tickMutex_);
  // tickMutex_ is not recursive, so a clock's tick() must not call add() or remove() on this
  // source.
  for (auto it = clocks_.rbegin(); it != clocks_.rend(); ++it) (*it)->tick();
}

}  // namespace zant::pilot
