// A sound server that takes the console's connection and never answers: the
// user-interface thread gives up on it within a quarter of a second, the
// pilot's open fails with the usual error box, the window keeps painting and
// answering clicks, and the next press asks the server again.
#include "audio/PulseContext.h"
#include "console/Unit4.h"
#include "controls/FreeButton.h"
#include "controls/ILSegmentText.h"
#include "pilot/ALAudioOut.h"
#include "support/MonitorTap.h"
#include "support/SilentServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace zant::test {
namespace {

class SilentServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(serverAvailable()) << "private sound server not reachable";
    ASSERT_TRUE(silent_.ok());
    real_ = std::getenv("PULSE_SERVER");
    form_.FormCreate();
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
    // The longest time the user-interface thread was away: the largest gap
    // between two ticks of a 5 ms timer.
    QObject::connect(&tick_, &QTimer::timeout, [this] { maxGapMs_ = std::max(maxGapMs_, sinceTick_.restart()); });
    // An error box is read and closed as soon as it shows.
    QObject::connect(&closer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes_.push_back(box->text().toStdString());
        box->accept();
      }
    });
    closer_.start(20);
  }
  void TearDown() override {
    setenv("PULSE_SERVER", real_.c_str(), 1);
    sound::PulseContext::instance().disconnect();
    form_.FormDestroy();
  }

  void serverGoesSilent() {
    sound::PulseContext::instance().disconnect();
    setenv("PULSE_SERVER", silent_.address().c_str(), 1);
  }
  void serverAnswers() { setenv("PULSE_SERVER", real_.c_str(), 1); }

  void click(int button) {
    QTest::mouseClick(form_.windowHandle(), Qt::LeftButton, {}, form_.FreeButton(button)->geometry().center());
  }
  // Clicks and measures the longest stall of the event loop meanwhile.
  qint64 clickAndMeasure(int button) {
    maxGapMs_ = 0;
    sinceTick_.start();
    tick_.start(5);
    click(button);
    QTest::qWait(50);
    tick_.stop();
    return maxGapMs_;
  }

  SilentServer silent_;
  std::string real_;
  TForm1 form_;
  QTimer tick_, closer_;
  QElapsedTimer sinceTick_;
  qint64 maxGapMs_ = 0;
  std::vector<std::string> boxes_;
};

TEST_F(SilentServerTest, PilotOpenGivesUpWithinAQuarterSecondAndTheWindowStaysLive) {
  serverGoesSilent();
  // "ПРД" in mode 0: the generator starts, its output asks the server.
  const qint64 stall = clickAndMeasure(40);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Can't open audio device. - 102 - 66");
  // One question of at most kAnswerTimeoutMs, and the window's own work
  // around it.
  EXPECT_LT(stall, sound::kAnswerTimeoutMs + 200) << "the user-interface thread waited for the silent server";
  EXPECT_EQ(form_.ALAudioOut1->state(), TALAudioOut::State::NoConnection);

  // The window answers clicks: "ПРМ", then a call (silent, its output died
  // with the server) that still shows its status text.
  click(41);
  EXPECT_EQ(form_.ILSegmentText1->Text(), "PRM- - - -");
  click(5);
  EXPECT_EQ(form_.ILSegmentText1->Text(), " 5 1207/1479");

  // The next press asks again and gives up as soon.
  EXPECT_LT(clickAndMeasure(40), sound::kAnswerTimeoutMs + 200);
  EXPECT_EQ(boxes_.size(), 2u);
  click(41);

  // Once the server answers, the next press opens the pilot's output.
  serverAnswers();
  click(40);
  EXPECT_EQ(boxes_.size(), 2u) << boxes_.back();
  EXPECT_NE(form_.ALAudioOut1->state(), TALAudioOut::State::NoConnection);
  click(41);
}

}  // namespace
}  // namespace zant::test
