// The console listening with its real capture on the private sound server:
// what is played into the sink comes back through the monitor source, and
// the frequency display and the two views must show it. The sound comes
// from a tone generator of the test or from the console's own output.
#include "console/Unit4.h"
#include "controls/FreeButton.h"
#include "controls/ILSegmentText.h"
#include "monitor/SLScope.h"
#include "support/CaseName.h"
#include "support/MonitorTap.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

// Readable failure messages for readout texts.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zant::test {
namespace {

constexpr int kRate = 22050;
constexpr double kPeak = 16000.0;  // of the test tones, about half of full scale
constexpr double kTwoPi = 6.283185307179586;

// Plays a steady sine into the default sink, block after block, until it is
// stopped; only about 93 ms are queued ahead, so the sound ends promptly.
class SteadyTone {
 public:
  SteadyTone(double hz, double peak) : hz_(hz), peak_(peak) {
    const pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = 4096;
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    int err = 0;
    simple_ = pa_simple_new(nullptr, "monitoring-test-tone", PA_STREAM_PLAYBACK, nullptr, "tone", &spec, nullptr, &attr,
                            &err);
    if (simple_) thread_ = std::thread([this] { run(); });
  }
  ~SteadyTone() { stop(); }
  bool ok() const { return simple_ != nullptr; }

  void stop() {
    stop_.store(true, std::memory_order_release);
    if (thread_.joinable()) thread_.join();
    if (simple_) {
      int err = 0;
      pa_simple_flush(simple_, &err);
      pa_simple_free(simple_);
      simple_ = nullptr;
    }
  }

 private:
  void run() {
    std::vector<std::int16_t> block(1024);
    long long n = 0;
    while (!stop_.load(std::memory_order_acquire)) {
      for (std::size_t i = 0; i < block.size(); ++i, ++n)
        block[i] = std::int16_t(std::lrint(peak_ * std::sin(kTwoPi * hz_ * double(n) / kRate)));
      int err = 0;
      if (pa_simple_write(simple_, block.data(), block.size() * 2, &err) < 0) return;
    }
  }

  const double hz_, peak_;
  pa_simple* simple_ = nullptr;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

bool isRed(QRgb c) { return qRed(c) == 255 && qGreen(c) == 0 && qBlue(c) == 0; }

// The red line of a view's picture: per plot column the topmost and the
// lowest red row (top > bottom when the column has none), and the red
// pixels found outside the plot area.
struct RedLine {
  QRect plot;
  std::vector<int> top, bottom;
  int outside = 0;

  bool hasColumn(int c) const { return top[c] <= bottom[c]; }
  int columnsWithRed() const {
    int n = 0;
    for (std::size_t c = 0; c < top.size(); ++c) n += hasColumn(int(c));
    return n;
  }
  int highestRow() const {
    int r = INT_MAX;
    for (std::size_t c = 0; c < top.size(); ++c) r = std::min(r, top[c]);
    return r;
  }
  int lowestRow() const {
    int r = INT_MIN;
    for (std::size_t c = 0; c < top.size(); ++c)
      if (hasColumn(int(c))) r = std::max(r, bottom[c]);
    return r;
  }
  // Image columns whose red reaches the highest row.
  std::set<int> peakColumns() const {
    std::set<int> cols;
    const int r = highestRow();
    for (std::size_t c = 0; c < top.size(); ++c)
      if (top[c] == r) cols.insert(plot.left() + int(c));
    return cols;
  }
};

RedLine redLineOf(TSLScope* view) {
  const QImage image = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  RedLine line;
  line.plot = view->plotRect();
  line.top.assign(line.plot.width(), INT_MAX);
  line.bottom.assign(line.plot.width(), INT_MIN);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!isRed(image.pixel(x, y))) continue;
      if (!line.plot.contains(x, y)) {
        ++line.outside;
        continue;
      }
      const int c = x - line.plot.left();
      line.top[c] = std::min(line.top[c], y);
      line.bottom[c] = std::max(line.bottom[c], y);
    }
  }
  return line;
}

// Where the view's placement rule puts sample i of n: left + round((w − 1) i / (n − 1)).
int columnOfSample(const QRect& plot, int i, int n) {
  return plot.left() + int(std::lround(double(plot.width() - 1) * i / (n - 1)));
}

// Row of value v when the vertical range runs from `lower` (bottom) to `upper` (top).
int rowOfValue(const QRect& plot, double v, double lower, double upper) {
  return plot.top() + int(std::lround((upper - v) * (plot.height() - 1) / (upper - lower)));
}

// The readout of a bin: its frequency rounded to the nearest whole hertz, ties to even.
QString binText(int bin) { return QString::number(qint64(std::nearbyint(bin * 22050.0 / 256))); }

std::string joined(const std::vector<QString>& texts) {
  std::string s;
  for (const QString& t : texts) s += (s.empty() ? "" : " ") + t.toStdString();
  return s;
}

class MonitoringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(serverAvailable()) << "private sound server not reachable";
    form = std::make_unique<TForm1>();
    form->Loaded();  // capture runs from here on, then FormCreate
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void TearDown() override { form.reset(); }

  QString readout() const { return form->ILSegmentText2->Text(); }

  // Runs the event loop for `ms`, noting every text the readout shows: a
  // fixed wait, for what must not change meanwhile.
  void pump(int ms) {
    (void)pumpUntil([] { return false; }, ms);
  }
  // Runs the event loop until `done` holds (true) or `ms` passed (false),
  // noting every text the readout shows.
  [[nodiscard]] bool pumpUntil(const std::function<bool()>& done, int ms) {
    return waitUntil(
        [&] {
          const QString t = readout();
          if (shown.empty() || shown.back() != t) shown.push_back(t);
          return done();
        },
        std::chrono::milliseconds(ms), Events::Run);
  }
  bool waitReadout(const QString& text, int ms) {
    return pumpUntil([&] { return readout() == text; }, ms);
  }

  // Texts shown since index `from`, each change once.
  std::vector<QString> shownSince(std::size_t from) const {
    return std::vector<QString>(shown.begin() + long(std::min(from, shown.size())), shown.end());
  }

  // The spectrum view's highest red point stands in the column of `bin`.
  void expectSpectrumPeakAt(int bin) {
    const RedLine spectrum = redLineOf(form->SLScope2);
    EXPECT_EQ(spectrum.outside, 0);
    EXPECT_EQ(spectrum.columnsWithRed(), spectrum.plot.width()) << "the spectrum line must span bins 0 to 127";
    EXPECT_EQ(spectrum.peakColumns(), std::set<int>{columnOfSample(spectrum.plot, bin, 128)}) << "bin " << bin;
  }

  std::unique_ptr<TForm1> form;
  std::vector<QString> shown;  // every readout text seen by pump, in order
};

struct ToneCase {
  double hz;
  int bin;
  const char* text;
};

class SteadyToneTest : public MonitoringTest, public ::testing::WithParamInterface<ToneCase> {};

// A steady tone shows the text of its bin, stays on it, draws a full-width
// waveform as tall as the tone and a spectrum whose peak is the tone's bin.
TEST_P(SteadyToneTest, ReadoutAndViewsShowTheTone) {
  const ToneCase c = GetParam();
  ASSERT_EQ(binText(c.bin), c.text);
  SteadyTone tone(c.hz, kPeak);
  ASSERT_TRUE(tone.ok());
  ASSERT_TRUE(waitReadout(c.text, 4000)) << "readout shows " << readout().toStdString();
  // 1. It stays there while the tone lasts (several blocks, several
  //    refreshes): a fixed wait, as nothing may change.
  const std::size_t from = shown.size() - 1;
  pump(400);
  for (const QString& t : shownSince(from)) EXPECT_EQ(t.toStdString(), c.text) << "readout left the tone's bin";

  // 2. The waveform: red in every plot column, nothing red outside, and the
  //    curve as tall as the tone in a range 10 % wider than it on each side
  //    (the history holds only the tone and the silence before it).
  const RedLine wave = redLineOf(form->SLScope1);
  EXPECT_EQ(wave.outside, 0);
  EXPECT_EQ(wave.columnsWithRed(), wave.plot.width()) << "the waveform must span the whole plot width";
  const double upper = kPeak * 1.2, lower = -kPeak * 1.2;
  EXPECT_NEAR(wave.highestRow(), rowOfValue(wave.plot, kPeak, lower, upper), 1);
  EXPECT_NEAR(wave.lowestRow(), rowOfValue(wave.plot, -kPeak, lower, upper), 1);
  EXPECT_NEAR(form->SLScope1->upperBound(), upper, 0.01 * kPeak);
  EXPECT_NEAR(form->SLScope1->lowerBound(), lower, 0.01 * kPeak);

  // 3. The spectrum's peak.
  expectSpectrumPeakAt(c.bin);
}

INSTANTIATE_TEST_SUITE_P(Bins, SteadyToneTest,
                         ::testing::Values(ToneCase{1033.59375, 12, "1034"},  // exactly on bin 12
                                           ToneCase{1000.0, 12, "1034"}, ToneCase{700.0, 8, "689"},
                                           ToneCase{3300.0, 38, "3273"},
                                           ToneCase{5512.5, 64, "5512"},            // the tie, rounded to even
                                           ToneCase{10938.8671875, 127, "10939"}),  // the right edge
                         [](const auto& i) { return caseName(i.param.hz, "Hz"); });

