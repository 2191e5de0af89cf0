// Every console action through the real sound server: the exact samples of
// its sequence, and its status text.
#include "audio/PulseContext.h"
#include "console_fixture.h"
#include "pilot/ALAudioOut.h"
#include "pilot/ALSignalGen.h"

#include <QEnterEvent>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <thread>

namespace zant::test {
namespace {

TEST_F(ConsoleTest, ChannelCallOfEveryMode) {
  struct Case {
    int mode, channel, f1, f2, blocks, sw;
    const char* text;
  };
  const Case cases[] = {
      {0, 12, 1241, 1683, 30, 15, " 12 1241/1683"},
      {1, 27, 1071, 1479, 10, 5, " 27 1071/1479"},
      {2, 14, 1581, 1411, 10, 5, " 14 1581/1411"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    form->SelectMode(c.mode);
    expectSends([&] { form->FreeButton1Click(form->FreeButton(c.channel)); },
                expectedSequence(c.f1, c.f2, c.blocks, c.sw, false));
    EXPECT_EQ(status(), c.text);
  }
}

TEST_F(ConsoleTest, ServiceCallOfModeZeroCarriesThePilot) {
  expectSends([&] { form->FreeButton33Click(form->FreeButton(36)); }, expectedSequence(2100, 2100, 80, -1, true));
  EXPECT_EQ(status(), "REM-2100");
}

TEST_F(ConsoleTest, ClearOfModesZeroAndOne) {
  expectSends([&] { form->FreeButton31Click(form->FreeButton(31)); }, expectedSequence(1139, 1139, 31, -1, true));
  EXPECT_EQ(status(), "OTB-1139");
  form->SelectMode(1);
  expectSends([&] { form->FreeButton31Click(form->FreeButton(31)); }, expectedSequence(1071, 1207, 10, 5, false));
  EXPECT_EQ(status(), "OTB-1071/1207");
}

TEST_F(ConsoleTest, TransmitAndReceiveTonesOfModesOneAndTwo) {
  for (int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    form->SelectMode(mode);
    expectSends([&] { form->FreeButton40Click(form->FreeButton(40)); }, expectedSequence(2227, 2295, 4, 2, false));
    EXPECT_EQ(status(), "PRD-2227/2295");
    EXPECT_FALSE(form->FreeButton(40)->Enabled());
    EXPECT_TRUE(form->FreeButton(41)->Enabled());
    EXPECT_TRUE(form->ALAudioOut1->Enabled());
    EXPECT_FALSE(form->ALSignalGen1->Enabled());
    expectSends([&] { form->FreeButton41Click(form->FreeButton(41)); }, expectedSequence(2295, 2227, 4, 2, false));
    EXPECT_EQ(status(), "PRM-2295/2227");
    EXPECT_TRUE(form->FreeButton(40)->Enabled());
    EXPECT_FALSE(form->FreeButton(41)->Enabled());
    EXPECT_FALSE(form->ALAudioOut1->Enabled());
  }
}

TEST_F(ConsoleTest, PressToTalkOfModeOneSendsTheToneSequences) {
  form->SelectMode(1);
  expectSends([&] { form->FreeButton32MouseDown(form->FreeButton(32), Qt::LeftButton, {}, {}); },
              expectedSequence(2227, 2295, 4, 2, false));
  EXPECT_EQ(status(), "PRD-2227/2295");
  expectSends([&] { form->FreeButton32MouseUp(form->FreeButton(32), Qt::LeftButton, {}, {}); },
              expectedSequence(2295, 2227, 4, 2, false));
  EXPECT_EQ(status(), "PRM-2295/2227");
  // Press-to-talk leaves the transmit latch alone.
  EXPECT_TRUE(form->FreeButton(40)->Enabled());
  EXPECT_TRUE(form->FreeButton(41)->Enabled());
}

// Status texts are set after the last block is written (so they show as the
// sound begins), except clear in mode 0, which shows before its first block.
TEST_F(ConsoleTest, StatusTextPoints) {
  struct Case {
    int mode;
    std::function<void()> action;
    const char* during;
    const char* after;
  };
  const Case cases[] = {
      {0, [&] { form->FreeButton31Click(form->FreeButton(31)); }, "OTB-1139", "OTB-1139"},
      {0, [&] { form->FreeButton1Click(form->FreeButton(1)); }, "Mode ZANT", " 1 1071/1241"},
      {2, [&] { form->FreeButton33Click(form->FreeButton(33)); }, "Mode SR34sip2", "DSP-1400"},
      {1, [&] { form->FreeButton31Click(form->FreeButton(31)); }, "Mode SR34sip1", "OTB-1071/1207"},
  };
  for (const Case& c : cases) {
    form->SelectMode(c.mode);
    QString seenDuringFirstBlock;
    QTimer::singleShot(0, [&] { seenDuringFirstBlock = status(); });
    c.action();
    EXPECT_EQ(seenDuringFirstBlock, c.during);
    EXPECT_EQ(status(), c.after);
    form->audio.ResetWaveOut();
  }
}

// An action handled between two block writes that keeps the controller busy
// for longer than the written blocks last (opening the pilot output on a
// loaded machine, say) must not leave a gap inside the sequence: the
// sequence sounds whole, only later.
TEST_F(ConsoleTest, SlowActionBetweenBlockWritesLeavesNoGap) {
  struct Case {
    int mode, channel, f1, f2, blocks, sw;
    int stallAfterBlocks;
  };
  const Case cases[] = {
      {1, 27, 1071, 1479, 10, 5, 1},
      {0, 12, 1241, 1683, 30, 15, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stallAfterBlocks);
    form->SelectMode(c.mode);
    int written = 0;
    std::function<void()> countWrites = [&] {
      if (++written == c.stallAfterBlocks)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the slow action
      else
        QTimer::singleShot(0, countWrites);
    };
    expectSends(
        [&] {
          QTimer::singleShot(0, countWrites);
          form->FreeButton1Click(form->FreeButton(c.channel));
        },
        expectedSequence(c.f1, c.f2, c.blocks, c.sw, false));
    EXPECT_EQ(written, c.stallAfterBlocks);
  }
}

// The window reports no sound failure, but the operator's terminal does: a
// sequence whose blocks the server refuses (it went away after the third)
// gets one line naming the first refused block, not one per block.
TEST_F(ConsoleTest, BlocksRefusedMidSequenceGiveOneLineOnStandardError) {
  form->SelectMode(1);
  int written = 0;
  std::function<void()> countWrites = [&] {
    if (++written == 3)
      sound::PulseContext::instance().disconnect();
    else
      QTimer::singleShot(0, countWrites);
  };
  QTimer::singleShot(0, countWrites);
  testing::internal::CaptureStderr();
  form->FreeButton1Click(form->FreeButton(1));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("refused tone block 3 "), std::string::npos) << err;
  EXPECT_EQ(status(), " 1 1071/1241") << "the status text is set as after any call";
}

// The newest action wins: an action started inside another one's queueing
// cuts the outer off; the inner plays whole and the outer writes no more.
TEST_F(ConsoleTest, NestedActionCutsTheOuterSequence) {
  form->SelectMode(1);
  MonitorTap tap;
  ASSERT_TRUE(tapRecording(tap));
  bool nested = false;
  QTimer::singleShot(0, [&] {
    nested = true;
    form->FreeButton1Click(form->FreeButton(2));
  });
  form->FreeButton1Click(form->FreeButton(1));
  ASSERT_TRUE(nested);
  EXPECT_EQ(status(), " 2 1071/1649") << "the cut outer call must not overwrite the inner's text";
  const auto inner = expectedSequence(1071, 1649, 10, 5, false);
  // Both calls open with 1071 Hz, so a cut outer looks like the inner for
  // its first samples: look for the place where the inner is heard whole.
  const auto innerWhole = [&](const std::vector<std::int16_t>& rec) {
    long start = findSequence(rec, inner);
    while (start >= 0 &&
           (rec.size() < start + inner.size() || !std::equal(inner.begin(), inner.end(), rec.begin() + start)))
      start = findSequence(rec, inner, std::size_t(start) + 1);
    return start;
  };
  EXPECT_TRUE(waitHeardThenSilence(tap, inner.size(), innerWhole));
  const auto rec = tap.samples();
  const long start = innerWhole(rec);
  ASSERT_GE(start, 0) << "the inner call was not heard whole";
  for (std::size_t i = 0; i < inner.size(); ++i) ASSERT_EQ(rec[start + i], inner[i]) << i;
  EXPECT_EQ(firstNonZero(rec, start + inner.size()), -1) << "the outer call went on after the inner";
  // Whatever of the outer was heard is a prefix of its own sequence, then
  // silence until the inner begins.
  const auto outer = expectedSequence(1071, 1241, 10, 5, false);
  const long outerStart = firstNonZero(rec);
  if (outerStart >= 0 && outerStart < start) {
    long i = outerStart;
    while (i < start && std::size_t(i - outerStart + 1) < outer.size() && rec[i] == outer[i - outerStart + 1]) ++i;
    for (; i < start; ++i) ASSERT_EQ(rec[i], 0) << "after the cut outer, sample " << i;
  }
}

// The tone output idles on a long server buffer; the pointer coming to a
// button whose action sends (or a press on one) makes it ask for the
// sending buffer at once, before the click. The mode buttons send nothing.
TEST_F(ConsoleTest, ThePointerOnASendingButtonReadiesTheToneOutput) {
  sound::OutputConnection& out = form->audio.output();
  ASSERT_TRUE(out.idleBuffered()) << "the tone output opens idle";
  const auto enter = [](TFreeButton* b) {
    const QPointF centre = QRectF(b->rect()).center();
    QEnterEvent e(centre, centre, b->mapToGlobal(centre));
    QCoreApplication::sendEvent(b, &e);
  };
  enter(form->FreeButton(38));
  EXPECT_TRUE(out.idleBuffered()) << "a mode button readied the output";
  enter(form->FreeButton(5));
  EXPECT_FALSE(out.idleBuffered()) << "a channel button left the output idle";
  // A press alone (a remote command's way) readies it too; the output
  // goes idle again first, on a short spell for the test.
  form->audio.CloseWaveOut();
  sound::OutputBuffering buffering = Audio::toneBuffering();
  buffering.idleAfterUsec = 100000;
  form->audio.useBuffering(buffering);
  ASSERT_EQ(form->audio.OpenWaveOut(), 0);
  enter(form->FreeButton(5));
  ASSERT_TRUE(waitUntil([&] { return out.idleBuffered(); }, std::chrono::seconds(3)));
  TFreeButton* clear = form->FreeButton(31);
  const QPointF centre = QRectF(clear->rect()).center();
  QMouseEvent press(QEvent::MouseButtonPress, centre, clear->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(clear, &press);
  EXPECT_FALSE(out.idleBuffered()) << "a press on clear left the output idle";
  QMouseEvent release(QEvent::MouseButtonRelease, centre, clear->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(clear, &release);
}

}  // namespace
}  // namespace zant::test
