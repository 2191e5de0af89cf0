/*
 * Pins a thread by giving it an affinity mask with a single processor in it.
 */
#include "threads/ThreadAffinity.h"

#include <pthread.h>
#include <sched.h>

namespace zant::threads {

int currentProcessor() {
  const int cpu = sched_getcpu();
  return cpu < 0 ? -1 : cpu;
}

bool keepCurrentThreadOn(int processor) {
  // Also turns away the -1 of currentProcessor().
  if (processor < 0 || processor >= CPU_SETSIZE) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(processor, &set);
  return pthread_setaffinity_np(pthread_self(), sizeof(set), &set) == 0;
}

}  // namespace zant::threads
