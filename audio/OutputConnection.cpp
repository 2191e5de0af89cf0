#include "audio/OutputConnection.h"

#include "audio/PulseContext.h"
#include "audio/Result.h"

#include <algorithm>
#include <vector>

namespace zant::sound {

namespace {
constexpr pa_usec_t kPollMaxUsec = 50000;
// Held-back rest plus silence behind it: 2048 frames, the largest graph
// cycle such servers run and a multiple of every smaller one (their cycles
// are powers of two), so nothing is left over. About 93 ms at 22050 Hz.
constexpr std::size_t kTailPadFrames = 2048;
}  // namespace

OutputConnection::OutputConnection(std::string name, BlockDone done) : name_(std::move(name)), done_(std::move(done)) {
  // Room for the few timing questions that can be out at once (a poll's
  // and an underflow's), so asking one allocates nothing.
  questions_.reserve(8);
  // The sound context is made first, so it outlives every connection, also
  // connections held in static storage.
  PulseContext::instance();
}

OutputConnection::~OutputConnection() { close(); }

bool OutputConnection::streamReady() const { return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY; }

bool OutputConnection::isOpen() const {
  LoopLock lock;
  return streamReady();
}

std::size_t OutputConnection::outstanding() const {
  LoopLock lock;
  return pending_.size();
}

void OutputConnection::onStreamState(pa_stream* s, void* self) {
  auto* me = static_cast<OutputConnection*>(self);
  if (pa_stream_get_state(s) == PA_STREAM_FAILED)
    me->lastError_.store(pa_context_errno(pa_stream_get_context(s)), std::memory_order_relaxed);
  PulseContext::instance().signal();
}

void OutputConnection::onTimingUpdate(pa_stream*, int, void* self) {
  auto* me = static_cast<OutputConnection*>(self);
  me->timingKnown_ = true;
  PulseContext::instance().signal();
  me->pollPlayed();
}

int OutputConnection::open(const StreamFormat& format, bool startPaused, OutputBuffering buffering) {
  close();
  buffering_ = buffering;
  if (const int rc = PulseContext::instance().connect(); rc != kOk) {
    lastError_.store(rc, std::memory_order_relaxed);
    return rc;
  }
  PulseContext& pc = PulseContext::instance();
  LoopLock lock;
  // 1. The stream, 16-bit little-endian PCM.
  spec_ = {PA_SAMPLE_S16LE, std::uint32_t(format.sampleRate), std::uint8_t(format.channels)};
  stream_ = pa_stream_new(pc.context(), name_.c_str(), &spec_, nullptr);
  if (!stream_) {
    const int err = pa_context_errno(pc.context());
    lastError_.store(err, std::memory_order_relaxed);
    return err;
  }
  pa_stream_set_state_callback(stream_, &OutputConnection::onStreamState, this);
  pa_stream_set_underflow_callback(stream_, &OutputConnection::onUnderflow, this);
  stagedBytes_ = 0;
  if (buffering_.sendOnRequest) pa_stream_set_write_callback(stream_, &OutputConnection::onWritable, this);
  // 2. The server buffer asked for; the default would give about 2 s. A
  //    mostly idle stream starts with its idle buffer.
  idleBuffer_ = buffering_.idleLatencyUsec != 0 && !keepPrompt_;
  const pa_buffer_attr attr = bufferAttr(idleBuffer_ ? buffering_.idleLatencyUsec : buffering_.latencyUsec);
  const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE |
                                       PA_STREAM_INTERPOLATE_TIMING | (startPaused ? PA_STREAM_START_CORKED : 0));
  int err = kOk;
  // The output chosen for this run, else the server's default.
  const char* sink = pc.chosenSink().empty() ? nullptr : pc.chosenSink().c_str();
  if (pa_stream_connect_playback(stream_, sink, &attr, flags, nullptr, nullptr) < 0) {
    err = pa_context_errno(pc.context());
  } else {
    // 3. Wait for the stream to settle.
    const bool settled = pc.waitUntil(
        [this] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || streamReady(); }, kAnswerTimeoutMs);
    if (!settled)
      err = kTimeout;
    else if (!streamReady())
      err = pa_context_errno(pc.context()) ? pa_context_errno(pc.context()) : PA_ERR_UNKNOWN;
  }
  if (err == kOk) {
    // 4. A burst of writes before the first timing reply can exhaust
    //    libpulse's write-index corrections: wait for that reply first.
    //    A server that does not answer it in time is not usable.
    timingKnown_ = false;
    pa_operation* op = pa_stream_update_timing_info(stream_, &OutputConnection::onTimingUpdate, this);
    if (!op) {
      err = pa_context_errno(pc.context());
    } else {
      if (!pc.waitUntil([this] { return timingKnown_; }, kAnswerTimeoutMs)) {
        pa_operation_cancel(op);
        err = kTimeout;
      }
      pa_operation_unref(op);
    }
  }
  if (err != kOk) {
    lastError_.store(err, std::memory_order_relaxed);
    dropStream();
    return err;
  }
  written_ = 0;
  serverBehind_ = 0;
  pending_.clear();
  silence_.assign(kTailPadFrames * pa_frame_size(&spec_), 0);
  const pa_usec_t stageUsec =
      std::max<pa_usec_t>(buffering_.sendOnRequest ? buffering_.latencyUsec : 0, buffering_.holdUsec);
  staged_.assign(pa_usec_to_bytes(stageUsec, &spec_), 0);
  lastError_.store(kOk, std::memory_order_relaxed);
  return kOk;
}

