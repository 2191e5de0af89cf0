#include "monitor/ALAudioIn.h"

#include "audio/DeviceError.h"
#include "audio/PulseContext.h"
#include "audio/Result.h"
#include "threads/ThreadName.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>

namespace zant {

TALAudioIn::TALAudioIn(AudioInSettings settings)
    : settings_(std::move(settings)),
      device_("capture", [this](std::uint64_t tag, bool filled) { onBlockReturned(tag, filled); }) {
  captureThread_ = std::thread([this] { captureLoop(); });
  // A sound server that went away and came back: recording resumes by itself.
  reconnectListener_ = sound::PulseContext::instance().addReconnectListener([this] {
    post({NoticeKind::ServerBack, 0, std::chrono::steady_clock::now()});
  });
  // A named input that went away is never replaced by another: the
  // capture waits for an input to appear and tries it.
  device_.setDeviceLost([this] { post({NoticeKind::InputGone, 0, std::chrono::steady_clock::now()}); });
  deviceListener_ =
      sound::PulseContext::instance().addDeviceListener([this](const sound::PulseContext::DeviceEvent& e) {
        if (!e.sink && e.type == PA_SUBSCRIPTION_EVENT_NEW && inputAway_.load(std::memory_order_acquire))
          post({NoticeKind::InputAdded, 0, std::chrono::steady_clock::now()});
      });
}

TALAudioIn::~TALAudioIn() {
  sound::PulseContext::instance().removeReconnectListener(reconnectListener_);
  sound::PulseContext::instance().removeDeviceListener(deviceListener_);
  // 1. Stop if the owner did not; a failing reset cannot be reported here.
  try {
    Stop();
  } catch (const DeviceError& e) {
    std::fprintf(stderr, "zant: %s\n", e.what());
  }
  device_.close();
  // 2. End the capture thread: flag, wake, join. Notices still queued are
  //    dropped unhandled.
  ending_.store(true, std::memory_order_release);
  noticeCount_.release();
  captureThread_.join();
}

StreamFormat TALAudioIn::format() const {
  return {settings_.SampleRate, settings_.Channels, settings_.BitsPerSample, false};
}

// The source to record: null for the system's default ("Default" in any case).
const char* TALAudioIn::deviceName() const {
  return strcasecmp(settings_.DeviceName.c_str(), "DEFAULT") == 0 ? nullptr : settings_.DeviceName.c_str();
}

// One more block of memory in the pool, free for queueing.
void TALAudioIn::addPoolBlock() {
  const std::size_t samples = std::size_t(settings_.BufferSize) * std::size_t(settings_.Channels);
  pool_.push_back(std::make_unique<CaptureBlock>(CaptureBlock{std::vector<std::int16_t>(samples), format()}));
  freeBlocks_.push_back(pool_.size() - 1);
}

bool TALAudioIn::running() const {
  std::lock_guard lock(captureLock_);
  return running_;
}

void TALAudioIn::Start() {
  if (!settings_.Enabled) return;
  // 1. Stream start, on this (the user-interface) thread.
  for (SampleReceiver* c : consumers_) c->streamStart(format());
  std::lock_guard lock(captureLock_);
  // 2. Block memory for the whole queue, before any sound flows.
  while (pool_.size() < std::size_t(kQueuedBlocks)) addPoolBlock();
  running_ = true;
  stopRequested_.store(false, std::memory_order_release);
  ++run_;
  sampleClock_.restart();
  lostCounted_ = 0;
  // 3. Open. A failed open or start leaves capture stopped, so shut-down has
  //    nothing to reset.
  if (const int rc = device_.open(format(), std::size_t(settings_.BufferSize), deviceName()); rc != sound::kOk) {
    running_ = false;
    throw DeviceError(kCantOpen, unsigned(rc));
  }
  // 4. Start.
  if (const int rc = device_.start(); rc != sound::kOk) {
    running_ = false;
    device_.close();
    throw DeviceError(kCantStart, unsigned(rc));
  }
  // 5. The queue of 40 blocks.
  for (int i = 0; i < kQueuedBlocks; ++i) queueBlock();
}

void TALAudioIn::Stop() {
  // 1. Clear running: from here on no block reaches a consumer. The capture
  //    thread sees the request before it queues for the lock, so a backlog
  //    of notices behind a slow consumer cannot keep Stop waiting.
  stopRequested_.store(true, std::memory_order_release);
  {
    std::lock_guard lock(captureLock_);
    if (!running_) return;
    running_ = false;
  }
  // 2. The device hands back every queued block (as notices nobody hands on).
  if (const int rc = device_.reset(); rc != sound::kOk) throw DeviceError(kCantRestart, unsigned(rc));
  // 3. Release the blocks and close.
  {
    std::lock_guard lock(captureLock_);
    releaseAllBlocks();
    device_.close();
  }
  // 4. End of stream.
  for (SampleReceiver* c : consumers_) c->streamEnd();
}

// Sound thread, with the sound layer's lock held: only queue the notice.
void TALAudioIn::onBlockReturned(std::uint64_t tag, bool) {
  post({NoticeKind::Data, tag, std::chrono::steady_clock::now(), device_.lostSamples()});
}

void TALAudioIn::post(const Notice& notice) {
  {
    std::lock_guard lock(noticeLock_);
    notices_.push_back(notice);
  }
  noticeCount_.release();
}

void TALAudioIn::captureLoop() {
  threads::nameCurrentThread("zant-capture");
  priority_.store(threads::raiseCurrentThreadPriority(), std::memory_order_release);
  for (;;) {
    noticeCount_.acquire();
    if (ending_.load(std::memory_order_acquire)) return;
    Notice notice;
    {
      std::lock_guard lock(noticeLock_);
      if (notices_.empty()) continue;
      notice = notices_.front();
      notices_.pop_front();
    }
    if (ending_.load(std::memory_order_acquire)) return;
    if (notice.kind == NoticeKind::Data) handleReturnedBlock(notice);
    if (notice.kind == NoticeKind::ServerBack) reopenAfterServerLoss();
    if (notice.kind == NoticeKind::InputGone) inputGone();
    if (notice.kind == NoticeKind::InputAdded) inputAdded();
  }
}

void TALAudioIn::handleReturnedBlock(const Notice& notice) {
  const std::uint64_t tag = notice.tag;
  if (stopRequested_.load(std::memory_order_acquire)) return;
  std::lock_guard lock(captureLock_);
  // A block handed back by the reset at stop, or one from an earlier run,
  // is left to the stop sequence.
  if (!running_ || (tag >> 32) != run_) return;
  const std::uint64_t index = tag & 0xFFFFFFFFu;
  const auto it = std::find(atDevice_.begin(), atDevice_.end(), index);
  if (it == atDevice_.end()) return;
  HandOffTiming timing{notice.at, std::chrono::steady_clock::now(), {}, {}};
  const CaptureBlock& block = *pool_[index];
  const std::size_t frames = block.samples.size() / std::size_t(std::max(1, block.format.channels));
  // Sound lost before this block still took its time.
  if (notice.lostBefore > lostCounted_) {
    sampleClock_.skip(std::size_t(notice.lostBefore - lostCounted_) / std::size_t(std::max(1, block.format.channels)));
    lostCounted_ = notice.lostBefore;
  }
  handOn(block, SampleClock::wallMicros(sampleClock_.blockArrived(notice.at, frames)));
  timing.consumersOut = std::chrono::steady_clock::now();
  if (!running_) return;
  atDevice_.erase(it);
  freeBlocks_.push_back(index);
  // The device keeps its 40 blocks. Queued with the capture lock still held,
  // so a Stop cannot free the block between listing and queueing it.
  queueBlock();
  if (probe_) {
    timing.requeued = std::chrono::steady_clock::now();
    probe_(timing);
  }
}

// The record stream died with its server; the blocks it held never come
// back. A fresh stream gets a fresh queue of 40.
void TALAudioIn::reopenAfterServerLoss() {
  std::lock_guard lock(captureLock_);
  if (!running_ || stopRequested_.load(std::memory_order_acquire) || device_.isOpen()) return;
  if (const int rc = reopen(); rc != sound::kOk) {
    std::fprintf(stderr, "zant: recording did not resume: %s - %d\n", sound::resultText(rc).c_str(), rc);
    // The server came back without the named input: waited for as one
    // that went away.
    if (rc == PA_ERR_NOENTITY && !device_.device().empty() && !inputAway_.exchange(true, std::memory_order_acq_rel)) {
      announceInput(false, device_.device());
    }
    return;
  }
  if (inputAway_.exchange(false, std::memory_order_acq_rel) && inputNotice_) announceInput(true, device_.device());
}

// A fresh stream with a fresh queue of 40; the capture lock is held.
int TALAudioIn::reopen() {
  releaseAllBlocks();
  device_.close();
  ++run_;
  sampleClock_.restart();
  lostCounted_ = 0;
  int rc = device_.open(format(), std::size_t(settings_.BufferSize), deviceName());
  if (rc == sound::kOk) rc = device_.start();
  if (rc != sound::kOk) {
    device_.close();
    return rc;
  }
  for (int i = 0; i < kQueuedBlocks; ++i) queueBlock();
  return sound::kOk;
}

// The line on standard error and to the notice when the named input goes
// or comes back.
void TALAudioIn::announceInput(bool back, const std::string& input) {
  const std::string line = back ? "input " + input + " is back; the capture resumes"
                                : "input " + input + " is gone; the capture waits for it and measures nothing else";
  std::fprintf(stderr, "zant: %s\n", line.c_str());
  if (inputNotice_) inputNotice_(back, line);
}

// The named input went away while the server stayed: the stream it had is
// over, and no other input takes its place. The consumers get no block
// until it is back (the views stand still, the recogniser and a recording
// wait); the next block they get is the input's again.
void TALAudioIn::inputGone() {
  std::string name;
  {
    std::lock_guard lock(captureLock_);
    if (!running_ || stopRequested_.load(std::memory_order_acquire) || device_.isOpen()) return;
    name = device_.device();
    releaseAllBlocks();
    device_.close();
    inputAway_.store(true, std::memory_order_release);
  }
  announceInput(false, name);
  // It may have come back before the capture noticed.
  inputAdded();
}

// An input appeared: if it is the one the capture waits for, recording
// resumes on it.
void TALAudioIn::inputAdded() {
  std::string name;
  {
    std::lock_guard lock(captureLock_);
    if (!running_ || stopRequested_.load(std::memory_order_acquire) || !inputAway_.load(std::memory_order_acquire))
      return;
    name = device_.device();
    if (const int rc = reopen(); rc != sound::kOk) {
      // Another input came, not ours: keep waiting.
      if (rc != PA_ERR_NOENTITY)
        std::fprintf(stderr, "zant: input %s not reopened: %s - %d\n", name.c_str(), sound::resultText(rc).c_str(), rc);
      return;
    }
    inputAway_.store(false, std::memory_order_release);
  }
  announceInput(true, name);
}

void TALAudioIn::handOn(const CaptureBlock& block, std::int64_t wallMicros) {
  for (SampleReceiver* c : consumers_) {
    try {
      c->streamTime(wallMicros);
      c->streamData(block.samples);
    } catch (...) {
      // A consumer's failure costs only its own work on this block.
    }
  }
  handedOn_.fetch_add(1, std::memory_order_acq_rel);
}

// With the capture lock held. A block the device refuses (its stream died
// with the server) stays free: it would never come back, and a fresh stream
// gets a fresh queue of its own.
void TALAudioIn::queueBlock() {
  if (freeBlocks_.empty()) addPoolBlock();
  const std::uint64_t index = freeBlocks_.back();
  if (device_.addBuffer(pool_[index]->samples.data(), (run_ << 32) | index) != sound::kOk) return;
  freeBlocks_.pop_back();
  atDevice_.push_back(index);
}

void TALAudioIn::releaseAllBlocks() {
  for (const std::uint64_t index : atDevice_) freeBlocks_.push_back(index);
  atDevice_.clear();
}

}  // namespace zant
