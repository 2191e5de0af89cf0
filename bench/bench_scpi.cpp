// Remote control against the click, in one run on the private sound server,
// with the whole console window (off screen) and its SCPI server:
//
// - BM_CommandVsClickToSound: from a command's arrival (the client's
//   "CHAN 5" handed to the system) and from a click's (the mouse press and
//   release posted to the button) to the call's first sample leaving the
//   server, as a plain record stream of the sink's monitor sees it; one
//   call of each per repetition, so both meet the same load; counters in
//   milliseconds: command, click, and extra (command less click);
// - BM_CommandToPress / BM_ClickToPress: from the same starts to the press
//   reaching the button, the only part in which the two paths differ,
//   without the server's cycles in the figure;
// - BM_OpcAfterLastSample: from the call's last sample leaving the server
//   to the "1" of the *OPC? sent with it reaching the client (the tap's own
//   read of 32 samples, 1.45 ms, is not in it); the counter "early" is the
//   share of answers that came before the tap had the last sample (the
//   tap's thread late, or the answer too early).
//
// Manual timing; each call is mode 1, channel 5: ten blocks, half a second.
// Needs PULSE_SERVER (scripts/common.sh: zant_pulse_start).
#include "audio/DeviceError.h"
#include "bench/BenchStats.h"
#include "console/RemoteControl.h"
#include "console/Unit4.h"
#include "controls/FreeButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <pulse/simple.h>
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
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannel = 5;
constexpr int kReadSamples = 32;

// A plain record stream of the default source (the sink's monitor) on its
// own thread: every sample, and when the read that brought it returned.
class MonitorClock {
 public:
  MonitorClock() {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 22050, 1};
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.fragsize = 2 * kReadSamples;
    int err = 0;
    simple_ = pa_simple_new(nullptr, "scpi-bench-tap", PA_STREAM_RECORD, nullptr, "tap", &spec, nullptr, &attr, &err);
    if (simple_) thread_ = std::thread([this] { run(); });
  }
  ~MonitorClock() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
    if (simple_) pa_simple_free(simple_);
  }
  bool ok() const { return simple_ != nullptr; }
  std::size_t size() const {
    std::lock_guard lock(m_);
    return samples_.size();
  }
  // The first sample not 0 at or after `from`, and when it came.
  std::optional<std::pair<std::size_t, Clock::time_point>> firstSound(std::size_t from) const {
    std::lock_guard lock(m_);
    for (std::size_t i = from; i < samples_.size(); ++i)
      if (samples_[i] != 0) return std::pair(i, times_[i / kReadSamples]);
    return std::nullopt;
  }
  // The last sample not 0 before `to` (at or after `from`), and when it came.
  std::optional<std::pair<std::size_t, Clock::time_point>> lastSound(std::size_t from, std::size_t to) const {
    std::lock_guard lock(m_);
    for (std::size_t i = std::min(to, samples_.size()); i-- > from;)
      if (samples_[i] != 0) return std::pair(i, times_[i / kReadSamples]);
    return std::nullopt;
  }

 private:
  void run() {
    std::int16_t buf[kReadSamples];
    while (!stop_.load(std::memory_order_acquire)) {
      int err = 0;
      if (pa_simple_read(simple_, buf, sizeof buf, &err) < 0) return;
      const auto when = Clock::now();
      std::lock_guard lock(m_);
      samples_.insert(samples_.end(), buf, buf + kReadSamples);
      times_.push_back(when);
    }
  }

  pa_simple* simple_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Written by the tap thread, read by the benchmark thread: the samples,
  // and per read of kReadSamples the time it returned.
  mutable std::mutex m_;
  std::vector<std::int16_t> samples_;
  std::vector<Clock::time_point> times_;
};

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
};
Bench* gBench = nullptr;

// Runs the event loop until the condition holds or the time is up; it
// sleeps until an event comes, looking at least every millisecond.
void pumpUntil(const std::function<bool()>& done, int ms = 5000) {
  QTimer look;
  look.start(1);
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done() && Clock::now() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Between calls: the output idle and a little silence recorded after it.
void settle() {
  pumpUntil([] { return gBench->form->audio.outputIdle(); });
  const std::size_t n = gBench->tap->size();
  pumpUntil([&] { return gBench->tap->size() > n + 2205; });
}

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

void postClick(zant::TFreeButton* b) {
  const QPointF centre = QRectF(b->rect()).center();
  QCoreApplication::postEvent(b, new QMouseEvent(QEvent::MouseButtonPress, centre, b->mapToGlobal(centre),
                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(b, new QMouseEvent(QEvent::MouseButtonRelease, centre, b->mapToGlobal(centre),
                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

bool ready(benchmark::State& state) {
  if (!gBench || !gBench->tap->ok() || !gBench->client->ok() || !gBench->form->audio.blocksReady()) {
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
std::optional<CallTimes> timeCall(Start start) {
  settle();
  const std::size_t from = gBench->tap->size();
  gBench->watch.pressed.reset();
  const auto t0 = Clock::now();
  start();
  std::optional<std::pair<std::size_t, Clock::time_point>> sound;
  pumpUntil([&] { return gBench->watch.pressed && (sound = gBench->tap->firstSound(from)); });
  if (!sound || !gBench->watch.pressed) return std::nullopt;
  return CallTimes{seconds(t0, sound->second), seconds(t0, *gBench->watch.pressed)};
}

void command() { gBench->client->send("CHAN " + std::to_string(kChannel) + "\n"); }
void click() { postClick(gBench->form->ChannelButtons[kChannel]); }

void BM_CommandVsClickToSound(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    const auto byCommand = timeCall(command);
    const auto byClick = timeCall(click);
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

void BM_OpcAfterLastSample(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    settle();
    const std::size_t from = gBench->tap->size();
    std::optional<Clock::time_point> answered;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      if (gBench->client->send("CHAN " + std::to_string(kChannel) + ";*OPC?\n")) answered = gBench->client->readLine();
      done.store(true, std::memory_order_release);
    });
    pumpUntil([&] { return done.load(std::memory_order_acquire); }, 10000);
    waiter.join();
    // The tap has the call's end some time after the answer.
    const std::size_t to = gBench->tap->size();
    pumpUntil([&] { return gBench->tap->size() > to + 2205; });
    const auto last = gBench->tap->lastSound(from, gBench->tap->size());
    if (!answered || !last) {
      state.SkipWithError("no answer or nothing heard");
      return;
    }
    state.SetIterationTime(seconds(last->second, *answered));
    if (std::getenv("ZANT_BENCH_VERBOSE"))
      std::fprintf(stderr, "opc %.3f ms\n", 1e3 * seconds(last->second, *answered));
    state.counters["early"] += *answered < last->second ? 1 : 0;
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
  bench.remote = zant::RemoteControl::start(*bench.form, bench.records, {QHostAddress(QHostAddress::LocalHost), 0});
  if (!bench.remote) return 1;
  bench.tap = std::make_unique<MonitorClock>();
  bench.client = std::make_unique<Client>(bench.remote->port());
  bench.form->ChannelButtons[kChannel]->installEventFilter(&bench.watch);
  // Mode 1: a channel call of ten blocks.
  bench.client->send("MODE 1\n");
  pumpUntil([&] { return bench.form->CurrentMode == 1; });
  gBench = &bench;
  benchmark::RunSpecifiedBenchmarks();
  gBench = nullptr;
  benchmark::Shutdown();
  bench.client.reset();
  bench.remote.reset();
  bench.form->FormDestroy();
  return 0;
}
