// A data race planted across a call handed to another thread's event loop,
// the way the console hands records and notices to its user-interface
// thread. Run under the thread sanitizer with the suite's suppressions:
//   planted_race race   the worker writes after posting: must be reported
//   planted_race clean  the worker writes before posting: must not be
// A suppression that hides races in our own code under a queued call makes
// the first one pass silently, and the test that expects the report fails.
#include "threads/CrossThreadCall.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <thread>

namespace {

int planted = 0;

// Not inlined, so that the report names them.
[[gnu::noinline]] void plantedWriteAfterPost(zant::threads::CrossThreadCall& calls, int (*read)()) {
  calls.post([read] {
    std::printf("read %d\n", read());
    QCoreApplication::quit();
  });
  planted = 2;
}

[[gnu::noinline]] void plantedWriteBeforePost(zant::threads::CrossThreadCall& calls, int (*read)()) {
  planted = 1;
  calls.post([read] {
    std::printf("read %d\n", read());
    QCoreApplication::quit();
  });
}

[[gnu::noinline]] int plantedRead() { return planted; }

}  // namespace

int main(int argc, char** argv) {
  const bool race = argc == 2 && std::strcmp(argv[1], "race") == 0;
  const bool clean = argc == 2 && std::strcmp(argv[1], "clean") == 0;
  if (!race && !clean) {
    std::fprintf(stderr, "usage: planted_race race|clean\n");
    return 2;
  }
  QCoreApplication app(argc, argv);
  zant::threads::CrossThreadCall calls;
  std::thread worker([&calls, race] {
    if (race) {
      plantedWriteAfterPost(calls, plantedRead);
    } else {
      plantedWriteBeforePost(calls, plantedRead);
    }
  });
  const int rc = app.exec();
  worker.join();
  return rc;
}
