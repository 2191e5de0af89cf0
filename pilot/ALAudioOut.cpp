#include "pilot/ALAudioOut.h"

#include "audio/DeviceError.h"
#include "audio/PulseContext.h"
#include "audio/Result.h"
#include "pilot/PilotFormat.h"

#include <algorithm>

namespace zant {

using sound::SoundEventKind;
using sound::SoundLog;

TALAudioOut::TALAudioOut()
    : pool_(kPoolBlocks, pilot::kBlockSamples),
      written_(kPoolBlocks),
      notifier_([this](std::uint64_t tag) { blockDone(tag); }),
      connection_("ZANT pilot", [this](std::uint64_t tag) { notifier_.post(tag); }) {}

// Shut-down: the connection is closed (its tail cut), its thread joined.
TALAudioOut::~TALAudioOut() {
  std::lock_guard device(deviceMutex_);
  if (!open_) return;
  try {
    closeConnection();
  } catch (const DeviceError&) {
  }
}

void TALAudioOut::setEnabled(bool on) {
  if (on == Enabled()) return;
  if (!on) {
    enabled_.store(false, std::memory_order_release);
    if (SoundLog::on()) {
      std::lock_guard device(deviceMutex_);
      logEvent(SoundLog::Thread::UserInterface, SoundEventKind::PilotOff, false);
    }
    return;
  }
  std::lock_guard device(deviceMutex_);
  enabled_.store(true, std::memory_order_release);
  started_ = false;
  queuedMs_ = 0;
  paused_ = true;
  ended_ = false;
  // Without a stored format the generator never ran: nothing to open.
  if (!format_) return;
  if (open_) closeConnection();
  openConnection();
}

void TALAudioOut::streamStart(const StreamFormat& format) {
  std::lock_guard device(deviceMutex_);
  format_ = pilot::ExtensibleFormat::pcm(format);
}

void TALAudioOut::streamData(std::span<const std::int16_t> block) {
  if (!Enabled()) return;
  std::lock_guard device(deviceMutex_);
  queueBlock(block);
}

void TALAudioOut::streamEnd() {
  std::lock_guard device(deviceMutex_);
  if (!Enabled()) {
    format_.reset();
    return;
  }
  // No connection (none opened, or its open failed and was reported):
  // nothing to start.
  if (!open_) return;
  ended_ = true;
  // The last block sounds whole, also on servers that play whole cycles.
  // A pad refused by a dead connection changes nothing that can be heard;
  // the next switch-on opens a fresh one.
  [[maybe_unused]] const int padded = connection_.padEnd();
  if (SoundLog::on()) logEvent(SoundLog::Thread::UserInterface, SoundEventKind::PilotEnd, true);
  // A stream shorter than the prefill is still heard in full.
  if (!started_ && paused_) {
    if (const int rc = connection_.restart(); rc != sound::kOk) throw DeviceError(kCantRestart, unsigned(rc));
    started_ = true;
    if (SoundLog::on()) logEvent(SoundLog::Thread::UserInterface, SoundEventKind::PilotPlay, true);
  }
}

// Opening a connection; the device mutex is held. A failed open leaves no
// connection: blocks that arrive are dropped at once, and the next
// switch-on tries to open again.
void TALAudioOut::openConnection() {
  auto fail = [this](int rc) {
    {
      std::lock_guard lock(connectionMutex_);
      open_ = false;
    }
    notifier_.stop();
    throw DeviceError(kCantOpen, unsigned(rc));
  };
  // 1. Marked open, and its notification thread ready for done notices.
  {
    std::lock_guard lock(connectionMutex_);
    open_ = true;
  }
  notifier_.start();
  // 2. The server, asked once: one that does not answer fails the open
  //    after one short wait instead of one per question below.
  if (const int rc = sound::PulseContext::instance().connect(); rc != sound::kOk) fail(rc);
  // 3. Opened held, with the stored format. The prefill keeps about 300 ms
  //    queued anyway: a server buffer of that size and a look at the clock
  //    every 100 ms cost far fewer wake-ups than the short buffer the tones
  //    need. Not on PipeWire: a tone stream joining with a shorter graph
  //    cycle than the pilot's shortens the cycle under the pilot's feet,
  //    which breaks the pilot, so there it asks for the tones' sending
  //    buffer: 256-frame cycles, the longest that a call joining leaves
  //    alone. With the long buffer, blocks also wait in the connection
  //    until the server asks for about 100 ms at once, so a block costs no
  //    wake-up of the sound thread of its own.
  const bool longBuffer = !sound::PulseContext::instance().runsOnPipeWire();
  sound::OutputBuffering buffering{sound::kPromptLatencyUsec, 100000u};
  if (longBuffer) {
    buffering.latencyUsec = (PrefillInterval + 50) * 1000u;
    buffering.sendOnRequest = true;
    buffering.requestUsec = 100000u;
  }
  if (const int rc = connection_.open(format_->streamFormat(), /*startPaused=*/true, buffering); rc != sound::kOk)
    fail(rc);
  ++connections_;
  if (SoundLog::on()) logEvent(SoundLog::Thread::UserInterface, SoundEventKind::PilotOpen, false);
  // 4. Held until the prefill is complete.
  if (const int prc = connection_.pause(); prc != sound::kOk) throw DeviceError(kCantPause, unsigned(prc));
}

// Closing a connection; the device mutex is held. A failed reset is
// reported, but only after the connection is released: a dead connection
// left open could never be replaced by a later switch-on.
void TALAudioOut::closeConnection() {
  // 1. No more notices: the waiting ones are dropped, later ones ignored.
  {
    std::lock_guard lock(connectionMutex_);
    notifier_.discard();
    open_ = false;
  }
  // 2. Playback stops at once; the tail still queued is cut.
  if (SoundLog::on()) logEvent(SoundLog::Thread::UserInterface, SoundEventKind::PilotClose, true);
  const int rc = connection_.reset();
  // 3. The notification thread ends.
  notifier_.stop();
  // 4. Every block still out comes back to the pool.
  {
    std::lock_guard lock(connectionMutex_);
    while (!written_.empty()) pool_.give(written_.pop().block);
  }
  // 5. The connection ends.
  connection_.close();
  started_ = false;
  ended_ = false;
  if (rc != sound::kOk) throw DeviceError(kCantRestart, unsigned(rc));
}

// Queueing one block, on the producer thread; the device mutex is held.
// Failures are dropped here: the producer goes on with the next block.
void TALAudioOut::queueBlock(std::span<const std::int16_t> samples) {
  if (samples.empty() || samples.size() > pool_.blockSamples()) return;
  {
    // A pooled block, filled, written and listed under the connection
    // lock, so its done notice cannot come before it is listed.
    std::lock_guard lock(connectionMutex_);
    if (!open_) return;
    const int index = pool_.take();
    if (index < 0) return;
    const auto block = pool_.block(index);
    std::copy(samples.begin(), samples.end(), block.begin());
    const std::uint64_t tag = ++nextTag_;
    const int rc = connection_.write(block.data(), samples.size_bytes(), tag);
    if (SoundLog::on()) {
      // The position is read under the connection's lock, as the write has
      // just taken it; the log itself never waits.
      const std::int64_t end = std::int64_t(connection_.position());
      const std::int64_t bytes = std::int64_t(samples.size_bytes());
      SoundLog::record(SoundLog::Thread::PilotProducer, {.kind = SoundEventKind::PilotBlock,
                                                         .id = connections_,
                                                         .pos = rc == sound::kOk ? end - bytes : end,
                                                         .bytes = bytes,
                                                         .rc = rc});
    }
    if (rc != sound::kOk) {
      pool_.give(index);
      return;
    }
    written_.push({tag, index});
  }
  // Until playback starts, the block's whole milliseconds count toward the
  // prefill; once more than the prefill is queued, playback starts.
  if (started_) return;
  const int rate = std::max(1, int(format_->samplesPerSec));
  const std::size_t frames = samples.size() / std::max<std::size_t>(1, format_->channels);
  queuedMs_ += pilot::wholeMs(frames, rate);
  if (queuedMs_ <= PrefillInterval) return;
  paused_ = false;
  if (connection_.restart() == sound::kOk) {
    started_ = true;
    if (SoundLog::on()) logEvent(SoundLog::Thread::PilotProducer, SoundEventKind::PilotPlay, true);
  }
}

// A block handed back, on the notification thread. Notices come in write
// order, so it is the oldest listed block.
void TALAudioOut::blockDone(std::uint64_t tag) {
  std::lock_guard lock(connectionMutex_);
  if (written_.empty() || written_.front().tag != tag) return;
  pool_.give(written_.pop().block);
}

void TALAudioOut::logEvent(SoundLog::Thread from, SoundEventKind kind, bool withPosition) {
  SoundLog::record(from, {.kind = kind,
                          .id = connections_,
                          .pos = withPosition ? std::int64_t(connection_.position()) : std::int64_t(-1)});
}

TALAudioOut::State TALAudioOut::state() const {
  std::lock_guard device(deviceMutex_);
  if (!open_) return State::NoConnection;
  if (ended_) return State::Draining;
  return started_ ? State::Playing : State::Prefilling;
}

std::size_t TALAudioOut::outstandingBlocks() const {
  std::lock_guard lock(connectionMutex_);
  return written_.size();
}

}  // namespace zant
