// A plan run on the real console (offscreen, private sound server): its
// send steps are the window's own clicks, its report sink gets every step
// as it ends and the run at its end, with the run's recording made into
// the sink's file and each step's place in it, and a stop through the
// window's button ends the run with the rest not run.
#include "check/PlanLoader.h"
#include "check/ReportSink.h"
#include "console/CheckWindow.h"
#include "console/PlanRuns.h"
#include "console/Recording.h"
#include "console/Unit4.h"
#include "controls/ILSegmentText.h"
#include "monitor/ALAudioIn.h"
#include "support/MonitorTap.h"
#include "support/WaitUntil.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zant::test {
namespace {

// What a report was handed; the run lets its sink go at its end.
struct Kept {
  std::vector<std::pair<std::size_t, check::StepOutcome>> steps;
  std::optional<check::RunInfo> finished;
  std::vector<check::StepOutcome> outcomes;
};

class KeptReport : public check::ReportSink {
 public:
  KeptReport(std::string path, Kept& kept) : kept_(kept), path_(std::move(path)) {}
  std::optional<std::string> open(const std::string&, const check::Plan&, const check::RunInfo&) override {
    return std::nullopt;
  }
  std::string recordingPath() const override { return path_; }
  std::optional<std::string> stepDone(std::size_t index, const check::StepOutcome& outcome) override {
    kept_.steps.emplace_back(index, outcome);
    return std::nullopt;
  }
  std::optional<std::string> finish(const check::RunInfo& info, const std::vector<check::StepOutcome>& o) override {
    kept_.finished = info;
    kept_.outcomes = o;
    return std::nullopt;
  }

 private:
  Kept& kept_;
  std::string path_;
};

check::Plan plan(const char* text) {
  const check::LoadedPlan loaded = check::loadPlanText(text, "run.toml");
  EXPECT_TRUE(loaded.ok()) << loaded.error;
  return loaded.plan;
}

class PlanRunsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(serverAvailable()) << "private sound server not reachable";
    form = std::make_unique<TForm1>();
    recording = std::make_unique<Recording>(*form->ALAudioIn1, dir.path());
    form->Loaded();
    runs = std::make_unique<PlanRuns>(*form, recording.get(), QString(), "Ivanov", "RV-1");
  }
  void TearDown() override {
    runs.reset();
    form->FormDestroy();
    // The capture stops before its recorder goes, as in the console.
    form.reset();
    recording.reset();
  }

  QTemporaryDir dir;
  std::unique_ptr<TForm1> form;
  std::unique_ptr<Recording> recording;
  std::unique_ptr<PlanRuns> runs;
};

TEST_F(PlanRunsTest, ReportGetsEveryStepTheRunAndItsRecording) {
  const std::string path = dir.filePath("recording.flac").toStdString();
  Kept kept;
  auto owned = std::make_unique<KeptReport>(path, kept);
  const Kept* report = &kept;
  bool ended = false, passed = false;
  QObject::connect(runs.get(), &PlanRuns::ended, [&](bool pass) { ended = true, passed = pass; });
  ASSERT_TRUE(runs->start(plan("title = \"Bench\"\nmode = 1\n[[step]]\nsend = \"channel 27\"\n[[step]]\nwait = 0.5\n"),
                          std::move(owned)));
  EXPECT_TRUE(recording->running());
  EXPECT_EQ(recording->file(), path);
  // The click's own status text, mode 1's channel 27, once the recording
  // holds the lead before the first call.
  EXPECT_TRUE(
      waitUntil([&] { return form->ILSegmentText1->Text() == " 27 1071/1479"; }, std::chrono::seconds(3), Events::Run));
  ASSERT_TRUE(waitUntil([&] { return ended; }, std::chrono::seconds(10), Events::Run));
  EXPECT_TRUE(passed);
  EXPECT_EQ(runs->state(), "PASS");
  EXPECT_FALSE(recording->running());
  ASSERT_EQ(report->steps.size(), 2u);
  EXPECT_EQ(report->steps[0].first, 0u);
  EXPECT_EQ(report->steps[1].first, 1u);
  // Half a second of the recording before the first call.
  ASSERT_TRUE(report->steps[0].second.recordingStartS);
  EXPECT_NEAR(*report->steps[0].second.recordingStartS, 0.5, 0.1);
  const check::StepOutcome& wait = report->steps[1].second;
  ASSERT_TRUE(wait.recordingStartS && wait.recordingEndS);
  EXPECT_NEAR(*wait.recordingEndS - *wait.recordingStartS, 0.5, 0.2);
  ASSERT_TRUE(report->finished.has_value());
  EXPECT_EQ(report->finished->title, "Bench");
  EXPECT_EQ(report->finished->plan, "run.toml");
  EXPECT_EQ(report->finished->operatorName, "Ivanov");
  EXPECT_EQ(report->finished->radio, "RV-1");
  EXPECT_FALSE(report->finished->version.empty());
  EXPECT_FALSE(report->finished->stopped);
  ASSERT_TRUE(report->finished->started && report->finished->ended);
  EXPECT_GE(*report->finished->ended - *report->finished->started, 500000);
  EXPECT_EQ(report->outcomes.size(), 2u);
  EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).size() > 0);
}

TEST_F(PlanRunsTest, StopWhileTheRecordingLeadsSendsNothing) {
  Kept kept;
  const std::string path = dir.filePath("recording.flac").toStdString();
  bool ended = false;
  QObject::connect(runs.get(), &PlanRuns::ended, [&](bool) { ended = true; });
  ASSERT_TRUE(
      runs->start(plan("mode = 1\n[[step]]\nsend = \"channel 27\"\n"), std::make_unique<KeptReport>(path, kept)));
  EXPECT_TRUE(runs->running());
  EXPECT_FALSE(runs->start(plan("[[step]]\nwait = 1\n")));  // one at a time, lead or not
  runs->window()->stopButton()->click();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(runs->running());
  EXPECT_EQ(runs->state(), "FAIL");
  EXPECT_FALSE(recording->running());
  ASSERT_TRUE(kept.finished.has_value());
  EXPECT_TRUE(kept.finished->stopped);
  ASSERT_EQ(kept.outcomes.size(), 1u);
  EXPECT_EQ(kept.outcomes[0].verdict, check::Verdict::NotRun);
  // Nothing was clicked: the status line is still the start-up one.
  EXPECT_NE(form->ILSegmentText1->Text(), " 27 1071/1479");
}

TEST_F(PlanRunsTest, StopButtonEndsTheRun) {
  ASSERT_TRUE(runs->start(plan("[[step]]\nask = \"Lit?\"\n[[step]]\nwait = 1\n")));
  CheckWindow* window = runs->window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(runs->state(), "ASKING");
  EXPECT_EQ(runs->step().number, 1);
  EXPECT_TRUE(window->yesButton()->isEnabled());
  EXPECT_FALSE(runs->start(plan("[[step]]\nwait = 1\n")));  // one at a time
  window->stopButton()->click();
  EXPECT_EQ(runs->state(), "FAIL");
  EXPECT_FALSE(runs->passed());
  EXPECT_TRUE(window->verdictLine()->isVisible());
  EXPECT_EQ(window->table()->item(1, CheckWindow::kState)->text(), "не выполнен");
  EXPECT_NE(runs->resultJson().find("\"reason\":\"stopped\""), std::string::npos);
}

}  // namespace
}  // namespace zant::test
