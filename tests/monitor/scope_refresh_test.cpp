// When the views repaint: only after new data, at most once per refresh,
// at most every 100 ms; what stream start and end do; the pointer mark and
// the absence of zooming.
#include "scope_test_support.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zant {
namespace {

using namespace scopetest;

// Runs each test on a fresh waveform view and a fresh spectrum view. The refresh timer is idle
// until show(), so tests that leave the view hidden decide alone, through refresh(), when
// handed-off data are taken up.
class ScopeRefresh : public testing::TestWithParam<TSLScope::Kind> {
 protected:
  void SetUp() override { view.resize(windowSize(GetParam())); }
  // `variant` shifts the tone's phase or moves the spectrum's peak, so that two hand-offs can give
  // different pictures. The span is valid only during the call, as the block is a local.
  void handOff(int variant = 0) {
    if (GetParam() == TSLScope::Waveform) {
      const auto block = toneBlock(1024, variant);
      view.streamData(std::span<const std::int16_t>(block));
    } else {
      const auto spectrum = peakSpectrum(10 + variant);
      view.streamData(std::span<const double>(spectrum));
    }
  }
  // The framework sets the parameter before it constructs the fixture, so GetParam() already works
  // in this initialiser.
  TSLScope view{GetParam()};
};

TEST_P(ScopeRefresh, RepaintsOnlyAfterNewDataOncePerRefresh) {
  EXPECT_FALSE(view.refresh());
  EXPECT_EQ(view.repaintRequests(), 0);
  for (int i = 0; i < 9; ++i) handOff(i);
  EXPECT_EQ(view.repaintRequests(), 0) << "a hand-off never repaints";
  EXPECT_TRUE(view.refresh());
  EXPECT_EQ(view.repaintRequests(), 1);
  // The refresh before used up the new-data state, so without another hand-off there is nothing to
  // repaint.
  EXPECT_FALSE(view.refresh());
  EXPECT_FALSE(view.refresh());
  EXPECT_EQ(view.repaintRequests(), 1);
  handOff();
  EXPECT_TRUE(view.refresh());
  EXPECT_EQ(view.repaintRequests(), 2);
}

TEST_P(ScopeRefresh, ShownViewPaintsOncePerRefreshWithData) {
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // Delivers the paints that showing the window caused, so that they are not counted after
  // `before` is read.
  QCoreApplication::processEvents();
  const int before = view.paintCount();
  for (int i = 0; i < 9; ++i) handOff(i);
  view.refresh();
  // A repaint request is painted by the event loop. No events run between the nine hand-offs and
  // refresh(), so the timer cannot split them into two paints.
  QCoreApplication::processEvents();
  EXPECT_EQ(view.paintCount(), before + 1);
  view.refresh();
  QCoreApplication::processEvents();
  EXPECT_EQ(view.paintCount(), before + 1);
}

TEST_P(ScopeRefresh, TimerRunsEveryHundredMillisecondsWhileShown) {
  EXPECT_EQ(view.refreshTimer().interval(), 100);
  EXPECT_FALSE(view.refreshTimer().isActive());
  view.show();
  EXPECT_TRUE(view.refreshTimer().isActive());
  view.hide();
  EXPECT_FALSE(view.refreshTimer().isActive());
}

// A capture thread hands off far faster than the timer; the view still
// paints at most once per 100 ms, and does paint.
TEST_P(ScopeRefresh, CaptureThreadFloodStaysAtTenPaintsPerSecond) {
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QCoreApplication::processEvents();
  const int paintsBefore = view.paintCount();
  const int asksBefore = view.repaintRequests();
  std::atomic<bool> stop{false};
  std::atomic<int> handOffs{0};
  QElapsedTimer clock;
  clock.start();
  std::thread capture([&] {
    const auto block = toneBlock();
    const auto spectrum = peakSpectrum(33);
    // Relaxed order is enough: the flag and the counter publish no other data, and join() orders
    // the rest.
    while (!stop.load(std::memory_order_relaxed)) {
      if (GetParam() == TSLScope::Waveform) {
        view.streamData(std::span<const std::int16_t>(block));
      } else {
        view.streamData(std::span<const double>(spectrum));
      }
      handOffs.fetch_add(1, std::memory_order_relaxed);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));  // fifty times the timer's rate
    }
  });
  // Five refreshes: half a second of the timer against some 200 hand-offs.
  const bool refreshed = test::waitUntil([&] { return view.repaintRequests() - asksBefore >= 5; },
                                         std::chrono::seconds(5), test::Events::Run);
  // The thread is stopped and joined before any check, since destroying a std::thread that is
  // still joinable ends the program.
  stop.store(true, std::memory_order_relaxed);
  capture.join();
  const qint64 elapsed = clock.elapsed();
  const int asks = view.repaintRequests() - asksBefore;
  const int paints = view.paintCount() - paintsBefore;
  EXPECT_TRUE(refreshed) << asks << " repaints asked in " << elapsed << " ms";
  EXPECT_GT(handOffs.load(), asks);
  EXPECT_GE(asks, 1);
  // The timer has been running since show(), so its first tick may come right after the clock
  // starts, hence the extra one: 520 ms allow 5 + 1 requests.
  EXPECT_LE(asks, elapsed / 100 + 1);
  // Qt may merge several requests into one paint, so there can be fewer paints than requests.
  EXPECT_LE(paints, asks);
}

