// Remote control against the click, in one run on the private sound server,
// with the whole console window (off screen) and its SCPI server; the calls
// are heard by a plain record stream of the sink's monitor
// (bench/MonitorClock.h), which finds each by its samples:
//
// - BM_CommandVsClickToSound: from a command's arrival (the client's
//   "CHAN 5" handed to the system) and from a click's (the mouse press and
//   release posted to the button) to the call's first sample at the sink's
//   monitor; one call of each per repetition, so both meet the same load;
//   counters in milliseconds: command, click, and extra (command less
//   click);
// - BM_CommandToPress / BM_ClickToPress: from the same starts to the press
//   reaching the button, the only part in which the two paths differ,
//   without the server's cycles in the figure;
// - BM_OpcAfterLastSample: from the call's last sample at the monitor (by
//   its index: the first's plus the call's length) to the "1" of the *OPC?
//   sent with it reaching the client. An answer before that sample is
//   counted, not timed (the repetition calls again): the last line of the
//   output gives how many of all answers came early. A tap thread that
//   reads late makes an answer look early, never late.
//
// Manual timing; each call is mode 1, channel 5: ten blocks, half a second.
// Needs PULSE_SERVER (scripts/common.sh: zant_pulse_start).
#include "audio/DeviceError.h"
#include "bench/BenchStats.h"
#include "bench/MonitorClock.h"
#include "bench/WindowEvents.h"
#include "console/RemoteControl.h"
#include "console/Unit4.h"
#include "controls/FreeButton.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace zant::bench;
constexpr zant::ConsoleMode kMode = 1;
constexpr int kChannel = 5;

// A blocking loopback client of the console's server.
class Client {
 public:
  explicit Client(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Client() { ::close(fd_); }
  bool ok() const { return ok_; }
  bool send(const std::string& message) {
    return ::send(fd_, message.data(), message.size(), MSG_NOSIGNAL) == long(message.size());
  }
  // Blocks until a line came; when it came.
  std::optional<Clock::time_point> readLine() {
    char c = 0;
    for (;;) {
      if (::recv(fd_, &c, 1, 0) != 1) return std::nullopt;
      if (c == '\n') return Clock::now();
    }
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

// When the press reached the button last.
class PressWatch : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) pressed = Clock::now();
    return false;
  }
  std::optional<Clock::time_point> pressed;
};

struct Bench {
  std::unique_ptr<zant::TForm1> form;
  zant::scpi::RecordQueue records;
  std::unique_ptr<zant::RemoteControl> remote;
  std::unique_ptr<MonitorClock> tap;
  std::unique_ptr<Client> client;
  PressWatch watch;
  // The call every benchmark sends: all its samples, and its first 64.
  std::vector<std::int16_t> call, head;
  // *OPC? answers, and those that came before the call's last sample.
  int answers = 0, early = 0;
};
Bench* gBench = nullptr;

// A random 0..50 ms. The recording grows a sink cycle at a time, so a call
// started when it has grown would always start just after a cycle; the
// random part after that puts calls on every point of the sink's cycle.
std::chrono::microseconds jitter() {
  static std::mt19937 random(2024);
  return std::chrono::microseconds(std::uniform_int_distribution<int>(0, 50000)(random));
}

// Between calls: the output idle, a little silence recorded after it, and
// then `more`.
void settle(std::chrono::microseconds more = jitter()) {
  pumpUntil([] { return gBench->form->audio.outputIdle(); });
  const std::size_t n = gBench->tap->size();
  pumpUntil([&] { return gBench->tap->size() > n + 2205; });
  pumpFor(more);
}

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

bool ready(benchmark::State& state) {
  if (!gBench || !gBench->tap->ok() || !gBench->client->ok() || !gBench->form->audio.blocksReady() ||
      gBench->form->CurrentMode != kMode) {
    state.SkipWithError("no sound server or no SCPI client");
    return false;
  }
  return true;
}

// One call started by `start`: seconds from the start to the first sample
// leaving the server and to the press reaching the button.
struct CallTimes {
  double sound = 0, press = 0;
};
template <typename Start>
std::optional<CallTimes> timeCall(Start start, std::chrono::microseconds more = jitter()) {
  settle(more);
  const std::size_t from = gBench->tap->size();
  gBench->watch.pressed.reset();
  const auto t0 = Clock::now();
  start();
  std::optional<std::size_t> first;
  pumpUntil([&] { return gBench->watch.pressed && (first = gBench->tap->find(gBench->head, from)); });
  if (!first || !gBench->watch.pressed) return std::nullopt;
  return CallTimes{seconds(t0, gBench->tap->timeOf(*first)), seconds(t0, *gBench->watch.pressed)};
}

void command() { gBench->client->send("CHAN " + std::to_string(kChannel) + "\n"); }
void click() { postClick(gBench->form->ChannelButtons[kChannel]); }

