/*
 * Carries captured sound into files across three threads. start() and stop() queue a command, with
 * the file to open or none to close, and set armed_ to the recording's number or 0. The capture
 * thread stamps each block with that number and its stream position and queues it; run() takes the
 * commands, drains the queue and only then closes stopped recordings. The number ties the sides
 * together: it leads a block to its file and tells position() whether the capture has begun the
 * current recording.
 */
#include "monitor/CaptureRecorder.h"

#include "threads/ThreadName.h"

#include <algorithm>

namespace zant {

CaptureRecorder::CaptureRecorder(Failure failure) : failure_(std::move(failure)), queue_(kQueuedBlocks) {
  thread_ = std::thread([this] { run(); });
}

// The last pass still takes the commands, drains the queue and finishes the files left open, so a
// running recording needs no stop() first.
CaptureRecorder::~CaptureRecorder() {
  ending_.store(true, std::memory_order_release);
  wake_.release();
  thread_.join();
}

std::uint64_t CaptureRecorder::start(std::unique_ptr<SoundFileWriter> file) {
  // Numbers begin at 1, which leaves 0 free to mean that nothing is armed.
  const std::uint64_t number = ++lastNumber_;
  {
    std::lock_guard lock(controlLock_);
    commands_.push_back({number, std::move(file)});
  }
  // After the file is handed over: a block the capture queues for this
  // recording finds it.
  armed_.store(number, std::memory_order_release);
  return number;
}

void CaptureRecorder::stop() {
  const std::uint64_t number = armed_.load(std::memory_order_relaxed);
  if (number == 0) return;
  // Disarmed before the close is queued, so the capture's next calls queue nothing; a block it is
  // pushing at this moment may still come too late, and write() then ignores it.
  armed_.store(0, std::memory_order_release);
  {
    std::lock_guard lock(controlLock_);
    commands_.push_back({number, nullptr});
  }
  wake_.release();
}

std::optional<double> CaptureRecorder::position(double streamSeconds) const {
  const std::uint64_t number = armed_.load(std::memory_order_relaxed);
  // Until the first block arrives, begun_ holds an older number and begunAt_ belongs to that one.
  // The acquire pairs with the release in streamData(), so a matching number comes with its own
  // start sample.
  if (number == 0 || begun_.load(std::memory_order_acquire) != number) return std::nullopt;
  const double at = streamSeconds - double(begunAt_.load(std::memory_order_relaxed)) / kSampleRate;
  if (at < 0) return std::nullopt;
  return at;
}

double CaptureRecorder::recordedSeconds() const {
  const std::uint64_t number = armed_.load(std::memory_order_relaxed);
  if (number == 0 || begun_.load(std::memory_order_acquire) != number) return 0.0;
  return double(handed_.load(std::memory_order_relaxed)) / kSampleRate;
}

void CaptureRecorder::waitIdle() {
  std::unique_lock lock(controlLock_);
  // The ticket is taken under the lock, which is then let go so that the writer can record its
  // finished pass.
  const std::uint64_t ticket = ++waitsAsked_;
  lock.unlock();
  wake_.release();
  lock.lock();
  caughtUp_.wait(lock, [&] { return waitsDone_ >= ticket; });
}

void CaptureRecorder::streamStart(const StreamFormat& format) {
  accepting_ = format.sampleRate == kSampleRate && format.channels == 1 && !format.spectrum;
  streamSample_ = 0;
  feeding_ = 0;
}

void CaptureRecorder::streamData(std::span<const std::int16_t> values) {
  if (!accepting_) return;
  const std::uint64_t number = armed_.load(std::memory_order_acquire);
  if (number != 0) {
    if (number != feeding_) {
      // The first block of a recording: where it begins in the stream.
      feeding_ = number;
      feedingFirst_ = streamSample_;
      begunAt_.store(streamSample_, std::memory_order_relaxed);
      handed_.store(0, std::memory_order_relaxed);
      begun_.store(number, std::memory_order_release);
      // One short of the limit, so the first block queued wakes the writer at once and the file is
      // begun without waiting for three more.
      sinceWake_ = kBlocksPerWake - 1;
    }
    push(values);
    // Includes dropped blocks, since push() advances streamSample_ before it tries the queue.
    handed_.store(streamSample_ - feedingFirst_, std::memory_order_relaxed);
  } else {
    // Counted without a recording too, so that a later one knows its true place in the stream.
    streamSample_ += std::int64_t(values.size());
  }
}

void CaptureRecorder::push(std::span<const std::int16_t> values) {
  while (!values.empty()) {
    Item item;
    item.recording = feeding_;
    item.first = feedingFirst_;
    item.at = streamSample_;
    const std::size_t n = std::min<std::size_t>(values.size(), kCaptureBlockSamples);
    std::copy_n(values.begin(), n, item.samples.begin());
    item.count = std::uint16_t(n);
    streamSample_ += std::int64_t(n);
    values = values.subspan(n);
    if (!queue_.push(item)) {
      dropped_.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    if (++sinceWake_ >= kBlocksPerWake) {
      sinceWake_ = 0;
      wake_.release();
    }
  }
}

void CaptureRecorder::streamEnd() {
  // What is queued goes to the file now, not at the next wake.
  wake_.release();
}

void CaptureRecorder::run() {
  threads::nameCurrentThread("zant-record");
  for (;;) {
    wake_.acquire();
    const bool ending = ending_.load(std::memory_order_acquire);
    takeCommands();
    while (!queue_.empty()) {
      const Item& item = queue_.front();
      // A block of a recording whose file was handed over after the last
      // look at the commands.
      if (!find(item.recording)) takeCommands();
      write(item);
      // Released only after the write: item refers to the queue's own slot, which the capture may
      // fill again from here on.
      queue_.pop();
    }
    // Recordings stopped: every block queued before the stop is written.
    for (const std::uint64_t number : closing_) {
      if (Open* open = find(number)) finish(*open);
    }
    closing_.clear();
    // finish() and fail() only clear the file pointer, so entries are removed here, when no
    // pointer from find() is in use.
    std::erase_if(files_, [](const Open& o) { return !o.file; });
    if (ending) {
      for (Open& open : files_) finish(open);
      files_.clear();
    }
    {
      std::lock_guard lock(controlLock_);
      waitsDone_ = waitsAsked_;
    }
    caughtUp_.notify_all();
    if (ending) return;
  }
}

void CaptureRecorder::takeCommands() {
  std::lock_guard lock(controlLock_);
  for (Command& c : commands_) {
    if (c.file) {
      files_.push_back({c.recording, std::move(c.file)});
    } else {
      closing_.push_back(c.recording);
    }
  }
  commands_.clear();
}

CaptureRecorder::Open* CaptureRecorder::find(std::uint64_t recording) {
  for (Open& open : files_)
    if (open.recording == recording && open.file) return &open;
  return nullptr;
}

void CaptureRecorder::write(const Item& item) {
  Open* open = find(item.recording);
  if (!open) return;  // stopped, or failed: the block comes too late
  // Starting at item.first, not item.at, makes a lost first block count as a gap: first 1000 and
  // at 3048 give 2048 samples of silence.
  if (open->next < 0) open->next = item.first;
  // Blocks the queue had no room for are silence in the file.
  if (item.at > open->next && !open->file->writeSilence(item.at - open->next)) return fail(*open);
  if (item.at < open->next) return;
  if (!open->file->write(std::span(item.samples.data(), item.count))) return fail(*open);
  open->next = item.at + item.count;
  open->sinceHeader += item.count;
  if (open->sinceHeader >= kHeaderEverySamples) {
    open->sinceHeader = 0;
    if (!open->file->keepReadable()) return fail(*open);
  }
}

void CaptureRecorder::finish(Open& open) {
  if (!open.file) return;
  if (!open.file->close() && failure_) failure_(open.recording, open.file->path(), open.file->fault());
  open.file.reset();
}

// Clearing the file makes find() pass over this recording, so its remaining blocks are ignored and
// the failure is reported once, even if stop() follows.
void CaptureRecorder::fail(Open& open) {
  const std::string why = open.file->fault();
  // What the library can still finish of the file stays readable; its own
  // fault adds nothing to the first.
  (void)open.file->close();
  if (failure_) failure_(open.recording, open.file->path(), why);
  open.file.reset();
}

}  // namespace zant
