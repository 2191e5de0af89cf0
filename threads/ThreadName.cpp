#include "threads/ThreadName.h"

#include <pthread.h>

#include <cstdio>

namespace zant::threads {

void nameCurrentThread(const char* name) {
  char shortName[16];  // the system's limit, its final zero included
  std::snprintf(shortName, sizeof shortName, "%s", name);
  pthread_setname_np(pthread_self(), shortName);
}

}  // namespace zant::threads
