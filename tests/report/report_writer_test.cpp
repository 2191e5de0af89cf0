// The report's directory and its report.json as a run goes: a new or empty
// directory is taken and anything else refused with its name, report.json
// parses and holds exactly the steps done after every step, and a file
// system that fills up says so once per call and leaves the report.json
// of the steps before.
#include "report/ReportWriter.h"
#include "report_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zant::report::test {
namespace {

namespace fs = std::filesystem;

// A missing file reads as empty text, which is a parse error: the expectation fails with the path,
// and the caller goes on with an empty object.
QJsonObject readJson(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text.str()), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << path << ": " << error.errorString().toStdString();
  return doc.object();
}

TEST(ReportWriter, TakesNewAndEmptyDirectoriesRefusesOthers) {
  QTemporaryDir tmp;
  const std::string root = tmp.path().toStdString();
  fs::create_directory(root + "/empty");
  fs::create_directory(root + "/full");
  std::ofstream(root + "/full/keep.txt") << "keep me";
  std::ofstream(root + "/file") << "a file";
  struct Case {
    const char* name;
    std::string dir;
    bool taken;
    std::string says;  // in the refusal
  };
  // The refused cases each look for a part of their own reason, so a directory refused on the
  // wrong grounds fails too. "below a file" cannot be made because its parent is a regular file.
  const Case cases[] = {
      {"new", root + "/new", true, ""},
      {"new with parents", root + "/a/b/c", true, ""},
      {"empty", root + "/empty", true, ""},
      {"not empty", root + "/full", false, "not empty"},
      {"a file", root + "/file", false, "not a directory"},
      {"below a file", root + "/file/sub", false, "cannot make"},
      {"no name", "", false, "no name"},
  };
  const PlanRun r = smallRun();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportWriter writer;
    const std::optional<std::string> fault = writer.open(c.dir, r.plan, r.info);
    // No fault must mean taken and the reverse; the fault's text is shown when they differ.
    EXPECT_EQ(!fault, c.taken) << fault.value_or("");
    if (fault) {
      EXPECT_NE(fault->find(c.says), std::string::npos) << *fault;
      // An empty name cannot be looked for in the message; for the others the refusal must quote
      // the directory.
      if (!c.dir.empty()) {
        EXPECT_NE(fault->find(c.dir), std::string::npos) << *fault;
      }
    } else {
      // open itself writes the first report.json, before any step is done.
      EXPECT_TRUE(fs::exists(c.dir + "/report.json"));
      EXPECT_EQ(writer.recordingPath(), c.dir + "/recording.flac");
    }
  }
  // What was there is untouched; a refused open made nothing.
  std::ifstream kept(root + "/full/keep.txt");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
  EXPECT_FALSE(fs::exists(root + "/full/report.json"));
  // One entry, keep.txt: the refused open left nothing behind in the directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(root + "/full"), fs::directory_iterator()), 1);
}

