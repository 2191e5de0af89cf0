#include "threads/ThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

namespace zant::threads {

namespace {

// Real-time level asked for when the process is privileged: above the
// default level of threaded interrupt handlers (50) would be greedier than a
// 1 ms timer needs.
constexpr int kPrivilegedRtLevel = 40;

bool trySchedRr() {
  rlimit lim{};
  getrlimit(RLIMIT_RTPRIO, &lim);
  const int top = sched_get_priority_max(SCHED_RR);
  // 1. The level the limit allows an unprivileged process, 2. the level a
  //    privileged process takes (the limit does not bind it).
  const int levels[2] = {std::min<int>(int(lim.rlim_cur), top), std::min(kPrivilegedRtLevel, top)};
  for (const int level : levels) {
    if (level < 1) continue;
    sched_param param{};
    param.sched_priority = level;
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0) return true;
  }
  return false;
}

bool tryNice() {
  rlimit lim{};
  getrlimit(RLIMIT_NICE, &lim);
  // RLIMIT_NICE n allows nice values down to 20 - n.
  const int lowest = std::max(-20, 20 - int(std::min<rlim_t>(lim.rlim_cur, 40)));
  const auto tid = id_t(syscall(SYS_gettid));
  const int now = getpriority(PRIO_PROCESS, tid);
  for (int nice = lowest; nice < now; ++nice)
    if (setpriority(PRIO_PROCESS, tid, nice) == 0) return true;
  return false;
}

}  // namespace

ThreadPriority raiseCurrentThreadPriority() {
  if (trySchedRr()) return ThreadPriority::Realtime;
  if (tryNice()) return ThreadPriority::Raised;
  return ThreadPriority::Normal;
}

const char* priorityName(ThreadPriority p) {
  switch (p) {
    case ThreadPriority::Realtime:
      return "real-time (SCHED_RR)";
    case ThreadPriority::Raised:
      return "raised nice";
    case ThreadPriority::Normal:
      break;
  }
  return "normal";
}

}  // namespace zant::threads
