#include "audio/InputConnection.h"

#include "audio/PulseContext.h"
#include "audio/Result.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace zant::sound {

InputConnection::InputConnection(std::string name, BlockReturned returned)
    : name_(std::move(name)), returned_(std::move(returned)) {
  // The sound context is made first, so it outlives every connection, also
  // connections held in static storage.
  PulseContext::instance();
}

InputConnection::~InputConnection() { close(); }

bool InputConnection::streamReady() const { return stream_ && pa_stream_get_state(stream_) == PA_STREAM_READY; }

bool InputConnection::isOpen() const {
  LoopLock lock;
  return streamReady();
}

void InputConnection::onStreamState(pa_stream* s, void* self) {
  auto* me = static_cast<InputConnection*>(self);
  const bool wasReady = me->ready_.load(std::memory_order_acquire);
  if (!PA_STREAM_IS_GOOD(pa_stream_get_state(s))) me->ready_.store(false, std::memory_order_release);
  if (pa_stream_get_state(s) == PA_STREAM_FAILED) {
    me->lastError_.store(pa_context_errno(pa_stream_get_context(s)), std::memory_order_relaxed);
    // A stream on a named input that the server ended while it stayed
    // connected: that input went away (a lost server fails the context
    // first, and its listeners take over).
    if (wasReady && pa_context_get_state(pa_stream_get_context(s)) == PA_CONTEXT_READY) me->deviceGone();
  }
  PulseContext::instance().signal();
}

// A server that moves the stream anyway (one that does not honour
// PA_STREAM_DONT_MOVE) would have it record another input: the stream is
// ended here, as if the input had gone.
void InputConnection::onMoved(pa_stream* s, void* self) {
  auto* me = static_cast<InputConnection*>(self);
  const char* now = pa_stream_get_device_name(s);
  if (me->device_.empty() || (now && me->device_ == now)) return;
  me->ready_.store(false, std::memory_order_release);
  if (pa_stream_disconnect(s) < 0)
    std::fprintf(stderr, "zant: record stream not ended: %s\n",
                 pa_strerror(pa_context_errno(pa_stream_get_context(s))));
  me->deviceGone();
}

void InputConnection::deviceGone() {
  if (!device_.empty() && deviceLost_) deviceLost_();
}

void InputConnection::onRead(pa_stream*, size_t, void* self) { static_cast<InputConnection*>(self)->readAvailable(); }

namespace {

struct SourceLookup {
  bool done = false;
  bool found = false;
};

void onSourceInfo(pa_context*, const pa_source_info* info, int eol, void* self) {
  auto* lookup = static_cast<SourceLookup*>(self);
  if (eol == 0 && info) lookup->found = true;
  if (eol != 0) lookup->done = true;
  PulseContext::instance().signal();
}

// Whether the server knows a source of this name. Some servers accept any
// name for a record stream and quietly record the default source instead.
// With the lock held.
bool sourceExists(PulseContext& pc, const char* name) {
  SourceLookup lookup;
  pa_operation* op = pa_context_get_source_info_by_name(pc.context(), name, &onSourceInfo, &lookup);
  if (!op) return false;
  const bool answered = pc.waitUntil([&lookup] { return lookup.done; }, kAnswerTimeoutMs);
  if (!answered) pa_operation_cancel(op);
  pa_operation_unref(op);
  return lookup.found;
}

}  // namespace