TEST(ReportWriter, JsonHoldsTheStepsDoneAfterEveryStep) {
  QTemporaryDir tmp;
  const std::string dir = tmp.path().toStdString() + "/run";
  const PlanRun r = smallRun();
  ReportWriter writer;
  ASSERT_FALSE(writer.open(dir, r.plan, r.info));
  QJsonObject json = readJson(dir + "/report.json");
  // With no step done the report is already complete JSON, with the verdict "running" and the full
  // step_count, so a reader can tell how much is to come.
  EXPECT_EQ(json["verdict"].toString(), "running");
  EXPECT_EQ(json["steps"].toArray().size(), 0);
  EXPECT_EQ(json["operator"].toString(), QString::fromStdString(r.info.operatorName));
  EXPECT_EQ(json["step_count"].toInt(), int(r.plan.steps.size()));
  EXPECT_EQ(json["mode"].toInt(), r.plan.mode);
  // The last step is never done: the run stops before it.
  for (std::size_t i = 0; i + 1 < r.plan.steps.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_FALSE(writer.stepDone(i, r.outcomes[i]));
    // Read afresh from disk after each step, so this checks what another reader would see at that
    // moment, not the writer's own state.
    json = readJson(dir + "/report.json");
    EXPECT_EQ(json["verdict"].toString(), "running");
    const QJsonArray steps = json["steps"].toArray();
    ASSERT_EQ(steps.size(), qsizetype(i + 1));
    const QJsonObject s = steps.last().toObject();
    EXPECT_EQ(s["index"].toInt(), int(i + 1));
    EXPECT_EQ(s["text"].toString(), QString::fromStdString(r.plan.steps[i].text));
    EXPECT_EQ(s["verdict"].toString(), check::verdictName(r.outcomes[i].verdict));
    EXPECT_EQ(s["reason"].toString(), QString::fromStdString(r.outcomes[i].reason));
    // The dereference needs both times set. The first five outcomes of smallRun have them, and the
    // loop ends before the sixth.
    EXPECT_DOUBLE_EQ(s["recording_start_s"].toDouble(), *r.outcomes[i].recordingStartS);
    EXPECT_DOUBLE_EQ(s["recording_end_s"].toDouble(), *r.outcomes[i].recordingEndS);
    // The run starts in the middle of the month, so the local time zone cannot move it out of the
    // month checked here.
    EXPECT_TRUE(s["started"].toString().startsWith("2026-12-"));
  }
  const QJsonArray steps = json["steps"].toArray();
  EXPECT_EQ(steps[0].toObject()["kind"].toString(), "send");
  EXPECT_EQ(steps[1].toObject()["answer"], QJsonValue(true));
  const QJsonObject expect = steps[2].toObject();
  EXPECT_EQ(expect["kind"].toString(), "expect");
  const QJsonObject limits = expect["limits"].toObject();
  // smallRun sets no "within" for this step, so 30 is the default; the other three limits are its
  // own.
  EXPECT_EQ(limits["within"].toDouble(), 30);
  EXPECT_EQ(limits["hz_tolerance"].toDouble(), 0.5);
  EXPECT_EQ(limits["ms_tolerance"].toDouble(), 10);
  EXPECT_EQ(limits["level_min"].toDouble(), -30);
  // A limit that is not set is left out of the object rather than written with some neutral value.
  EXPECT_FALSE(steps[3].toObject()["limits"].toObject().contains("level_min"));
  const QJsonObject record = expect["record"].toObject();
  EXPECT_EQ(record["kind"].toString(), "channel");
  EXPECT_EQ(record["channel"].toInt(), 12);
  // Compared with a margin because the 1 per cent comes from floating-point products and
  // quotients.
  EXPECT_NEAR(record["plan"].toArray()[0].toObject()["hz_error_pct"].toDouble(), 1.0, 1e-9);
  EXPECT_EQ(record["recording_s"].toDouble(), 1.0);
  EXPECT_FALSE(steps[3].toObject().contains("record"));

  // A copy, since r is const. Stopped before the prompt, the run still fails because of its third
  // and fourth steps.
  check::RunInfo end = r.info;
  end.stopped = true;
  ASSERT_FALSE(writer.finish(end, r.outcomes));
  json = readJson(dir + "/report.json");
  EXPECT_EQ(json["verdict"].toString(), "fail");
  EXPECT_EQ(json["stopped"], QJsonValue(true));
  // finish adds the step that was never handed to stepDone: five entries become six, the last "not
  // run".
  ASSERT_EQ(json["steps"].toArray().size(), qsizetype(r.plan.steps.size()));
  EXPECT_EQ(json["steps"].toArray().last().toObject()["verdict"].toString(), "not run");
  EXPECT_TRUE(fs::exists(dir + "/report.csv"));
  EXPECT_TRUE(fs::exists(dir + "/report.pdf"));
  // Nothing but the report's files (no temporary left).
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 3);
}