// The buffer asked of the server for a given latency. prebuf stays at its
// default: with 0 the read index would run past the write index on an
// underrun and later blocks would be lost.
pa_buffer_attr OutputConnection::bufferAttr(std::uint32_t latencyUsec) const {
  pa_buffer_attr attr;
  attr.maxlength = std::uint32_t(-1);
  attr.tlength = std::uint32_t(pa_usec_to_bytes(latencyUsec, &spec_));
  attr.prebuf = std::uint32_t(-1);
  attr.minreq =
      buffering_.requestUsec ? std::uint32_t(pa_usec_to_bytes(buffering_.requestUsec, &spec_)) : std::uint32_t(-1);
  attr.fragsize = std::uint32_t(-1);
  return attr;
}

// The sending buffer asked for again after an idle spell; the answer is not
// waited for here.
int OutputConnection::askSending() {
  idleBuffer_ = false;
  const pa_buffer_attr attr = bufferAttr(buffering_.latencyUsec);
  bufferAnswered_ = false;
  pa_operation* op = pa_stream_set_buffer_attr(stream_, &attr, &OutputConnection::onBufferSet, this);
  if (!op) {
    bufferAnswered_ = true;  // nothing to wait for
    return pa_context_errno(pa_stream_get_context(stream_));
  }
  keep(op);
  return kOk;
}

// Before sound goes out: the sending buffer, and the server's answer to it
// waited for, so the sink runs on it when the sound comes. Asked once:
// whatever the answer, the writes that follow go out (a change the server
// has not confirmed in time still comes before them).
int OutputConnection::wake() {
  if (!streamReady()) return kOk;
  if (idleBuffer_) {
    if (const int rc = askSending(); rc != kOk) return rc;
  }
  if (!PulseContext::instance().waitUntil([this] { return bufferAnswered_ || !streamReady(); }, kAnswerTimeoutMs)) {
    bufferAnswered_ = true;  // waited once: the next sound does not wait again
    return kTimeout;
  }
  return kOk;
}

// Leaves the idle buffer without waiting. Nobody to tell of a refusal: the
// wake before the sound asks again.
void OutputConnection::leaveIdle() {
  if (idleBuffer_ && askSending() != kOk) idleBuffer_ = true;
}

void OutputConnection::prepare() {
  LoopLock lock;
  if (!streamReady() || buffering_.idleLatencyUsec == 0) return;
  leaveIdle();
  armIdleTimer();
}

void OutputConnection::onBufferSet(pa_stream*, int, void* self) {
  static_cast<OutputConnection*>(self)->bufferAnswered_ = true;
  PulseContext::instance().signal();
}

// Nothing outstanding and nothing held: the idle buffer is asked for once
// this has lasted idleAfterUsec.
void OutputConnection::armIdleTimer() {
  if (buffering_.idleLatencyUsec == 0 || keepPrompt_ || idleBuffer_ || holding_ || !pending_.empty()) return;
  PulseContext& pc = PulseContext::instance();
  const pa_usec_t when = pa_rtclock_now() + buffering_.idleAfterUsec;
  if (idleTimer_)
    pa_context_rttime_restart(pc.context(), idleTimer_, when);
  else
    idleTimer_ = pa_context_rttime_new(pc.context(), when, &OutputConnection::onIdleTimer, this);
}