// After a tone the input falls silent: the readout goes to "0" and, once the
// range history has forgotten the tone, both views draw one flat red line
// across the middle of their plot (range -0.6 to 0.6).
TEST_F(MonitoringTest, SilenceAfterAToneShowsZeroAndFlatLines) {
  {
    SteadyTone tone(1000.0, kPeak);
    ASSERT_TRUE(tone.ok());
    ASSERT_TRUE(waitReadout("1034", 4000));
    // Both views' ranges hold the tone before it stops.
    ASSERT_TRUE(
        pumpUntil([&] { return form->SLScope1->upperBound() > kPeak && form->SLScope2->upperBound() > 1; }, 4000))
        << "waveform range to " << form->SLScope1->upperBound() << ", spectrum range to "
        << form->SLScope2->upperBound();
  }
  ASSERT_TRUE(waitReadout("0", 3000)) << "readout shows " << readout().toStdString();
  // The range forgets the tone once 20 refreshes of silence went by.
  ASSERT_TRUE(pumpUntil([&] { return form->SLScope1->upperBound() < 1 && form->SLScope2->upperBound() < 1; }, 6000))
      << "waveform range " << form->SLScope1->lowerBound() << " to " << form->SLScope1->upperBound()
      << ", spectrum range " << form->SLScope2->lowerBound() << " to " << form->SLScope2->upperBound();
  const auto flat = [](const RedLine& l) {
    const int middle = l.plot.top() + int(std::lround((l.plot.height() - 1) / 2.0));
    if (l.outside != 0 || l.columnsWithRed() != l.plot.width()) return false;
    for (std::size_t c = 0; c < l.top.size(); ++c)
      if (l.top[c] != middle || l.bottom[c] != middle) return false;
    return true;
  };
  EXPECT_NEAR(form->SLScope1->lowerBound(), -0.6, 1e-9);
  EXPECT_NEAR(form->SLScope1->upperBound(), 0.6, 1e-9);
  EXPECT_NEAR(form->SLScope2->lowerBound(), -0.6, 1e-9);
  EXPECT_NEAR(form->SLScope2->upperBound(), 0.6, 1e-9);
  EXPECT_TRUE(flat(redLineOf(form->SLScope1))) << "waveform";
  EXPECT_TRUE(flat(redLineOf(form->SLScope2))) << "spectrum";
  EXPECT_EQ(readout(), "0");
}

// The console hears its own sound. Each action runs from silence and must
// show its tones' bins in order, then "0" again; between two expected texts
// at most one other (a frame that straddles a tone change) may slip in.
struct OwnSoundCase {
  const char* name;
  int button;             // clicked in mode 0
  std::vector<int> bins;  // the readout's bins while it plays, in order
  int stopButton;         // clicked after the last bin showed, 0 for none
};

class OwnSoundTest : public MonitoringTest, public ::testing::WithParamInterface<OwnSoundCase> {};

TEST_P(OwnSoundTest, ReadoutFollowsTheConsolesOwnTones) {
  const OwnSoundCase c = GetParam();
  ASSERT_TRUE(waitReadout("0", 3000)) << "no silence before the action: " << readout().toStdString();
  const std::size_t from = shown.size() - 1;
  QTest::mouseClick(form->FreeButton(c.button), Qt::LeftButton, {}, QPoint(20, 16));
  std::vector<QString> want{"0"};
  for (int bin : c.bins) {
    ASSERT_TRUE(waitReadout(binText(bin), 3000)) << "bin " << bin << " never shown; seen " << joined(shownSince(from));
    // Two refreshes of the spectrum view while the tone goes on.
    const int refreshes = form->SLScope2->repaintRequests();
    ASSERT_TRUE(pumpUntil([&] { return form->SLScope2->repaintRequests() >= refreshes + 2; }, 3000));
    ASSERT_EQ(readout(), binText(bin)) << "tone of bin " << bin << " ended too early to check the view";
    expectSpectrumPeakAt(bin);
    want.push_back(binText(bin));
  }
  if (c.stopButton) QTest::mouseClick(form->FreeButton(c.stopButton), Qt::LeftButton, {}, QPoint(20, 16));
  ASSERT_TRUE(waitReadout("0", 4000)) << "silence never came back: " << readout().toStdString();
  want.push_back("0");

  const std::vector<QString> seen = shownSince(from);
  std::vector<QString> expectedSeen;
  for (const QString& t : seen)
    if (std::find(want.begin(), want.end(), t) != want.end()) expectedSeen.push_back(t);
  EXPECT_EQ(expectedSeen, want) << "seen " << joined(seen);
  EXPECT_LE(seen.size(), want.size() + (want.size() - 1)) << "too many stray readouts: " << joined(seen);
}

INSTANTIATE_TEST_SUITE_P(ModeZant, OwnSoundTest,
                         ::testing::Values(OwnSoundCase{"Channel10", 10, {14, 17}, 0},  // 1241 Hz then 1479 Hz
                                           OwnSoundCase{"Channel8", 8, {14, 12}, 0},    // 1241 Hz then 1071 Hz
                                           OwnSoundCase{
                                               "TransmitPilot", 40, {38}, 41}),  // "ПРД": the 3300 Hz pilot until "ПРМ"
                         [](const ::testing::TestParamInfo<OwnSoundCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace zant::test
