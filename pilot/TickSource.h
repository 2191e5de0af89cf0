#pragma once
// TickSource: what drives block clocks. Each tick visits the registered
// clocks, the last registered first, under one lock that also guards
// registering and unregistering. The process-wide millisecond timer is one
// source; tests and measurements drive a ManualTicks source by hand.
#include <mutex>
#include <vector>

namespace zant::pilot {

class BlockClock;

class TickSource {
 public:
  virtual ~TickSource() = default;
  // Once add() returns, the clock gets every later tick; once remove()
  // returns, it gets none. Both may be called from any thread.
  void add(BlockClock* clock);
  void remove(BlockClock* clock);
  std::size_t clockCount() const;
  // Ticks until the first of the registered clocks is due (1 at least; a
  // whole block interval when none is registered).
  int ticksUntilDue() const;
  // The processor the ticking thread keeps to, for the threads it wakes
  // (-1: none in particular).
  virtual int processor() const { return -1; }

 protected:
  // One tick for every registered clock.
  void tickAll();
  // Called, serialised, when the first clock arrives and when the last one
  // leaves; not under the tick lock, so they may wait for a ticking thread.
  virtual void firstAdded() {}
  virtual void lastRemoved() {}
  // Around registering a clock that is not the first, also not under the
  // tick lock.
  virtual void beforeAdd() {}
  virtual void afterAdd() {}

 private:
  std::mutex lifeMutex_;  // serialises add/remove with first/last hooks
  mutable std::mutex tickMutex_;
  // Written by add/remove (any thread), read by the ticking thread; one
  // element: a registered clock, in order of registration.
  std::vector<BlockClock*> clocks_;
};

// A tick source driven by explicit calls (tests, measurements).
class ManualTicks : public TickSource {
 public:
  void advance(int ticks = 1) {
    for (int i = 0; i < ticks; ++i) tickAll();
  }
};

}  // namespace zant::pilot