// On the sound thread, which must not wait: the change is asked for, its
// answer not waited for (a wake that follows is answered after it).
void OutputConnection::onIdleTimer(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto* me = static_cast<OutputConnection*>(self);
  if (!me->streamReady() || me->keepPrompt_ || me->idleBuffer_ || me->holding_ || !me->pending_.empty() ||
      me->stagedBytes_ > 0)
    return;
  const pa_buffer_attr attr = me->bufferAttr(me->buffering_.idleLatencyUsec);
  if (pa_operation* op = pa_stream_set_buffer_attr(me->stream_, &attr, nullptr, nullptr)) {
    pa_operation_unref(op);
    me->idleBuffer_ = true;
  }
}

void OutputConnection::keepPrompt(bool on) {
  LoopLock lock;
  keepPrompt_ = on;
  if (!streamReady() || buffering_.idleLatencyUsec == 0) return;
  if (on)
    leaveIdle();
  else
    armIdleTimer();
}

bool OutputConnection::idleBuffered() const {
  LoopLock lock;
  return idleBuffer_;
}

int OutputConnection::serverBuffer(pa_buffer_attr* attr) const {
  LoopLock lock;
  if (!streamReady()) return kNotOpen;
  const pa_buffer_attr* a = pa_stream_get_buffer_attr(stream_);
  if (!a) return pa_context_errno(pa_stream_get_context(stream_));
  *attr = *a;
  return kOk;
}

int OutputConnection::write(const void* data, std::size_t bytes, std::uint64_t tag) {
  LoopLock lock;
  if (!streamReady()) return kNotOpen;
  if (bytes == 0 || bytes % pa_frame_size(&spec_) != 0) return kBadArgument;
  if (pending_.full()) return kQueueFull;
  // A wake the server does not confirm in time still goes before the block.
  [[maybe_unused]] const int woken = wake();
  if (const int rc = send(data, bytes); rc != kOk) return rc;
  written_ += bytes;
  pending_.push({written_, tag});
  if (!pollArmed_) armPoll(buffering_.noticeUsec);
  return kOk;
}

int OutputConnection::padEnd() {
  LoopLock lock;
  if (!streamReady()) return kNotOpen;
  [[maybe_unused]] const int woken = wake();  // as for a write
  if (const int rc = send(silence_.data(), silence_.size()); rc != kOk) return rc;
  written_ += silence_.size();
  return kOk;
}

// Stages the bytes behind those waiting, or sends them (after those
// waiting) when they are not to wait or there is no room.
int OutputConnection::send(const void* data, std::size_t bytes) {
  if ((holding_ || buffering_.sendOnRequest) && bytes <= staged_.size()) {
    if (staged_.size() - stagedBytes_ < bytes) {
      if (const int rc = sendStaged(); rc != kOk) return rc;
    }
    std::copy_n(static_cast<const char*>(data), bytes, staged_.data() + stagedBytes_);
    stagedBytes_ += bytes;
    return kOk;
  }
  if (const int rc = sendStaged(); rc != kOk) return rc;
  if (pa_stream_write(stream_, data, bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0)
    return pa_context_errno(pa_stream_get_context(stream_));
  return kOk;
}

int OutputConnection::sendStaged() {
  if (stagedBytes_ == 0) return kOk;
  const std::size_t bytes = stagedBytes_;
  stagedBytes_ = 0;
  if (pa_stream_write(stream_, staged_.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) {
    const int err = pa_context_errno(pa_stream_get_context(stream_));
    lastError_.store(err, std::memory_order_relaxed);
    return err;
  }
  return kOk;
}

// On the sound thread, which has nobody to tell: a failed send is kept in
// lastError_ by sendStaged, and the next write reports the dead stream.
void OutputConnection::sendStagedUnlessHeld() {
  if (holding_) return;
  [[maybe_unused]] const int rc = sendStaged();
}

// The server asks for data: what waits goes now.
void OutputConnection::onWritable(pa_stream*, std::size_t, void* self) {
  auto* me = static_cast<OutputConnection*>(self);
  if (me->streamReady()) me->sendStagedUnlessHeld();
}

void OutputConnection::hold() {
  LoopLock lock;
  // What is written next goes out on the sending buffer; a wake the server
  // does not confirm in time still goes before it.
  [[maybe_unused]] const int woken = wake();
  holding_ = true;
}

int OutputConnection::release() {
  LoopLock lock;
  holding_ = false;
  if (!streamReady()) return kNotOpen;
  const int rc = sendStaged();
  armIdleTimer();
  return rc;
}

int OutputConnection::pause() {
  LoopLock lock;
  if (!streamReady()) return kNotOpen;
  pa_operation* op = pa_stream_cork(stream_, 1, nullptr, nullptr);
  if (!op) return pa_context_errno(pa_stream_get_context(stream_));
  pa_operation_unref(op);
  return kOk;
}

int OutputConnection::restart() {
  LoopLock lock;
  if (!streamReady()) return kNotOpen;
  if (const int rc = sendStaged(); rc != kOk) return rc;
  pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr);
  if (!op) return pa_context_errno(pa_stream_get_context(stream_));
  pa_operation_unref(op);
  // Start at once even when less than the server's prebuffer is queued.
  if (pa_operation* trig = pa_stream_trigger(stream_, nullptr, nullptr)) pa_operation_unref(trig);
  return kOk;
}

int OutputConnection::reset() {
  LoopLock lock;
  if (!stream_) return kNotOpen;
  // What waits here never reached the server: it is cut with the rest.
  written_ -= stagedBytes_;
  stagedBytes_ = 0;
  // A stream lost with its server plays nothing more: there is nothing to
  // cut, but its blocks still come back.
  if (streamReady()) {
    pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr);
    if (!op) return pa_context_errno(pa_stream_get_context(stream_));
    pa_operation_unref(op);
    // The server's write index falls back to its read index: refresh the
    // clock at once.
    if (pa_operation* t = pa_stream_update_timing_info(stream_, nullptr, nullptr)) pa_operation_unref(t);
  }
  while (!pending_.empty()) {
    const Pending p = pending_.pop();
    if (done_) done_(p.tag);
  }
  if (streamReady()) armIdleTimer();
  return kOk;
}

