// How soon a record follows its sequence through the live path: the
// recogniser as the capture's consumer (LiveRecogniser: the block copied
// into its queue, its own thread woken), fed 1024-sample blocks at the
// capture's pace (one every 46.44 ms, each handed on when its last sample
// has arrived) from a recording of sequences of the three modes in light
// noise. For each record: the time it reached the sink less the time the
// sequence's last tone ended at the input (its last sample's instant).
//   bench_decode_latency [sequences, default 40]
// Prints "latency ms over N records: median M, p90 P, max X".
#include "decode/LiveRecogniser.h"
#include "tests/decode/decode_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

int main(int argc, char** argv) {
  using namespace zant::decode;
  using namespace zant::decode::test;
  using Clock = std::chrono::steady_clock;
  const int count = argc > 1 ? std::atoi(argv[1]) : 40;
  // Every k-th sendable sequence, so that all kinds and modes come.
  std::vector<Sent> all = sendable(), seqs;
  for (int i = 0; i < count; ++i) seqs.push_back(all[std::size_t(i * 37 % int(all.size()))]);
  const std::vector<std::int16_t> input = toSamples(noisyRecording(seqs, 8000, 30.0, 3));

  std::mutex lock;
  std::vector<double> latencyMs;
  Clock::time_point t0;  // the instant of sample 0 at the input
  int right = 0;
  LiveRecogniser live([&](const Record& r) {
    const auto now = Clock::now();
    const std::lock_guard guard(lock);
    const double endAt = double(r.endSample) / zant::kSampleRate;
    latencyMs.push_back(std::chrono::duration<double, std::milli>(now - t0).count() - 1000.0 * endAt);
    for (const Sent& s : seqs)
      if (identifies(r, s) && std::fabs(r.start - double(s.start) / zant::kSampleRate) < 0.01) ++right;
    if (std::getenv("ZANT_LATENCY_EACH")) std::fprintf(stderr, "%.1f ms %s\n", latencyMs.back(), toJson(r).c_str());
  });
  live.streamStart(zant::StreamFormat{});
  const std::size_t blocks = input.size() / 1024;
  t0 = Clock::now();
  for (std::size_t b = 0; b < blocks; ++b) {
    // Block b is whole when its last sample has arrived.
    const auto due = t0 + std::chrono::duration_cast<Clock::duration>(
                              std::chrono::duration<double>(double((b + 1) * 1024) / zant::kSampleRate));
    std::this_thread::sleep_until(due);
    live.streamData(std::span<const std::int16_t>(input).subspan(b * 1024, 1024));
  }
  live.streamEnd();
  // The queue drains within a block or two.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::lock_guard guard(lock);
  std::vector<double> sorted = latencyMs;
  std::sort(sorted.begin(), sorted.end());
  if (sorted.empty()) {
    std::printf("no records\n");
    return 1;
  }
  auto pct = [&](double p) { return sorted[std::min(sorted.size() - 1, std::size_t(p * double(sorted.size())))]; };
  std::printf(
      "latency ms over %zu records (%d right of %zu sent, %llu blocks dropped): median %.1f, p90 %.1f, max %.1f\n",
      sorted.size(), right, seqs.size(), static_cast<unsigned long long>(live.dropped()), pct(0.5), pct(0.9),
      sorted.back());
  return 0;
}
