// The capture against the private sound server: what is played into the null
// sink comes back through its monitor, sample for sample, in whole blocks of
// 1024 paced by the sound card.
#include "audio/DeviceError.h"
#include "audio/PulseContext.h"
#include "audio/Result.h"
#include "monitor/ALAudioIn.h"
#include "support/MonitorTap.h"
#include "support/NoServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zant {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Records every call it receives, with the time of each block.
class RecordingConsumer : public SampleReceiver {
 public:
  void streamStart(const StreamFormat& f) override {
    std::lock_guard lock(m);
    format = f;
    ++starts;
  }
  void streamData(std::span<const std::int16_t> v) override {
    std::lock_guard lock(m);
    sizes.push_back(v.size());
    times.push_back(Clock::now());
    threads.push_back(std::this_thread::get_id());
    samples.insert(samples.end(), v.begin(), v.end());
    if (throwOn && sizes.size() == *throwOn) throw std::runtime_error("consumer failed");
  }
  void streamEnd() override {
    std::lock_guard lock(m);
    ++ends;
    blocksAtEnd = sizes.size();
  }
  std::size_t blocks() const {
    std::lock_guard lock(m);
    return sizes.size();
  }
  [[nodiscard]] bool waitBlocks(std::size_t n, std::chrono::milliseconds deadline) const {
    return test::waitUntil([&] { return blocks() >= n; }, deadline);
  }

  mutable std::mutex m;
  StreamFormat format;
  int starts = 0, ends = 0;
  std::size_t blocksAtEnd = 0;
  std::vector<std::size_t> sizes;
  std::vector<Clock::time_point> times;
  std::vector<std::thread::id> threads;
  std::vector<std::int16_t> samples;
  std::optional<std::size_t> throwOn;  // 1-based block that throws
};

// Plays samples into the default sink on a thread of its own.
class Player {
 public:
  explicit Player(std::vector<std::int16_t> s) : samples_(std::move(s)) {
    thread_ = std::thread([this] { run(); });
  }
  ~Player() { thread_.join(); }
  bool ok() const { return ok_; }

 private:
  void run() {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 22050, 1};
    int err = 0;
    pa_simple* s = pa_simple_new(nullptr, "capture-test-player", PA_STREAM_PLAYBACK, nullptr, "signal", &spec, nullptr,
                                 nullptr, &err);
    if (!s) return;
    ok_ = pa_simple_write(s, samples_.data(), samples_.size() * 2, &err) == 0 && pa_simple_drain(s, &err) == 0;
    pa_simple_free(s);
  }
  std::vector<std::int16_t> samples_;
  std::atomic<bool> ok_{false};
  std::thread thread_;
};

// Every sample odd, so never 0 and easy to find after the silence.
std::int16_t pattern(std::size_t n) { return std::int16_t(((n * 2654435761u) >> 13) | 1u); }

std::size_t threadCount() {
  std::size_t n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(test::serverAvailable()) << "private sound server not reachable"; }
};

TEST_F(CaptureTest, PlayedSignalComesBackSampleForSampleInPacedBlocks) {
  constexpr double kSeconds = 60.0;
  RecordingConsumer consumer;
  TALAudioIn capture;
  capture.addOutput(&consumer);
  capture.Start();
  const auto started = Clock::now();
  ASSERT_TRUE(consumer.waitBlocks(2, 2s));
  std::vector<std::int16_t> signal(std::size_t(kSeconds * 22050));
  for (std::size_t i = 0; i < signal.size(); ++i) signal[i] = pattern(i);
  { Player player(signal); }
  // The signal's last sample and four blocks of silence after it: a block
  // handed on twice would show there.
  ASSERT_TRUE(test::waitUntil(
      [&] {
        std::lock_guard lock(consumer.m);
        const long first = test::firstNonZero(consumer.samples);
        return first >= 0 && consumer.samples.size() >= std::size_t(first) + signal.size() + 4 * 1024;
      },
      5s));
  const double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
  const std::size_t blocks = consumer.blocks();
  capture.Stop();

  std::lock_guard lock(consumer.m);
  EXPECT_EQ(consumer.starts, 1);
  EXPECT_EQ(consumer.format.sampleRate, 22050);
  EXPECT_EQ(consumer.format.channels, 1);
  EXPECT_EQ(consumer.format.bitsPerSample, 16);
  for (std::size_t s : consumer.sizes) ASSERT_EQ(s, 1024u);
  for (auto id : consumer.threads) ASSERT_EQ(id, consumer.threads.front());
  EXPECT_NE(consumer.threads.front(), std::this_thread::get_id());
  // Paced by the sound card: 22050 / 1024 = 21.53 blocks a second, less the
  // block or so still in flight.
  EXPECT_NEAR(double(blocks), elapsed * 22050.0 / 1024.0, 6.0) << "elapsed " << elapsed << " s";
  // No block lost, repeated or torn: the whole signal, in order.
  const long first = test::firstNonZero(consumer.samples);
  ASSERT_GE(first, 0);
  ASSERT_GE(consumer.samples.size(), std::size_t(first) + signal.size());
  std::size_t mismatches = 0, firstBad = 0;
  for (std::size_t i = 0; i < signal.size(); ++i)
    if (consumer.samples[std::size_t(first) + i] != signal[i] && mismatches++ == 0) firstBad = i;
  EXPECT_EQ(mismatches, 0u) << "first wrong sample at " << firstBad;
  for (std::size_t i = std::size_t(first) + signal.size(); i < consumer.samples.size(); ++i)
    ASSERT_EQ(consumer.samples[i], 0) << "after the signal, at " << i;
}

