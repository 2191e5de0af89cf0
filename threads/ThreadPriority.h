#pragma once
// Raising the calling thread's priority as far as the system grants it to
// this process without asking for anything: real-time round-robin when the
// process may (CAP_SYS_NICE, or an RLIMIT_RTPRIO above 0 as given to audio
// users), else a lower nice value within RLIMIT_NICE, else nothing changes
// and the thread keeps the normal priority. A refusal is not an error.
namespace zant::threads {

enum class ThreadPriority {
  Normal,    // every request was refused
  Raised,    // a lower nice value under the normal scheduler
  Realtime,  // SCHED_RR
};

ThreadPriority raiseCurrentThreadPriority();
const char* priorityName(ThreadPriority p);

}  // namespace zant::threads
