// Mode switching and the buttons that send nothing.
#include "console_fixture.h"
#include "pilot/ALAudioOut.h"
#include "pilot/ALSignalGen.h"

#include <QTest>

namespace zant::test {
namespace {

// Each pass selects a mode on the same form, so a colour, caption or enabled state that a switch
// failed to update shows up as left over from the previous mode.
TEST_F(ConsoleTest, SelectModeSetsColoursCaptionsTagsAndEnabledStates) {
  struct Case {
    int mode;
    std::uint32_t color;
    bool e27, e29;
    const char* text;
    const char* cap1;
    const char* cap27;
  };
  const Case cases[] = {
      {0, 276846656u, false, true, "Mode ZANT", "3 - 8", " - "},
      {1, 271603776u, true, false, "Mode SR34sip1", "2 - 7", "2 - 14"},
      {2, 19089010u, true, false, "Mode SR34sip2", "16 - 2", "9 - 16"},
  };
  for (const Case& c : cases) {
    form->SelectMode(c.mode);
    EXPECT_EQ(form->CurrentMode, c.mode);
    EXPECT_EQ(status(), c.text);
    for (int n = 1; n <= 30; ++n) {
      TFreeButton* b = form->FreeButton(n);
      EXPECT_EQ(b->DrawColor(), c.color) << n;
      EXPECT_EQ(b->Tag(), n);
      EXPECT_EQ(b->Caption(), QString::fromUtf8(ChannelPlan[c.mode][n].Caption));
      // Buttons 27 and 28 share one flag, 29 and 30 the other, and the rest stay enabled: in mode
      // 0 button 28 expects false and button 30 true.
      const bool enabled = n == 27 || n == 28 ? c.e27 : n == 29 || n == 30 ? c.e29 : true;
      EXPECT_EQ(b->Enabled(), enabled) << "mode " << c.mode << " button " << n;
    }
    // Literal captions pin the plan itself; the loop above compares the buttons only with
    // ChannelPlan, so a wrong table entry would pass there.
    EXPECT_EQ(form->FreeButton(1)->Caption(), c.cap1);
    EXPECT_EQ(form->FreeButton(27)->Caption(), c.cap27);
  }
}

TEST_F(ConsoleTest, StartUpNumbersEveryChannelAndShowsModeZero) {
  EXPECT_EQ(status(), "Mode ZANT");
  EXPECT_EQ(form->ILSegmentText2->Text(), "00000");
  for (int n = 15; n <= 30; ++n) EXPECT_EQ(form->FreeButton(n)->Tag(), n);
  EXPECT_EQ(form->FreeButton(2)->DrawColor(), 276846656u);
  EXPECT_FALSE(form->ALAudioOut1->Enabled());
}

TEST_F(ConsoleTest, DisabledChannelsSendNothing) {
  struct Case {
    int mode;
    int channel;
  };
  for (const Case c : {Case{0, 27}, Case{0, 28}, Case{1, 29}, Case{2, 30}}) {
    form->SelectMode(c.mode);
    // Read after SelectMode, which writes the status text itself.
    const QString before = status();
    MonitorTap tap;
    ASSERT_TRUE(tapRecording(tap));
    // A real mouse event has to pass the button's disabled state; calling the click handler
    // directly would bypass it.
    QTest::mouseClick(form->FreeButton(c.channel), Qt::LeftButton);
    // Nothing may be heard: a fixed stretch of recording, the events handled meanwhile.
    const std::size_t atClick = tap.size();
    // 22050 * 3 / 10 is 6615 samples, counted from the click so that earlier silence cannot
    // satisfy the wait.
    ASSERT_TRUE(
        waitUntil([&] { return tap.size() >= atClick + 22050 * 3 / 10; }, std::chrono::seconds(5), Events::Run));
    EXPECT_EQ(status(), before);
    EXPECT_EQ(firstNonZero(tap.samples()), -1) << "mode " << c.mode << " channel " << c.channel;
  }
}

TEST_F(ConsoleTest, ModeSwitchLeavesThePilotPathAndLatchAlone) {
  form->FreeButton40Click(form->FreeButton(40));  // mode 0: generator and output on
  EXPECT_TRUE(form->ALSignalGen1->Enabled());
  EXPECT_EQ(status(), "PRD-3300");
  form->SelectMode(1);
  EXPECT_TRUE(form->ALSignalGen1->Enabled());
  EXPECT_TRUE(form->ALAudioOut1->Enabled());
  form->FreeButton41Click(form->FreeButton(41));  // mode 1: receive tones, output off, generator stays
  EXPECT_EQ(status(), "PRM-2295/2227");
  EXPECT_FALSE(form->ALAudioOut1->Enabled());
  EXPECT_TRUE(form->ALSignalGen1->Enabled());
  EXPECT_TRUE(form->FreeButton(40)->Enabled());
  form->SelectMode(0);
  // The release handler follows the current mode: in mode 0 it stops the generator, even with no
  // press before it, while in mode 1 it sends the receive tones. Hence the switch back first.
  form->FreeButton32MouseUp(form->FreeButton(32), Qt::LeftButton, {}, {});
  EXPECT_FALSE(form->ALSignalGen1->Enabled());
  EXPECT_EQ(status(), "PRM- - - -");
}

}  // namespace
}  // namespace zant::test