TEST_F(CaptureTest, FirstBlockArrivesAboutOneBlockAfterStart) {
  RecordingConsumer consumer;
  TALAudioIn capture;
  capture.addOutput(&consumer);
  const auto started = Clock::now();
  capture.Start();
  ASSERT_TRUE(consumer.waitBlocks(1, 2s));
  std::lock_guard lock(consumer.m);
  const double ms = std::chrono::duration<double, std::milli>(consumer.times.front() - started).count();
  // A block cannot be full before 46.4 ms of sound were recorded. PipeWire's
  // pulse server starts a record stream with what its graph already holds
  // (first blocks 15 to 37 ms after the start, seen here): only the upper
  // bound holds there.
  const char* server = std::getenv("ZANT_SERVER");
  if (!server || std::string(server) != "pipewire") {
    EXPECT_GE(ms, 40.0);
  }
  EXPECT_LT(ms, 500.0);
}

TEST_F(CaptureTest, ThrowingConsumerDoesNotStopCapture) {
  RecordingConsumer failing, other;
  failing.throwOn = 3;
  TALAudioIn capture;
  capture.addOutput(&failing);
  capture.addOutput(&other);
  capture.Start();
  ASSERT_TRUE(failing.waitBlocks(6, 3s));
  ASSERT_TRUE(other.waitBlocks(6, 3s));
  EXPECT_TRUE(capture.running());
}

TEST_F(CaptureTest, StopHandsNothingOnAndLeavesNoThread) {
  ASSERT_EQ(sound::PulseContext::instance().connect(), sound::kOk);
  const std::size_t threadsBefore = threadCount();
  {
    RecordingConsumer consumer;
    TALAudioIn capture;
    capture.addOutput(&consumer);
    capture.Start();
    ASSERT_TRUE(consumer.waitBlocks(3, 2s));
    const auto t0 = Clock::now();
    capture.Stop();
    const double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    EXPECT_LT(stopMs, 500.0);
    EXPECT_FALSE(capture.running());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // no block may follow: a fixed wait
    {
      std::lock_guard lock(consumer.m);
      EXPECT_EQ(consumer.ends, 1);
      EXPECT_EQ(consumer.sizes.size(), consumer.blocksAtEnd) << "a block reached a consumer after the stop";
    }
    capture.Stop();  // a second stop does nothing
    EXPECT_EQ(consumer.ends, 1);
  }
  EXPECT_EQ(threadCount(), threadsBefore);
}

// Stop waits for a hand-off in progress, but not for the notices that piled
// up behind a slow consumer; after it, nothing arrives.
TEST_F(CaptureTest, StopWaitsForHandOffInProgress) {
  struct Slow : RecordingConsumer {
    void streamData(std::span<const std::int16_t> v) override {
      RecordingConsumer::streamData(v);
      inside.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));  // a slow consumer
      inside.store(false);
    }
    std::atomic<bool> inside{false};
  } consumer;
  TALAudioIn capture;
  capture.addOutput(&consumer);
  capture.Start();
  const auto until = Clock::now() + std::chrono::seconds(2);
  while (!consumer.inside.load() && Clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(consumer.inside.load());
  // A backlog builds up behind the slow consumer, more than the stop may
  // wait for. Nothing tells how many notices are queued: a fixed step.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  const auto t0 = Clock::now();
  capture.Stop();
  const double stopMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
  EXPECT_FALSE(consumer.inside.load());
  EXPECT_LT(stopMs, 1000.0);
  const std::size_t n = consumer.blocks();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // no block may follow: a fixed wait
  EXPECT_EQ(consumer.blocks(), n);
}

TEST_F(CaptureTest, DisabledCaptureStartsNothing) {
  RecordingConsumer consumer;
  AudioInSettings settings;
  settings.Enabled = false;
  TALAudioIn capture(settings);
  capture.addOutput(&consumer);
  capture.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // nothing may start: a fixed wait
  EXPECT_EQ(consumer.starts, 0);
  EXPECT_EQ(consumer.blocks(), 0u);
}

TEST_F(CaptureTest, DeviceNameDefaultIgnoresCase) {
  for (const char* name : {"Default", "DEFAULT", "default"}) {
    RecordingConsumer consumer;
    AudioInSettings settings;
    settings.DeviceName = name;
    TALAudioIn capture(settings);
    capture.addOutput(&consumer);
    capture.Start();
    EXPECT_TRUE(consumer.waitBlocks(1, 2s)) << name;
  }
}

TEST_F(CaptureTest, UnknownDeviceFailsToOpenWithItsCode) {
  AudioInSettings settings;
  settings.DeviceName = "no-such-source";
  RecordingConsumer consumer;
  TALAudioIn capture(settings);
  capture.addOutput(&consumer);
  try {
    capture.Start();
    FAIL() << "Start succeeded";
  } catch (const DeviceError& e) {
    EXPECT_EQ(e.code(), unsigned(PA_ERR_NOENTITY));
    EXPECT_STREQ(e.what(), "Can't open audio device. - 5 - 5");
  }
  EXPECT_FALSE(capture.running());
  EXPECT_EQ(consumer.starts, 1);  // the stream start goes out before the open
}

using CaptureNoServer = test::NoServer;

TEST_F(CaptureNoServer, StartThrowsCantOpenWithDecimalAndHexCode) {
  TALAudioIn capture;
  try {
    capture.Start();
    FAIL() << "Start succeeded";
  } catch (const DeviceError& e) {
    const std::string code = std::to_string(e.code());
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", e.code());
    EXPECT_EQ(std::string(e.what()), "Can't open audio device. - " + code + " - " + hex);
    EXPECT_NE(e.code(), 0u);
  }
  EXPECT_FALSE(capture.running());
  capture.Stop();  // nothing to reset after a failed start
}

}  // namespace
}  // namespace zant