void OutputConnection::close() {
  LoopLock lock;
  dropStream();
  pending_.clear();
  written_ = 0;
}

void OutputConnection::dropStream() {
  if (poll_) {
    pa_threaded_mainloop_get_api(PulseContext::instance().mainloop())->time_free(poll_);
    poll_ = nullptr;
  }
  pollArmed_ = false;
  if (idleTimer_) {
    pa_threaded_mainloop_get_api(PulseContext::instance().mainloop())->time_free(idleTimer_);
    idleTimer_ = nullptr;
  }
  idleBuffer_ = false;
  bufferAnswered_ = true;
  stagedBytes_ = 0;
  holding_ = false;
  for (pa_operation* op : questions_) {
    pa_operation_cancel(op);
    pa_operation_unref(op);
  }
  questions_.clear();
  if (!stream_) return;
  // The stream lives on until the server confirms the disconnect, and a
  // notice of it may still come meanwhile: none may reach this connection,
  // which may be gone by then.
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_write_callback(stream_, nullptr, nullptr);
  pa_stream_set_underflow_callback(stream_, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

// The server ran dry. Some servers play only whole graph cycles and keep a
// shorter rest back until more data comes: the end of the last block would
// sound only with the next write, and its notice would never come. Ask where
// the read index stands; padHeldTail decides.
void OutputConnection::onUnderflow(pa_stream* s, void* self) {
  auto* me = static_cast<OutputConnection*>(self);
  // Data that waited here is no end: it goes now, or at its release.
  if (me->stagedBytes_ > 0) {
    me->sendStagedUnlessHeld();
    return;
  }
  me->writtenAtUnderflow_ = me->written_;
  me->askTiming(s, &OutputConnection::onUnderflowTiming);
}

void OutputConnection::onUnderflowTiming(pa_stream*, int success, void* self) {
  if (success) static_cast<OutputConnection*>(self)->padHeldTail();
}

// Unplayed bytes left at an underflow, with nothing written since, are a
// held-back rest: silence behind it pushes it out, one graph cycle late. A
// server that plays everything has nothing left here and gets no silence.
void OutputConnection::padHeldTail() {
  const pa_timing_info* ti = streamReady() ? pa_stream_get_timing_info(stream_) : nullptr;
  if (!ti || written_ != writtenAtUnderflow_) return;
  noteServerCount(ti);
  const std::int64_t held = std::int64_t(written_) - serverBehind_ - ti->read_index;
  if (held <= 0 || std::uint64_t(held) >= silence_.size()) return;
  const std::size_t bytes = silence_.size() - std::size_t(held);
  if (pa_stream_write(stream_, silence_.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
  written_ += bytes;
  writtenAtUnderflow_ = written_;
  if (!pollArmed_) armPoll(buffering_.noticeUsec);
}

// A flush moves the server's write index back to its read index: its count
// of bytes runs behind ours by all that was cut since the open.
void OutputConnection::noteServerCount(const pa_timing_info* ti) {
  if (!ti->write_index_corrupt) serverBehind_ = std::int64_t(written_ - stagedBytes_) - ti->write_index;
}

void OutputConnection::armPoll(pa_usec_t delay) {
  PulseContext& pc = PulseContext::instance();
  const pa_usec_t when = pa_rtclock_now() + delay;
  pollArmed_ = true;
  if (poll_) {
    pa_context_rttime_restart(pc.context(), poll_, when);
  } else {
    poll_ = pa_context_rttime_new(pc.context(), when, &OutputConnection::onPoll, this);
  }
}

void OutputConnection::onPoll(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self) {
  auto* me = static_cast<OutputConnection*>(self);
  me->pollArmed_ = false;
  if (!me->streamReady()) return;
  me->sendStagedUnlessHeld();
  // Ask the server where its read index is; the answer hands blocks back.
  me->askTiming(me->stream_, &OutputConnection::onTimingUpdate);
}

// A question whose answer calls back into this connection is kept until it
// is answered, so that dropping the stream can cancel it: the stream lives
// on in the library until the server confirms the disconnect, and an answer
// that came meanwhile would call into a connection that may be gone.
void OutputConnection::askTiming(pa_stream* s, pa_stream_success_cb_t answer) {
  if (pa_operation* op = pa_stream_update_timing_info(s, answer, this)) keep(op);
}

void OutputConnection::keep(pa_operation* op) {
  std::erase_if(questions_, [](pa_operation* q) {
    if (pa_operation_get_state(q) == PA_OPERATION_RUNNING) return false;
    pa_operation_unref(q);
    return true;
  });
  questions_.push_back(op);
}

// Hands back every block whose last byte the server has taken, then sleeps
// until the next one is due. The server's read index is exact; the
// interpolated stream clock is not (it runs on while the stream is held).
void OutputConnection::pollPlayed() {
  const pa_timing_info* ti = streamReady() ? pa_stream_get_timing_info(stream_) : nullptr;
  if (!ti) return;
  noteServerCount(ti);
  std::int64_t played = ti->read_index + serverBehind_;
  // While playing, what the sink still buffers has not been heard yet.
  if (ti->playing) played -= std::int64_t(pa_usec_to_bytes(ti->sink_usec, &spec_));
  while (!pending_.empty() && std::int64_t(pending_.front().endByte) <= played) {
    const Pending p = pending_.pop();
    if (done_) done_(p.tag);
  }
  if (pending_.empty()) {
    armIdleTimer();
    return;
  }
  const std::int64_t ahead = std::int64_t(pending_.front().endByte) - std::max<std::int64_t>(played, 0);
  const pa_usec_t most = std::max<pa_usec_t>(kPollMaxUsec, buffering_.noticeUsec);
  const pa_usec_t wait = ti->playing ? pa_bytes_to_usec(std::uint64_t(ahead), &spec_) : most;
  armPoll(std::clamp<pa_usec_t>(wait + 1000, buffering_.noticeUsec, most));
}

int OutputConnection::latencyUsec(std::uint64_t* usec) const {
  LoopLock lock;
  if (!streamReady()) return kNotOpen;
  pa_usec_t lat = 0;
  int negative = 0;
  if (pa_stream_get_latency(stream_, &lat, &negative) < 0) return pa_context_errno(pa_stream_get_context(stream_));
  *usec = negative ? 0 : lat;
  return kOk;
}

void OutputConnection::onTakenAnswer(pa_stream*, int, void* self) {
  static_cast<OutputConnection*>(self)->takenAnswered_ = true;
  PulseContext::instance().signal();
}

int OutputConnection::serverTaken(std::uint64_t* position) {
  LoopLock lock;
  if (!streamReady()) return kNotOpen;
  takenAnswered_ = false;
  pa_operation* op = pa_stream_update_timing_info(stream_, &OutputConnection::onTakenAnswer, this);
  if (!op) return pa_context_errno(pa_stream_get_context(stream_));
  keep(op);
  if (!PulseContext::instance().waitUntil([this] { return takenAnswered_ || !streamReady(); }, kAnswerTimeoutMs))
    return kTimeout;
  const pa_timing_info* ti = streamReady() ? pa_stream_get_timing_info(stream_) : nullptr;
  if (!ti) return kNotOpen;
  noteServerCount(ti);
  *position = std::uint64_t(std::max<std::int64_t>(ti->read_index + serverBehind_, 0));
  return kOk;
}

std::uint64_t OutputConnection::position() const {
  LoopLock lock;
  return written_;
}

}  // namespace zant::sound