// A file system that fills up: a 64 KiB tmpfs where mounting is allowed
// (the tests run as root in CI), else a file size limit, which the writer
// meets as a failed write too.
class FullDisk {
 public:
  // To be built before anything is written to dir, because a mount hides what was there. If
  // mounting is refused, mounted_ stays false and fill uses the size limit instead.
  explicit FullDisk(const std::string& dir) : dir_(dir) {
    fs::create_directories(dir);
    mounted_ = ::mount("zant-full", dir.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~FullDisk() {
    if (limited_) {
      // The limit is lifted before the signal's old handling returns: the other way round, a write
      // in between could end the process. Without this, later tests in the process could not write
      // files over 256 bytes.
      setrlimit(RLIMIT_FSIZE, &before_);
      std::signal(SIGXFSZ, previous_);
    }
    // MNT_DETACH takes the mount out of the tree even if a file on it is still open, so the
    // temporary directory can be removed.
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Whatever is written next fails.
  void fill() {
    if (mounted_) {
      // Flushed block by block, so the stream sees the failure at once and the loop ends. At 4 KiB
      // a block, 64 KiB holds 16 at most.
      std::ofstream filler(dir_ + "/filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
      }
      return;
    }
    // To be called once: a second call here would save the lowered limit as the one to restore.
    getrlimit(RLIMIT_FSIZE, &before_);
    // SIGXFSZ ends the process by default. Ignored, it lets the write fail with EFBIG, which the
    // writer can report.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before_;
    // Just the soft limit is lowered; the hard one stays, so the destructor can raise it again
    // without privileges. The limit holds for each file, and a longer report.json already written
    // is not cut.
    small.rlim_cur = 256;  // less than any report.json
    setrlimit(RLIMIT_FSIZE, &small);
    limited_ = true;
  }

 private:
  std::string dir_;
  bool mounted_ = false, limited_ = false;
  // Holds the old limit once limited_ is set. fill returns early on a mounted tmpfs, so limited_
  // and mounted_ are not both true.
  rlimit before_{};
  void (*previous_)(int) = SIG_DFL;
};

TEST(ReportWriter, FullDiskSaysSoAndKeepsTheStepsBefore) {
  QTemporaryDir tmp;
  const std::string mountPoint = tmp.path().toStdString() + "/disk";
  // Declared after tmp and so destroyed before it: the mount is gone when the directory is
  // removed.
  FullDisk disk(mountPoint);
  std::printf("%s\n", disk.mounted() ? "a 64 KiB tmpfs" : "no mount allowed: a file size limit");
  const std::string dir = mountPoint + "/run";
  const PlanRun r = smallRun();
  ReportWriter writer;
  ASSERT_FALSE(writer.open(dir, r.plan, r.info));
  ASSERT_FALSE(writer.stepDone(0, r.outcomes[0]));
  ASSERT_FALSE(writer.stepDone(1, r.outcomes[1]));
  disk.fill();
  // The third step carries the failure, the first two having been written while there was room.
  const std::optional<std::string> fault = writer.stepDone(2, r.outcomes[2]);
  ASSERT_TRUE(fault);
  EXPECT_NE(fault->find(dir + "/report.json"), std::string::npos) << *fault;
  // The system's own texts for ENOSPC on the tmpfs and EFBIG under the size limit.
  EXPECT_NE(fault->find(disk.mounted() ? "No space left on device" : "File too large"), std::string::npos) << *fault;
  const std::optional<std::string> atEnd = writer.finish(r.info, r.outcomes);
  ASSERT_TRUE(atEnd);
  // finish writes several files, so only the directory is looked for, not which of them failed.
  EXPECT_NE(atEnd->find(dir), std::string::npos) << *atEnd;
  // The steps written before the disk filled, whole.
  const QJsonObject json = readJson(dir + "/report.json");
  // Still "running" with two steps: neither the failed stepDone nor the failed finish has damaged
  // or replaced the last good report.json.
  EXPECT_EQ(json["verdict"].toString(), "running");
  EXPECT_EQ(json["steps"].toArray().size(), 2);
  // A failed write must also clear away its .partial file.
  for (const auto& e : fs::directory_iterator(dir))
    EXPECT_EQ(e.path().string().find(".partial"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace zant::report::test
