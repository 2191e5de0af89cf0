// How soon a record follows its sequence through the live path: the
// recogniser as the capture's consumer (LiveRecogniser: the block copied
// into its queue, its own thread woken), fed 1024-sample blocks at the
// capture's pace (one every 46.44 ms, each handed on when its last sample
// has arrived) from a recording of sequences of the three modes in light
// noise, as the console sends them or, with a condition named, as another
// maker's encoder or a radio channel brings them (a condition of
// tests/decode/other_encoders.h: "longer_18pct", "gap_30ms",
// "combined_random", ...). For each sequence recognised right (kind,
// number and modes, its start within 50 ms; the first such record): the
// time the record reached the sink less the instant the sequence's last
// sample arrived, known from where the recording put it, not from the
// recogniser's estimate. Unknown, wrong and extra records, and a second
// right one, are counted, not timed.
//   bench_decode_latency [sequences, default 40] [condition]
// Prints "latency ms over R right records (R right of N sent, ...): median
// M, p90 P, max X", after "condition C: " with a condition; exit status 1
// when no record was right or the condition is unknown.
#include "bench/BenchStats.h"
#include "monitor/LiveRecogniser.h"
#include "tests/decode/decode_support.h"
#include "tests/decode/other_encoders.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

int main(int argc, char** argv) {
  using namespace zant::decode;
  using namespace zant::decode::test;
  using Clock = std::chrono::steady_clock;
  const int count = argc > 1 ? std::atoi(argv[1]) : 40;
  // Every k-th sendable sequence, so that all kinds and modes come.
  std::vector<Sent> all = sendable(), seqs;
  for (int i = 0; i < count; ++i) seqs.push_back(all[std::size_t(i * 37 % int(all.size()))]);
  // Where each sequence's last sample is: the console's own are whole
  // blocks; another encoder's end a gap before the next one starts.
  constexpr std::int64_t kGap = 8000;
  std::vector<std::int64_t> ends;
  std::vector<std::int16_t> input;
  if (argc > 2) {
    std::optional<Condition> condition;
    for (const Condition& c : otherConditions())
      if (std::strcmp(c.name, argv[2]) == 0) condition = c;
    if (!condition) {
      std::printf("latency: FAILED, no condition named %s\n", argv[2]);
      return 1;
    }
    std::vector<SentOther> sent;
    input = toSamples(otherRecording(seqs, sent, *condition, 30.0, 3, kGap));
    for (std::size_t i = 0; i < seqs.size(); ++i)
      ends.push_back(i + 1 < seqs.size() ? seqs[i + 1].start - kGap : std::int64_t(input.size()) - kGap);
    std::printf("condition %s: ", argv[2]);
  } else {
    input = toSamples(noisyRecording(seqs, kGap, 30.0, 3));
    for (const Sent& s : seqs) ends.push_back(s.start + samplesOf(s.seq));
  }

  std::mutex lock;
  // Written by the recogniser's thread, read by main after the run: per
  // sequence sent, the latency of its first right record in milliseconds.
  std::vector<std::optional<double>> latencyMs(seqs.size());
  int unknown = 0, wrong = 0, again = 0;
  Clock::time_point t0;  // the instant sample 0 began at the input
  zant::LiveRecogniser live([&](const Record& r) {
    const auto now = Clock::now();
    const std::lock_guard guard(lock);
    if (std::getenv("ZANT_LATENCY_EACH")) std::fprintf(stderr, "%s\n", toJson(r).c_str());
    if (r.kind == Kind::Unknown) {
      ++unknown;
      return;
    }
    int at = -1;
    for (std::size_t i = 0; i < seqs.size(); ++i)
      if (std::fabs(r.start - double(seqs[i].start) / zant::kSampleRate) < 0.05) at = int(i);
    if (at < 0 || !identifies(r, seqs[std::size_t(at)])) {
      ++wrong;
      return;
    }
    std::optional<double>& latency = latencyMs[std::size_t(at)];
    if (latency) {
      ++again;
      return;
    }
    // Sample n has arrived at t0 + (n + 1) / rate: the last sample, n = end - 1, at t0 + end / rate.
    const double endAt = double(ends[std::size_t(at)]) / zant::kSampleRate;
    latency = std::chrono::duration<double, std::milli>(now - t0).count() - 1000.0 * endAt;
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
  std::vector<double> right;
  for (const auto& l : latencyMs)
    if (l) right.push_back(*l);
  std::printf(
      "latency ms over %zu right records (%zu right of %zu sent; %d unknown, %d wrong or extra, %d right again; "
      "%llu blocks dropped)",
      right.size(), right.size(), seqs.size(), unknown, wrong, again, static_cast<unsigned long long>(live.dropped()));
  if (right.empty()) {
    std::printf(": FAILED, no record right\n");
    return 1;
  }
  std::printf(": median %.1f, p90 %.1f, max %.1f\n", zant::bench::percentile(right, 0.5),
              zant::bench::percentile(right, 0.9), *std::max_element(right.begin(), right.end()));
  return 0;
}
