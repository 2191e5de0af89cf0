#include "monitor/LiveRecogniser.h"

#include "threads/ThreadAffinity.h"
#include "threads/ThreadName.h"

#include <algorithm>

namespace zant {

LiveRecogniser::LiveRecogniser(decode::Recogniser::Sink sink) : recogniser_(std::move(sink)), queue_(kQueuedBlocks) {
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

void LiveRecogniser::streamData(std::span<const std::int16_t> values) {
  if (!accepting_) return;
  while (!values.empty()) {
    Item item;
    item.kind = Item::Data;
    const std::size_t n = std::min<std::size_t>(values.size(), kCaptureBlockSamples);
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
    if (item.kind == Item::Start) recogniser_.reset();
    if (item.kind == Item::Data) recogniser_.feed(std::span<const std::int16_t>(item.samples.data(), item.count));
    if (item.kind == Item::End) recogniser_.finish();
    queue_.pop();
  }
}

}  // namespace zant