TEST_P(ScopeRefresh, StreamStartEmptiesViewAndHistory) {
  handOff();
  view.refresh();
  // Without red pixels here, the count of zero after the start would prove nothing.
  ASSERT_GT(count(shot(view), kRed, view.rect()), 0);
  // 1. A start with nothing after it: the empty view, repainted once.
  view.streamStart(StreamFormat{22050, 1, 16, GetParam() == TSLScope::Spectrum});
  EXPECT_TRUE(view.refresh());
  EXPECT_EQ(view.shownCount(), 0);
  EXPECT_EQ(count(shot(view), kRed, view.rect()), 0);
  EXPECT_FALSE(view.refresh());
  // 2. The loud block is forgotten: silence alone sets the range.
  if (GetParam() == TSLScope::Waveform) {
    view.streamData(std::span<const std::int16_t>(std::vector<std::int16_t>(1024, 0)));
  } else {
    view.streamData(std::span<const double>(std::vector<double>(128, 0.0)));
  }
  view.refresh();
  // Flat zero data get ±0.5 plus 10 % of that span, so ±0.6. Were the earlier block still in the
  // history, the range would have to hold its peak too.
  EXPECT_NEAR(view.lowerBound(), -0.6, 1e-12);
  EXPECT_NEAR(view.upperBound(), 0.6, 1e-12);
}

TEST_P(ScopeRefresh, StartDropsHandOffsBeforeIt) {
  handOff();
  view.streamStart(StreamFormat{});
  // Unlike a start after a drawn block, this one finds the view already empty, so there is nothing
  // to repaint.
  EXPECT_FALSE(view.refresh());
  EXPECT_EQ(view.shownCount(), 0);
}

TEST_P(ScopeRefresh, EndStopsTakingDataUntilNextStart) {
  handOff();
  view.refresh();
  const QImage shown = shot(view);
  view.streamEnd();
  // A different variant, so that the picture would change if the block were taken; the last check
  // of this test shows that it does once a stream has started.
  handOff(3);
  EXPECT_FALSE(view.refresh());
  EXPECT_EQ(shot(view), shown) << "the last data stay on screen";
  view.streamStart(StreamFormat{});
  handOff(3);
  EXPECT_TRUE(view.refresh());
  EXPECT_NE(shot(view), shown);
}

// Dragging, the wheel and keys change nothing in the picture.
TEST_P(ScopeRefresh, NoZoomingOrPanning) {
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  handOff();
  view.refresh();
  const QImage before = shot(view);
  const double lower = view.lowerBound(), upper = view.upperBound();
  const QPoint a = view.plotRect().center(), b = a + QPoint(60, 40);
  QTest::mousePress(&view, Qt::LeftButton, {}, a);
  QTest::mouseMove(&view, b);
  QTest::mouseRelease(&view, Qt::LeftButton, {}, b);
  QTest::mousePress(&view, Qt::RightButton, {}, b);
  QTest::mouseMove(&view, a);
  QTest::mouseRelease(&view, Qt::RightButton, {}, a);
  for (int delta : {120, -240}) {
    QWheelEvent wheel(QPointF(a), view.mapToGlobal(QPointF(a)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view, &wheel);
  }
  for (Qt::Key key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Up, Qt::Key_Left, Qt::Key_PageDown}) {
    QTest::keyClick(&view, key);
  }
  // The moves above leave the pointer over the plot, where the spectrum view draws its mark.
  // Leaving removes it; otherwise the pictures would differ by those pixels.
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&view, &leave);
  EXPECT_EQ(view.lowerBound(), lower);
  EXPECT_EQ(view.upperBound(), upper);
  EXPECT_EQ(shot(view), before);
}

INSTANTIATE_TEST_SUITE_P(Views, ScopeRefresh, testing::Values(TSLScope::Waveform, TSLScope::Spectrum),
                         [](const testing::TestParamInfo<TSLScope::Kind>& info) {
                           return info.param == TSLScope::Waveform ? "Waveform" : "Spectrum";
                         });

// The black mark under the pointer in the spectrum view's axis strip.
TEST(ScopeTrack, MarkFollowsPointerOverSpectrumPlot) {
  TSLScope view(TSLScope::Spectrum);
  view.resize(windowSize(TSLScope::Spectrum));
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  const QRect plot = view.plotRect();
  // The rows below the axis line down to the bottom edge: with the line at row 150 of 169, rows
  // 151 to 168.
  const QRect strip(0, view.axisLineY() + 1, view.width(), view.height() - view.axisLineY() - 1);
  // Nothing else in the view may be pure black, since the counts below take black pixels for the
  // mark.
  EXPECT_EQ(count(shot(view), kBlack, view.rect()), 0);
  for (int x : {plot.left() + 3, 100, plot.right()}) {
    QTest::mouseMove(&view, QPoint(x, plot.top() + 40));
    const QImage image = shot(view);
    EXPECT_EQ(count(image, kBlack, QRect(x, strip.top(), 1, 5)), 5) << x;
    // Five in the whole view as well, so the mark of the previous position is gone.
    EXPECT_EQ(count(image, kBlack, view.rect()), 5) << x;
  }
  // Off the plot area (over the axis strip) the mark goes away.
  QTest::mouseMove(&view, QPoint(100, view.axisLineY() + 8));
  EXPECT_EQ(count(shot(view), kBlack, view.rect()), 0);
  QTest::mouseMove(&view, QPoint(150, plot.top() + 10));
  // The mark must be back first, or its absence after the leave event would show nothing.
  ASSERT_EQ(count(shot(view), kBlack, view.rect()), 5);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&view, &leave);
  EXPECT_EQ(count(shot(view), kBlack, view.rect()), 0);
}

}  // namespace
}  // namespace zant
