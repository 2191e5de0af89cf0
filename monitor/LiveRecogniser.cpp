#include "monitor/LiveRecogniser.h"

#include "threads/ThreadAffinity.h"
#include "threads/ThreadName.h"

#include <algorithm>
#include <cmath>

namespace zant {

LiveRecogniser::LiveRecogniser(decode::Recogniser::Sink sink)
    : sink_(std::move(sink)),
      recogniser_([this](const decode::Record& r) { deliver(r); }),
      anchors_(kAnchors),
      queue_(kQueuedBlocks) {
  thread_ = std::thread([this] { run(); });
}

LiveRecogniser::~LiveRecogniser() {
  ending_.store(true, std::memory_order_release);
  items_.release();
  thread_.join();
}

void LiveRecogniser::post(Item& item) {
  item.processor = std::int16_t(threads::currentProcessor());
  if (!queue_.push(item)) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  items_.release();
}

void LiveRecogniser::streamStart(const StreamFormat& format) {
  accepting_ = format.sampleRate == kSampleRate && format.channels == 1 && !format.spectrum;
  Item item;
  item.kind = Item::Start;
  post(item);
}

void LiveRecogniser::streamTime(std::int64_t wallMicros) { nextWallMicros_ = wallMicros; }

void LiveRecogniser::streamData(std::span<const std::int16_t> values) {
  const std::int64_t wallMicros = nextWallMicros_;
  nextWallMicros_ = 0;
  if (!accepting_) return;
  std::int64_t offset = 0;  // samples of this call already posted
  while (!values.empty()) {
    Item item;
    item.kind = Item::Data;
    if (wallMicros != 0) item.wallMicros = wallMicros + offset * 1000000 / kSampleRate;
    const std::size_t n = std::min<std::size_t>(values.size(), kCaptureBlockSamples);
    offset += std::int64_t(n);
    std::copy_n(values.begin(), n, item.samples.begin());
    item.count = std::uint16_t(n);
    post(item);
    values = values.subspan(n);
  }
}

void LiveRecogniser::streamEnd() {
  Item item;
  item.kind = Item::End;
  post(item);
}

void LiveRecogniser::run() {
  threads::nameCurrentThread("zant-decode");
  for (;;) {
    items_.acquire();
    if (ending_.load(std::memory_order_acquire)) return;
    if (queue_.empty()) continue;
    const Item& item = queue_.front();
    // The capture thread wakes this one for every block and this one works
    // a few microseconds: on the capture thread's processor the wake-up
    // stays there, instead of waking the other processor each time (which
    // costs several times the work). Followed when the capture thread moves.
    if (item.processor != processor_ && threads::keepCurrentThreadOn(item.processor)) processor_ = item.processor;
    if (item.kind == Item::Start) {
      recogniser_.reset();
      anchorHead_ = anchorCount_ = 0;
      fed_ = 0;
    }
    if (item.kind == Item::Data) feed(item);
    if (item.kind == Item::End) recogniser_.finish();
    queue_.pop();
  }
}

void LiveRecogniser::feed(const Item& item) {
  if (item.wallMicros != 0) {
    anchors_[(anchorHead_ + anchorCount_) % kAnchors] = {fed_, item.wallMicros};
    if (anchorCount_ < kAnchors)
      ++anchorCount_;
    else
      anchorHead_ = (anchorHead_ + 1) % kAnchors;
  }
  // Counted before the feed: a record delivered inside it may start in
  // this block.
  fed_ += item.count;
  recogniser_.feed(std::span<const std::int16_t>(item.samples.data(), item.count));
}

// The record's first sample is timed from the newest block that begins at
// or before it: blocks the queue dropped, or a stream reopened after a
// server loss, leave no error behind them.
void LiveRecogniser::deliver(decode::Record record) {
  if (anchorCount_ > 0) {
    const double first = record.start * kSampleRate;
    const Anchor* from = &anchors_[anchorHead_];
    for (std::size_t k = anchorCount_; k-- > 0;) {
      const Anchor& a = anchors_[(anchorHead_ + k) % kAnchors];
      if (double(a.sample) <= first) {
        from = &a;
        break;
      }
    }
    record.time = from->wallMicros + std::llround((first - double(from->sample)) * 1e6 / kSampleRate);
  }
  if (sink_) sink_(record);
}

}  // namespace zant
