// The report's files as others read them: report.csv through Python's csv
// module (a header and a row a step, the record in the recogniser's own
// columns), report.pdf through pdftotext (the run, each step's verdict and
// reason, Cyrillic words, every row of a long plan over several pages).
#include "audiofile/SoundFileWriter.h"
#include "decode/Record.h"
#include "plan/Blocks.h"
#include "report/ReportTables.h"
#include "report/ReportWriter.h"
#include "report_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zant::report::test {
namespace {

// The run's report written whole, with the recording of its calls.
std::string writeReport(const PlanRun& r, const std::string& dir) {
  // EXPECT rather than ASSERT throughout, because gtest's ASSERT_* needs a function returning
  // void. A failure is recorded and the rest still runs. open, stepDone and finish return a fault
  // or nothing, so EXPECT_FALSE reads as "no fault".
  ReportWriter writer;
  EXPECT_FALSE(writer.open(dir, r.plan, r.info));
  SoundFileWriter::Made made = SoundFileWriter::create(writer.recordingPath(), kSampleRate);
  EXPECT_TRUE(made.file) << made.why;
  // A null file has already failed the expectation above; the guard keeps write and close from
  // dereferencing it.
  if (made.file) {
    EXPECT_TRUE(made.file->write(callsRecording(r)));
    EXPECT_TRUE(made.file->close());
  }
  // Steps that did not run are left out here and reach the writer through finish, which takes the
  // whole list. In smallRun that is the sixth step.
  for (std::size_t i = 0; i < r.outcomes.size(); ++i) {
    if (r.outcomes[i].verdict != check::Verdict::NotRun) {
      EXPECT_FALSE(writer.stepDone(i, r.outcomes[i]));
    }
  }
  EXPECT_FALSE(writer.finish(r.info, r.outcomes));
  return dir;
}

// Runs of blanks as one space: a table cell's lines as one text.
// (QRegularExpression: GCC 12's std::regex does not build warning-free
// under the address sanitizer.)
std::string squeezed(const std::string& s) { return QString::fromStdString(s).simplified().toStdString(); }

TEST(ReportFiles, CsvReadsBackWithPythonsCsvModule) {
  QTemporaryDir tmp;
  const PlanRun r = smallRun();
  const std::string dir = writeReport(r, tmp.path().toStdString() + "/run");
  // With -c, the path after the script is sys.argv[1]. newline='' leaves line breaks inside quoted
  // fields to the csv module, and strict=True turns malformed quoting into an exception, so Python
  // exits non-zero and the check on py.code fails with the traceback.
  const Ran py = runProgram("/usr/bin/python3", {"-c",
                                                 "import csv, json, sys\n"
                                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                                 "    print(json.dumps(list(csv.reader(f, strict=True))))\n",
                                                 dir + "/report.csv"});
  ASSERT_EQ(py.code, 0) << py.err;
  const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(py.out)).array();
  ASSERT_EQ(rows.size(), qsizetype(r.plan.steps.size() + 1));
  const std::vector<std::string> columns = reportCsvColumns();
  // Column name to position. operator[] gives 0, the first column, for a name that is not there,
  // so the names used below must be spelled as reportCsvColumns spells them.
  std::map<std::string, int> at;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    EXPECT_EQ(rows[0].toArray()[qsizetype(c)].toString().toStdString(), columns[c]);
    at[columns[c]] = int(c);
  }
  // Row 0 is the header, so step i is row i + 1, and its index field counts from 1 as well.
  for (std::size_t i = 0; i < r.plan.steps.size(); ++i) {
    SCOPED_TRACE(i);
    const QJsonArray row = rows[qsizetype(i + 1)].toArray();
    ASSERT_EQ(row.size(), qsizetype(columns.size()));
    const auto field = [&](const char* name) { return row[at[name]].toString().toStdString(); };
    EXPECT_EQ(field("index"), std::to_string(i + 1));
    EXPECT_EQ(field("text"), r.plan.steps[i].text);
    EXPECT_EQ(field("verdict"), check::verdictName(r.outcomes[i].verdict));
    EXPECT_EQ(field("reason"), r.outcomes[i].reason);
    // The record's fields are the last want.size() columns: field k sits at columns.size() -
    // want.size() + k. Columns added after them would shift this check.
    if (r.outcomes[i].record) {
      const std::vector<std::string> want = decode::csvFields(*r.outcomes[i].record);
      for (std::size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(row[qsizetype(columns.size() - want.size() + k)].toString().toStdString(), want[k]);
    }
  }
  // Row 3 is smallRun's third step, the one with limits. Its record was made with off = 0.01,
  // hence an error of 1.000 per cent against a tolerance of 0.5.
  const QJsonArray expect = rows[3].toArray();
  EXPECT_EQ(expect[at["hz_tolerance"]].toString(), "0.5");
  EXPECT_EQ(expect[at["level_min"]].toString(), "-30");
  EXPECT_EQ(expect[at["record_tone1_hz_error_pct"]].toString(), "1.000");
  EXPECT_EQ(rows[2].toArray()[at["answer"]].toString(), "yes");
}

