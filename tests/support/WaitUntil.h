#pragma once
// waitUntil: a test waits for the event it needs, with a deadline, instead
// of sleeping for a fixed time that is too long on a quiet machine and may
// be too short on a loaded one.
#include <chrono>
#include <functional>

namespace zant::test {

// What the waiting thread does between two looks at the condition.
enum class Events {
  Sleep,  // nothing: other threads bring the event about
  Run,    // runs its Qt event loop: timers, queued calls and repaints go on
};

// Looks at `done` until it holds (true) or `deadline` has passed (false,
// after one last look). A deadline costs time only when the test fails, so
// it is generous: seconds, not the few milliseconds the event should take.
[[nodiscard]] bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline,
                             Events events = Events::Sleep);

}  // namespace zant::test
