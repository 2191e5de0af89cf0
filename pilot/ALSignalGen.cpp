#include "pilot/ALSignalGen.h"

#include "audio/SoundLog.h"
#include "pilot/MillisecondTimer.h"
#include "threads/ThreadAffinity.h"
#include "threads/ThreadName.h"

#include <cmath>

namespace zant {

using sound::SoundEventKind;
using sound::SoundLog;

TALSignalGen::TALSignalGen() : TALSignalGen(&pilot::MillisecondTimer::instance()) {}

TALSignalGen::TALSignalGen(pilot::TickSource* ticks) : ticks_(ticks) {}

// Shut-down stops the clock and the producer; no end of stream goes out,
// the components downstream are being taken down as well.
TALSignalGen::~TALSignalGen() {
  if (enabled_) stop();
}

void TALSignalGen::setEnabled(bool on) {
  if (on == enabled_) return;
  if (on) {
    start();
    return;
  }
  stop();
  if (output_) output_->streamEnd();
}

void TALSignalGen::start() {
  // 1. Every switch-on starts the tone at the same phase.
  {
    std::lock_guard lock(toneMutex_);
    tone_.start(Frequency, kSampleRate, Amplitude, Phase);
  }
  ++run_;
  if (SoundLog::on())
    SoundLog::record(SoundLog::Thread::UserInterface,
                     {.kind = SoundEventKind::PilotGenOn, .id = run_, .hz = std::llround(Frequency), .amp = Amplitude});
  enabled_ = true;
  // 2. The stream format goes downstream before any block.
  if (output_) output_->streamStart(pilot::pilotFormat());
  // 3. A fresh clock (accumulator 0) on the tick source, and its producer.
  clock_ = std::make_unique<pilot::BlockClock>(pilot::blockInterval(kSampleRate, pilot::kBlockSamples));
  ticks_->add(clock_.get());
  producer_ = std::thread([this] { produce(); });
}

void TALSignalGen::stop() {
  // 1. No more ticks reach the clock (the timer ends with its last clock).
  ticks_->remove(clock_.get());
  // 2. The producer finishes the block in hand, if any, and ends. No lock
  //    is held here, so a block being produced cannot block this join.
  clock_->stop();
  producer_.join();
  clock_.reset();
  enabled_ = false;
  if (SoundLog::on())
    SoundLog::record(SoundLog::Thread::UserInterface, {.kind = SoundEventKind::PilotGenOff, .id = run_});
}

// The producer thread: one block per clock signal; pending signals are
// worked off back to back. A receiver's failure is dropped, the next block
// goes on as usual.
void TALSignalGen::produce() {
  threads::nameCurrentThread("zant-pilot");
  // On the timer's processor, its signal wakes this thread without waking
  // a second processor.
  threads::keepCurrentThreadOn(ticks_->processor());
  for (std::int64_t made = 0; clock_->waitBlock(); ++made) {
    {
      std::lock_guard lock(toneMutex_);
      tone_.fill(block_);
    }
    if (SoundLog::on())
      SoundLog::record(SoundLog::Thread::PilotProducer,
                       {.kind = SoundEventKind::PilotGenBlock, .id = run_, .block = made});
    if (!output_) continue;
    try {
      output_->streamData(block_);
    } catch (...) {
    }
  }
}

}  // namespace zant