TEST(ReportFiles, PdfNamesTheRunEveryStepAndTheVerdict) {
  QTemporaryDir tmp;
  const PlanRun r = smallRun();
  const std::string dir = writeReport(r, tmp.path().toStdString() + "/run");
  const Ran info = runProgram("pdfinfo", {dir + "/report.pdf"});
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("A4"), std::string::npos) << info.out;
  // The final "-" sends the text to standard output, and UTF-8 is asked for so that the Cyrillic
  // words compare byte for byte.
  const Ran text = runProgram("pdftotext", {"-enc", "UTF-8", dir + "/report.pdf", "-"});
  ASSERT_EQ(text.code, 0) << text.err;
  const std::string got = squeezed(text.out);
  // Texts from every part of the run. 1253.41 Hz is the first tone's 1241 Hz times 1.01, and the
  // overall verdict is FAIL because two of the steps failed.
  std::vector<std::string> want = {r.info.title,
                                   r.info.operatorName,
                                   r.info.radio,
                                   r.info.version,
                                   r.info.sink,
                                   r.info.source,
                                   "Нажмите ДСП на радиостанции",
                                   "Вызов на канале 12 слышен?",
                                   "answer: yes",
                                   "1253.41 Hz",
                                   "Overall verdict: FAIL",
                                   "Operator:",
                                   "Date:",
                                   "level ≥ -30 dBFS",
                                   "(console mode 1)"};
  for (const check::StepOutcome& o : r.outcomes) {
    want.push_back(check::verdictName(o.verdict) == std::string("not run") ? "NOT RUN"
                   : o.verdict == check::Verdict::Pass                     ? "PASS"
                                                                           : "FAIL");
    if (!o.reason.empty()) want.push_back(o.reason);
  }
  // Both sides are squeezed, so a text broken over several lines of a table cell still matches.
  for (const std::string& w : want) EXPECT_NE(got.find(squeezed(w)), std::string::npos) << w << "\nin:\n" << text.out;
}

TEST(ReportFiles, HundredStepsGoOverPagesWithEveryRow) {
  QTemporaryDir tmp;
  const PlanRun r = expectRun(100);
  const std::string dir = writeReport(r, tmp.path().toStdString() + "/run");
  const Ran info = runProgram("pdfinfo", {dir + "/report.pdf"});
  ASSERT_EQ(info.code, 0) << info.err;
  const QRegularExpressionMatch pages = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromStdString(info.out));
  ASSERT_TRUE(pages.hasMatch()) << info.out;
  EXPECT_GE(pages.captured(1).toInt(), 5);
  const Ran text = runProgram("pdftotext", {"-enc", "UTF-8", dir + "/report.pdf", "-"});
  ASSERT_EQ(text.code, 0) << text.err;
  // Every step's row: its number and its call.
  int passes = 0;
  // ++at steps past the match just found, so the search goes on to the next one.
  for (std::size_t at = 0; (at = text.out.find("PASS", at)) != std::string::npos; ++at) ++passes;
  EXPECT_EQ(passes, 100 + 1);  // and the overall verdict
  // Searched in the raw text, not the squeezed one, because the number must open a line. The
  // channels end at 30, so no step's text supplies a 100.
  EXPECT_TRUE(QRegularExpression("(^|\n)100\\s").match(QString::fromStdString(text.out)).hasMatch());
  EXPECT_NE(text.out.find("Overall verdict: PASS"), std::string::npos);
}

}  // namespace
}  // namespace zant::report::test
