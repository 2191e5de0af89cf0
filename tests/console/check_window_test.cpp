// The "Проверка" window rendered off screen: a row a step with its state
// and what was measured or why it failed, the question with "Да" and "Нет"
// that answer it, "Стоп", and the verdict drawn in its colour at the end.
#include "check/PlanLoader.h"
#include "console/CheckWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace zant::test {
namespace {

check::Plan twoSteps() {
  return check::loadPlanText("title = \"Bench\"\n[[step]]\nexpect = \"channel 12\"\n[[step]]\nask = \"Lit?\"\n",
                             "bench.toml")
      .plan;
}

// The first three values of a tone are its measured frequency, length and level. They carry more
// decimals than the window shows, so the rounding is tested as well.
decode::Record channel13() {
  decode::Record r;
  r.kind = decode::Kind::Channel;
  r.channel = 13;
  r.toneCount = 2;
  r.tones[0] = {1479.04, 751.2, -6.02, 0, 1479, 750};
  r.tones[1] = {1207.3, 749.9, -6.1, 0, 1207, 750};
  return r;
}

// How many pixels of the image have this colour.
int pixelsOf(const QImage& image, QColor colour) {
  // Only exact matches count: the edge pixels of smoothed text are blends and are left out, so the
  // count is lower than the area the letters seem to cover.
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour;
  return n;
}

TEST(CheckWindow, StepsQuestionAnswersAndVerdict) {
  CheckWindow window(twoSteps());
  window.show();
  EXPECT_EQ(window.windowTitle(), "Проверка: Bench");
  QTableWidget* t = window.table();
  ASSERT_EQ(t->rowCount(), 2);
  EXPECT_EQ(t->item(0, CheckWindow::kStep)->text(), "channel 12");
  // A row reads as not run until showStep() gives it an outcome.
  EXPECT_EQ(t->item(1, CheckWindow::kState)->text(), "не выполнен");
  EXPECT_FALSE(window.yesButton()->isEnabled());

  check::StepOutcome o;
  o.verdict = check::Verdict::Fail;
  o.record = channel13();
  o.reason = "channel 13 arrived, channel 12 expected";
  window.showStep(0, o, false);
  EXPECT_EQ(t->item(0, CheckWindow::kState)->text(), "не пройден");
  // 1479.04 Hz becomes 1479.0, 749.9 ms becomes 750 and -6.02 dBFS becomes -6.0. Tones are joined
  // by semicolons, and the reason follows a dash.
  EXPECT_EQ(t->item(0, CheckWindow::kMeasured)->text(),
            "1479.0 Гц 751 мс -6.0 дБFS; 1207.3 Гц 750 мс -6.1 дБFS — channel 13 arrived, channel 12 expected");

  window.showPrompt("Press the key", "Lit?");
  EXPECT_EQ(window.promptLine()->text(), "Press the key\nLit?");
  ASSERT_TRUE(window.yesButton()->isEnabled());
  // The spies must be connected before the clicks, as they record only what is emitted afterwards.
  QSignalSpy answers(&window, &CheckWindow::answered);
  QSignalSpy stops(&window, &CheckWindow::stopAsked);
  window.noButton()->click();
  window.yesButton()->click();
  window.stopButton()->click();
  // Both clicks are reported: the window passes answers on without closing the question itself.
  // The first argument of each signal is true for yes.
  ASSERT_EQ(answers.count(), 2);
  EXPECT_FALSE(answers[0][0].toBool());
  EXPECT_TRUE(answers[1][0].toBool());
  EXPECT_EQ(stops.count(), 1);

  const QImage before = window.grab().toImage();
  const QColor failRed(192, 0, 0);
  // The failed step may already show this red, so the verdict is judged by how much is added to
  // the count.
  const int redBefore = pixelsOf(before, failRed);
  // The second argument says that the run was stopped, which adds the word in brackets to the
  // verdict.
  window.showVerdict(check::Verdict::Fail, true);
  EXPECT_EQ(window.verdictLine()->text(), "Итог: проверка не пройдена (остановлена)");
  EXPECT_FALSE(window.yesButton()->isEnabled());
  EXPECT_FALSE(window.stopButton()->isEnabled());
  EXPECT_TRUE(window.promptLine()->text().isEmpty());
  // The verdict line is drawn, in the failure's red.
  const QImage after = window.grab().toImage();
  EXPECT_GT(pixelsOf(after, failRed), redBefore + 20);

  QSignalSpy closed(&window, &CheckWindow::closed);
  window.close();
  EXPECT_EQ(closed.count(), 1);
}

TEST(CheckWindow, PassIsDrawnGreen) {
  CheckWindow window(twoSteps());
  window.show();
  check::StepOutcome o;
  o.verdict = check::Verdict::Pass;
  o.answer = true;
  window.showStep(1, o, true);
  EXPECT_EQ(window.table()->item(1, CheckWindow::kMeasured)->text(), "да");
  // The last argument of showStep() marks the step as the current one, which selects its row.
  EXPECT_TRUE(window.table()->item(1, CheckWindow::kStep)->isSelected());
  window.showVerdict(check::Verdict::Pass, false);
  EXPECT_EQ(window.verdictLine()->text(), "Итог: проверка пройдена");
  EXPECT_GT(pixelsOf(window.grab().toImage(), QColor(0, 128, 0)), 20);
}

}  // namespace
}  // namespace zant::test
