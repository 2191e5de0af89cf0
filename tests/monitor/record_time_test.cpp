// The time of day of a recognised call against the private sound server:
// a call played into the null sink at a noted instant comes back from the
// capture with "time" within a few milliseconds of that instant (no later
// than the sink can have taken it), however late the recogniser reports it.
#include "decode/Record.h"
#include "monitor/ALAudioIn.h"
#include "monitor/LiveRecogniser.h"
#include "plan/Sequences.h"
#include "plan/ToneSynth.h"
#include "support/MonitorTap.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace zant {
namespace {

using namespace std::chrono_literals;

// A call as the console plays it (channel 12 of mode 0), then a second of
// silence, so that the recogniser sees it end.
std::vector<std::int16_t> channelCall() {
  const ToneSequence s = channelSequence(0, 12);
  const std::int32_t total = std::int32_t(s.blocks) * kToneBlockSamples;
  const std::int32_t sw = std::int32_t(s.firstBlocks()) * kToneBlockSamples;
  std::vector<std::int16_t> out;
  for (std::int32_t n = 0; n < total; ++n) out.push_back(toneSample(n < sw ? s.firstHz : s.secondHz, n, kSampleRate));
  out.resize(out.size() + kSampleRate, 0);
  return out;
}

std::int64_t wallMicrosNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

constexpr int kCalls = 3;

// Plays kCalls calls through a player whose buffer is 20 ms: the sink takes
// each sample at most that long after it was written (and the sink's own
// cycle). Notes when each call was written.
bool playCalls(std::vector<std::int64_t>& written) {
  const pa_sample_spec spec{PA_SAMPLE_S16LE, kSampleRate, 1};
  pa_buffer_attr attr{};
  attr.maxlength = std::uint32_t(-1);
  attr.tlength = std::uint32_t(kSampleRate / 50 * 2);
  attr.prebuf = std::uint32_t(-1);
  attr.minreq = std::uint32_t(-1);
  int err = 0;
  pa_simple* player =
      pa_simple_new(nullptr, "record-time-test", PA_STREAM_PLAYBACK, nullptr, "call", &spec, nullptr, &attr, &err);
  if (!player) return false;
  const std::vector<std::int16_t> call = channelCall();
  bool ok = true;
  for (int i = 0; i < kCalls && ok; ++i) {
    written.push_back(wallMicrosNow());
    ok = pa_simple_write(player, call.data(), call.size() * 2, &err) == 0;
  }
  ok = ok && pa_simple_drain(player, &err) == 0;
  pa_simple_free(player);
  return ok;
}

bool allChannelCalls(const std::vector<decode::Record>& records) {
  if (records.size() != std::size_t(kCalls)) return false;
  for (const decode::Record& r : records)
    if (r.kind != decode::Kind::Channel) return false;
  return true;
}

TEST(RecordTime, CallsTimeIsTheInstantItsFirstSampleReachedTheCapture) {
  ASSERT_TRUE(test::serverAvailable()) << "private sound server not reachable";
  std::mutex m;
  std::vector<decode::Record> records;
  std::vector<std::int64_t> written;
  // A player starved by a busy machine leaves a gap in what it plays, and
  // the sound is no longer the calls written: the calls are played again,
  // up to three times, and each such attempt is printed.
  for (int attempt = 0; attempt < 3; ++attempt) {
    {
      std::lock_guard lock(m);
      records.clear();
    }
    written.clear();
    LiveRecogniser recogniser([&](const decode::Record& r) {
      std::lock_guard lock(m);
      records.push_back(r);
    });
    TALAudioIn capture;
    capture.addOutput(&recogniser);
    capture.Start();
    ASSERT_TRUE(test::waitUntil([&] { return capture.blocksHandedOn() >= 10; }, 3s));
    ASSERT_TRUE(playCalls(written));
    const bool all = test::waitUntil(
        [&] {
          std::lock_guard lock(m);
          return records.size() >= kCalls;
        },
        5s);
    capture.Stop();
    std::lock_guard lock(m);
    if (all && allChannelCalls(records)) break;
    for (const decode::Record& r : records) std::printf("attempt %d heard: %s\n", attempt, decode::toJson(r).c_str());
    std::printf("attempt %d: %llu blocks handed on\n", attempt,
                static_cast<unsigned long long>(capture.blocksHandedOn()));
  }

  std::lock_guard lock(m);
  ASSERT_EQ(records.size(), std::size_t(kCalls));
  for (int i = 0; i < kCalls; ++i) {
    const decode::Record& r = records[std::size_t(i)];
    ASSERT_EQ(r.kind, decode::Kind::Channel);
    ASSERT_TRUE(r.time.has_value());
    const double lateMs = double(*r.time - written[std::size_t(i)]) / 1000.0;
    std::printf("call %d: time %s, %.1f ms after it was written\n", i, decode::isoLocalTime(*r.time).c_str(), lateMs);
    // Not before it was written, and no later than the player's buffer and
    // a cycle of the sink allow; but the null sink mixes up to a cycle ahead
    // of its pace, and the capture's clock follows its earliest blocks, so
    // a call may be timed up to that cycle before it was written.
    // PipeWire's null sink renders a whole graph quantum ahead (seen: 72 ms).
    const char* server = std::getenv("ZANT_SERVER");
    const double earlyMs = server && std::string(server) == "pipewire" ? 100.0 : 25.0;
    EXPECT_GE(lateMs, -earlyMs) << i;
    EXPECT_LE(lateMs, 20.0 + 50.0 + 5.0) << i;
  }
}

}  // namespace
}  // namespace zant