int InputConnection::open(const StreamFormat& format, std::size_t blockSamples, const char* device) {
  close();
  if (const int rc = PulseContext::instance().connect(); rc != kOk) {
    lastError_.store(rc, std::memory_order_relaxed);
    return rc;
  }
  PulseContext& pc = PulseContext::instance();
  LoopLock lock;
  if (!device && !pc.chosenSource().empty()) device = pc.chosenSource().c_str();
  device_ = device ? device : "";
  if (device && !sourceExists(pc, device)) {
    lastError_.store(PA_ERR_NOENTITY, std::memory_order_relaxed);
    return PA_ERR_NOENTITY;
  }
  spec_ = {PA_SAMPLE_S16LE, std::uint32_t(format.sampleRate), std::uint8_t(format.channels)};
  blockSamples_ = blockSamples;
  filled_ = 0;
  lost_ = 0;
  stream_ = pa_stream_new(pc.context(), name_.c_str(), &spec_, nullptr);
  if (!stream_) {
    const int err = pa_context_errno(pc.context());
    lastError_.store(err, std::memory_order_relaxed);
    return err;
  }
  pa_stream_set_state_callback(stream_, &InputConnection::onStreamState, this);
  pa_stream_set_read_callback(stream_, &InputConnection::onRead, this);
  pa_stream_set_moved_callback(stream_, &InputConnection::onMoved, this);
  // Fragments of one block: the default would deliver 2 s at a time.
  pa_buffer_attr attr;
  attr.maxlength = std::uint32_t(-1);
  attr.tlength = attr.prebuf = attr.minreq = std::uint32_t(-1);
  attr.fragsize = std::uint32_t(blockSamples * pa_frame_size(&spec_));
  // A named input is never swapped for another: the server would move the
  // stream to its default when the input goes, and the console would
  // measure that one without a word.
  const auto flags =
      pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_START_CORKED | (device ? PA_STREAM_DONT_MOVE : 0));
  int err = kOk;
  if (pa_stream_connect_record(stream_, device, &attr, flags) < 0) {
    err = pa_context_errno(pc.context());
  } else if (!pc.waitUntil([this] { return !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_)) || streamReady(); },
                           kAnswerTimeoutMs)) {
    err = kTimeout;
  } else if (!streamReady()) {
    err = pa_context_errno(pc.context());
    if (err == kOk) err = PA_ERR_UNKNOWN;
  }
  if (err != kOk) {
    lastError_.store(err, std::memory_order_relaxed);
    dropStream();
    return err;
  }
  lastError_.store(kOk, std::memory_order_relaxed);
  ready_.store(true, std::memory_order_release);
  return kOk;
}

int InputConnection::addBuffer(std::int16_t* samples, std::uint64_t tag) {
  if (!ready_.load(std::memory_order_acquire)) return kNotOpen;
  if (!samples) return kBadArgument;
  if (!queued_.push({samples, tag})) return kQueueFull;
  return kOk;
}

int InputConnection::start() {
  LoopLock lock;
  if (!streamReady()) return kNotOpen;
  pa_operation* op = pa_stream_cork(stream_, 0, nullptr, nullptr);
  if (!op) return pa_context_errno(pa_stream_get_context(stream_));
  pa_operation_unref(op);
  return kOk;
}

int InputConnection::reset() {
  LoopLock lock;
  if (!stream_) return kNotOpen;
  if (streamReady()) {
    if (pa_operation* op = pa_stream_cork(stream_, 1, nullptr, nullptr)) pa_operation_unref(op);
    if (pa_operation* op = pa_stream_flush(stream_, nullptr, nullptr)) pa_operation_unref(op);
  }
  filled_ = 0;
  while (!queued_.empty()) {
    const Queued q = queued_.pop();
    if (returned_) returned_(q.tag, false);
  }
  return kOk;
}

void InputConnection::close() {
  LoopLock lock;
  dropStream();
  queued_.clear();
  filled_ = 0;
}

void InputConnection::dropStream() {
  ready_.store(false, std::memory_order_release);
  if (!stream_) return;
  pa_stream_set_state_callback(stream_, nullptr, nullptr);
  pa_stream_set_read_callback(stream_, nullptr, nullptr);
  pa_stream_set_moved_callback(stream_, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) pa_stream_disconnect(stream_);
  pa_stream_unref(stream_);
  stream_ = nullptr;
}

// Copies every recorded fragment into the queued blocks, in order. A hole in
// the stream (no data, only a length) is dropped; sound that finds no queued
// block is lost, as on a device that ran out of buffers. An empty peek ends
// the loop: no separate size query, as every call into the sound library
// costs a system call of its own (its fork check).
void InputConnection::readAvailable() {
  const void* data = nullptr;
  size_t bytes = 0;
  while (stream_ && pa_stream_peek(stream_, &data, &bytes) == 0 && bytes > 0) {
    if (data) take(static_cast<const std::int16_t*>(data), bytes / sizeof(std::int16_t));
    if (pa_stream_drop(stream_) < 0) return;
  }
}

void InputConnection::take(const std::int16_t* data, std::size_t count) {
  while (count > 0 && !queued_.empty()) {
    Queued& front = queued_.front();
    const std::size_t n = std::min(count, blockSamples_ - filled_);
    std::memcpy(front.samples + filled_, data, n * sizeof(std::int16_t));
    filled_ += n;
    data += n;
    count -= n;
    if (filled_ == blockSamples_) {
      const Queued full = queued_.pop();
      filled_ = 0;
      if (returned_) returned_(full.tag, true);
    }
  }
  lost_ += count;
}

}  // namespace zant::sound
