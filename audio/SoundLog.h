#pragma once
// SoundLog: with ZANT_SOUND_LOG=<file> in the environment, the console writes
// every sound event (SoundEvent) to that file, one line each, so the soak can
// check the recording against what was really played. Without it nothing is
// recorded: on() is one relaxed load, and call sites gather nothing before
// it says yes.
//
// Threads: the user-interface thread records the tone sequences, the pilot
// generator's switches and the pilot connection's open, end, off and close;
// the pilot producer thread (one at a time: each switch-on starts the next
// after the last has been joined) records the generator's blocks, their
// writes, and the connection's start once its prefill is in. Each of the two
// has a ring of its own: a push copies the event and never waits; a full ring
// drops it and counts it. A writer thread at low priority takes the events
// from both rings every 50 ms and writes their lines. The order of lines from
// one ring is the order of its events; lines of the two rings interleave only
// roughly, so an event names the sequence, run or connection it belongs to.
#include "audio/SoundEvent.h"

#include <atomic>
#include <memory>

namespace zant::sound {

class SoundLog {
 public:
  enum class Thread { UserInterface, PilotProducer };

  static bool on() { return on_.load(std::memory_order_relaxed); }
  // Records the event (its clock is set here); call only when on().
  static void record(Thread from, SoundEvent e);

  // While a session lives, the log is on. End it only after every thread
  // that records has stopped: what is left is written and the file closed.
  class Session {
   public:
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

   private:
    friend class SoundLog;
    Session() = default;
  };
  // A session writing to the file named by ZANT_SOUND_LOG; none when it is
  // not set, or the file cannot be made (said on standard error).
  static std::unique_ptr<Session> startFromEnvironment();
  // A session writing to `path`; none when the file cannot be made.
  static std::unique_ptr<Session> start(const char* path);

 private:
  static std::atomic<bool> on_;
};

}  // namespace zant::sound
