#include "audio/SoundLog.h"

#include "audio/SpscRing.h"
#include "threads/ThreadName.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace zant::sound {

namespace {

// About 3 minutes of the console's busiest use per ring; the writer empties
// them every 50 ms.
constexpr std::size_t kRingEvents = 4096;
constexpr auto kWriteEvery = std::chrono::milliseconds(50);
// The writer's nice value: below the console's own work, which it must never
// hold up, and still far from idle.
constexpr int kWriterNice = 10;

class Writer {
 public:
  explicit Writer(std::FILE* file) : file_(file), thread_([this] { run(); }) {}
  ~Writer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    std::fclose(file_);
  }

  void push(SoundLog::Thread from, const SoundEvent& e) {
    SpscRing<SoundEvent>& ring = from == SoundLog::Thread::UserInterface ? userInterface_ : producer_;
    if (!ring.push(e)) lost_.fetch_add(1, std::memory_order_relaxed);
  }

 private:
  void run() {
    threads::nameCurrentThread("zant-soundlog");
    // A refusal leaves the writer at normal priority, which only matters on
    // a machine too busy for the console anyway.
    (void)setpriority(PRIO_PROCESS, id_t(gettid()), kWriterNice);
    for (bool last = false; !last;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, kWriteEvery, [this] { return stop_; });
        last = stop_;
      }
      drain(userInterface_);
      drain(producer_);
      if (const std::int64_t lost = lost_.exchange(0, std::memory_order_relaxed); lost > 0) {
        SoundEvent e;
        e.kind = SoundEventKind::Lost;
        e.count = lost;
        write(e);
      }
      std::fflush(file_);
    }
  }

  void drain(SpscRing<SoundEvent>& ring) {
    while (!ring.empty()) write(ring.pop());
  }

  void write(const SoundEvent& e) {
    const std::string line = formatSoundEvent(e);
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
  }

  std::FILE* file_;
  // Written by the user-interface thread, read by the writer; one element:
  // an event.
  SpscRing<SoundEvent> userInterface_{kRingEvents};
  // Written by the pilot producer thread, read by the writer; one element:
  // an event.
  SpscRing<SoundEvent> producer_{kRingEvents};
  // Added to by the recording threads, taken by the writer: events dropped
  // because their ring was full.
  std::atomic<std::int64_t> lost_{0};
  // The session's end, for the writer: under the mutex.
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest is made
};

// Set (with a file open) before on_ turns true, taken after it turns false.
std::atomic<Writer*> writer{nullptr};

}  // namespace

std::atomic<bool> SoundLog::on_{false};

void SoundLog::record(Thread from, SoundEvent e) {
  Writer* w = writer.load(std::memory_order_acquire);
  if (!w) return;
  e.usec = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count();
  w->push(from, e);
}

std::unique_ptr<SoundLog::Session> SoundLog::start(const char* path) {
  if (writer.load(std::memory_order_acquire)) return nullptr;  // one session at a time
  std::FILE* file = std::fopen(path, "w");
  if (!file) {
    std::fprintf(stderr, "zant: sound log %s cannot be written: %s\n", path, std::strerror(errno));
    return nullptr;
  }
  writer.store(new Writer(file), std::memory_order_release);
  on_.store(true, std::memory_order_release);
  return std::unique_ptr<Session>(new Session);
}

std::unique_ptr<SoundLog::Session> SoundLog::startFromEnvironment() {
  const char* path = std::getenv("ZANT_SOUND_LOG");
  if (!path || !*path) return nullptr;
  return start(path);
}

SoundLog::Session::~Session() {
  on_.store(false, std::memory_order_release);
  delete writer.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace zant::sound
