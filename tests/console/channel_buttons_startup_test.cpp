// The channel buttons right after start-up, used through the pointer: the
// buttons the layout leaves unnumbered send their own channel, and the two
// disabled ones look exactly like enabled buttons and ignore clicks.
#include "console_fixture.h"

#include <QTest>

#include <string>

namespace zant::test {
namespace {

class ChannelButtonsTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }

  static QImage look(TFreeButton* b) { return b->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

// FreeButton15 has no tag in the layout; after start-up a click on it must
// send channel 15 of mode 0: 1479 Hz for 15 blocks, then 1649 Hz for 15.
TEST_F(ChannelButtonsTest, ClickOnChannel15SendsChannel15) {
  expectSends([&] { QTest::mouseClick(form->FreeButton(15), Qt::LeftButton, {}, QPoint(44, 16)); },
              expectedSequence(1479, 1649, 30, 15, false));
  EXPECT_EQ(status(), " 15 1479/1649");
}

TEST_F(ChannelButtonsTest, DisabledChannelsLookLikeEnabledOnes) {
  for (int n : {27, 28}) {
    SCOPED_TRACE("FreeButton" + std::to_string(n));
    TFreeButton* b = form->FreeButton(n);
    ASSERT_FALSE(b->Enabled());
    const QImage disabled = look(b);
    b->setButtonEnabled(true);
    const QImage enabled = look(b);
    b->setButtonEnabled(false);
    EXPECT_EQ(disabled, enabled);

    // Against the enabled neighbour of the same row (column 4): everything
    // but the caption band in the middle of the face is the same.
    const QImage neighbour = look(form->FreeButton(n - 6));
    ASSERT_EQ(neighbour.size(), disabled.size());
    int compared = 0;
    for (int y = 0; y < disabled.height(); ++y) {
      for (int x = 0; x < disabled.width(); ++x) {
        if (x >= 12 && x <= 72 && y >= 3 && y <= 27) continue;
        ASSERT_EQ(disabled.pixel(x, y), neighbour.pixel(x, y)) << "at (" << x << ", " << y << ")";
        ++compared;
      }
    }
    EXPECT_GT(compared, 1200);
  }
}

// A click on a disabled button changes nothing on it (no lamp toggle); the
// same click on an enabled neighbour does toggle its lamp.
TEST_F(ChannelButtonsTest, ClickOnDisabledChannelLeavesItsLookAlone) {
  TFreeButton* disabled = form->FreeButton(27);
  const QImage before = look(disabled);
  QTest::mouseClick(disabled, Qt::LeftButton, {}, QPoint(44, 16));
  QTest::qWait(100);  // nothing may change: a fixed wait, the events handled meanwhile
  EXPECT_FALSE(disabled->isLampOn());
  EXPECT_EQ(look(disabled), before);

  TFreeButton* enabled = form->FreeButton(26);
  const QImage enabledBefore = look(enabled);
  QTest::mouseClick(enabled, Qt::LeftButton, {}, QPoint(44, 16));
  EXPECT_TRUE(waitUntil([&] { return enabled->isLampOn() && look(enabled) != enabledBefore; }, std::chrono::seconds(5),
                        Events::Run));
  EXPECT_TRUE(enabled->isLampOn());
  EXPECT_NE(look(enabled), enabledBefore);
}

}  // namespace
}  // namespace zant::test
