/*
 * Names the calling thread, cut to 15 bytes because Linux refuses names over 16 with the
 * terminator.
 */
#include "audio/ThreadName.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace zant::audio {

void nameCurrentThread(const char* name) {
  const std::string shortName(name, std::min<std::size_t>(std::strlen(name), 15));
  pthread_setname_np(pthread_self(), shortName.c_str());
}

}  // namespace zant::audio
