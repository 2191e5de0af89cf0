#pragma once
// Semaphore: a counting semaphore on the system's own (sem_t). Our waiting
// threads sleep for tens of milliseconds between signals; the standard
// library's semaphore first spins and calls sched_yield several times
// before it sleeps, a wasted system call each on every wait. This one goes
// to sleep at once, and a release wakes the kernel only when someone
// sleeps on it.
#include <semaphore.h>

#include <cerrno>

namespace zant::threads {

class Semaphore {
 public:
  explicit Semaphore(unsigned initial = 0) { sem_init(&sem_, 0, initial); }
  ~Semaphore() { sem_destroy(&sem_); }
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void release() { sem_post(&sem_); }
  void acquire() {
    while (sem_wait(&sem_) != 0 && errno == EINTR) {
    }
  }
  bool try_acquire() { return sem_trywait(&sem_) == 0; }

 private:
  sem_t sem_;
};

}  // namespace zant::threads