void BM_CommandVsClickToSound(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    // Both at the same point of the sink's cycle: their difference is the
    // paths' alone.
    const auto more = jitter();
    const auto byCommand = timeCall(command, more);
    const auto byClick = timeCall(click, more);
    if (!byCommand || !byClick) {
      state.SkipWithError("the call was not heard");
      return;
    }
    state.SetIterationTime(byCommand->sound);
    state.counters["command"] = 1e3 * byCommand->sound;
    state.counters["click"] = 1e3 * byClick->sound;
    state.counters["extra"] = 1e3 * (byCommand->sound - byClick->sound);
  }
}

template <typename Start>
void toPress(benchmark::State& state, Start start) {
  if (!ready(state)) return;
  for (auto _ : state) {
    const auto t = timeCall(start);
    if (!t) {
      state.SkipWithError("the call was not heard");
      return;
    }
    state.SetIterationTime(t->press);
  }
}
void BM_CommandToPress(benchmark::State& state) { toPress(state, command); }
void BM_ClickToPress(benchmark::State& state) { toPress(state, click); }

// One call with *OPC?: from the call's last sample heard to the answer, in
// seconds; negative when the answer came first.
std::optional<double> opcAfterLastSample() {
  settle();
  const std::size_t from = gBench->tap->size();
  std::optional<Clock::time_point> answered;
  std::atomic<bool> done{false};
  std::thread waiter([&] {
    if (gBench->client->send("CHAN " + std::to_string(kChannel) + ";*OPC?\n")) answered = gBench->client->readLine();
    done.store(true, std::memory_order_release);
  });
  pumpUntil([&] { return done.load(std::memory_order_acquire); }, std::chrono::seconds(10));
  waiter.join();
  // The call's last sample, by its index from the call's first; the tap
  // may have it some time after the answer.
  std::optional<std::size_t> first;
  pumpUntil([&] {
    first = gBench->tap->find(gBench->head, from);
    return first && gBench->tap->size() > *first + gBench->call.size();
  });
  if (!answered || !first || gBench->tap->size() <= *first + gBench->call.size()) return std::nullopt;
  const double after = seconds(gBench->tap->timeOf(*first + gBench->call.size() - 1), *answered);
  if (std::getenv("ZANT_BENCH_VERBOSE")) std::fprintf(stderr, "opc %.3f ms\n", 1e3 * after);
  return after;
}

// An answer before the call's last sample is a fault, counted (and printed
// after the benchmarks), not a time: a repetition calls again until an
// answer comes after the call, at most five times.
void BM_OpcAfterLastSample(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    std::optional<double> after;
    for (int attempt = 0; attempt < 5 && !(after && *after >= 0); ++attempt) {
      after = opcAfterLastSample();
      if (!after) break;
      ++gBench->answers;
      if (*after < 0) ++gBench->early;
    }
    if (!after || *after < 0) {
      state.SkipWithError(after ? "five answers in a row before the call's last sample" : "no answer or nothing heard");
      return;
    }
    state.SetIterationTime(*after);
  }
}

}  // namespace

double largest(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
double ninetieth(const std::vector<double>& v) { return zant::bench::percentile(v, 0.9); }

BENCHMARK(BM_CommandVsClickToSound)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_CommandToPress)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ClickToPress)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpcAfterLastSample)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(40)
    ->ComputeStatistics("p90", ninetieth)
    ->ComputeStatistics("max", largest)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Bench bench;
  bench.form = std::make_unique<zant::TForm1>();
  try {
    bench.form->Loaded();
  } catch (const zant::DeviceError& e) {
    std::fprintf(stderr, "no capture (%s)\n", e.what());
    bench.form->FormCreate();
  }
  bench.form->show();
  bench.remote =
      zant::RemoteControl::start(*bench.form, bench.records, nullptr, {QHostAddress(QHostAddress::LocalHost), 0});
  if (!bench.remote) return 1;
  bench.tap = std::make_unique<MonitorClock>();
  bench.client = std::make_unique<Client>(bench.remote->port());
  bench.form->ChannelButtons[kChannel]->installEventFilter(&bench.watch);
  // Mode 1: a channel call of ten blocks.
  bench.client->send("MODE " + std::to_string(kMode) + "\n");
  pumpUntil([&] { return bench.form->CurrentMode == kMode; });
  bench.call = sequenceSamples(zant::channelSequence(kMode, kChannel));
  bench.head = sequenceHead(zant::channelSequence(kMode, kChannel));
  gBench = &bench;
  benchmark::RunSpecifiedBenchmarks();
  gBench = nullptr;
  benchmark::Shutdown();
  if (bench.answers > 0)
    std::printf("*OPC? answers before the call's last sample: %d of %d\n", bench.early, bench.answers);
  bench.client.reset();
  bench.remote.reset();
  bench.form->FormDestroy();
  return 0;
}
