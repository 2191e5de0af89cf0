#include "support/WaitUntil.h"

#include <QTest>

#include <thread>

namespace zant::test {

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline, Events events) {
  // Qt's own wait for a condition runs the loop between looks (10 ms apart).
  if (events == Events::Run) return QTest::qWaitFor(done, int(deadline.count()));
  // Short looks: a test that waits for many events in turn (block after
  // block) does not add a long sleep to each of them.
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace zant::test
