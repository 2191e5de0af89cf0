// The journal window's recording controls against the real recorder (the
// capture made, not started): a file named in the dialog is recorded into
// and stopped, a file that exists is refused with its reason on the tool
// bar and left as it was, and a record made while a recording runs shows
// its position in the journal's last column.
#include "console/JournalWindow.h"
#include "console/Recording.h"
#include "console/RecordingBar.h"
#include "monitor/ALAudioIn.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zant::test {
namespace {

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(RecordingBar, StartsIntoTheNamedFileStopsAndRefusesAFileThatExists) {
  QTemporaryDir dir;
  TALAudioIn capture;
  Recording recording(capture, dir.path());
  JournalWindow journal;
  RecordingBar* bar = addRecordingBar(journal, recording);
  QString answer;
  QString askedIn;
  bar->setAskFile([&](QWidget*, const QString& folder) {
    askedIn = folder;
    return answer;
  });
  EXPECT_TRUE(bar->startAction()->isEnabled());
  EXPECT_FALSE(bar->stopAction()->isEnabled());

  answer = dir.filePath("calls.flac");
  bar->startAction()->trigger();
  EXPECT_EQ(askedIn, dir.path());
  EXPECT_TRUE(recording.running());
  EXPECT_EQ(recording.file(), answer.toStdString());
  EXPECT_FALSE(bar->startAction()->isEnabled());
  EXPECT_TRUE(bar->stopAction()->isEnabled());
  EXPECT_TRUE(bar->stateLine()->text().startsWith(QStringLiteral("Запись: ") + answer))
      << qPrintable(bar->stateLine()->text());
  bar->stopAction()->trigger();
  EXPECT_FALSE(recording.running());
  EXPECT_TRUE(bar->startAction()->isEnabled());
  EXPECT_EQ(bar->stateLine()->text(), QString());
  EXPECT_TRUE(QFile::exists(answer));

  // The dialog cancelled: nothing happens.
  answer.clear();
  bar->startAction()->trigger();
  EXPECT_FALSE(recording.running());

  const QString exists = dir.filePath("exists.wav");
  {
    QFile f(exists);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
  }
  answer = exists;
  bar->startAction()->trigger();
  EXPECT_FALSE(recording.running());
  EXPECT_TRUE(bar->stateLine()->text().startsWith(QStringLiteral("Запись не начата: ")));
  EXPECT_TRUE(bar->stateLine()->text().contains("exists")) << qPrintable(bar->stateLine()->text());
  EXPECT_EQ(contents(exists), "keep me");
}

TEST(RecordingBar, JournalShowsEachRecordsPositionInTheRecording) {
  JournalWindow journal;
  decode::Record r;
  r.kind = decode::Kind::Clear;
  r.toneCount = 1;
  journal.add(r);
  r.recordingAt = 12.3456;
  journal.add(r);
  QTableWidget* t = journal.table();
  const int last = t->columnCount() - 1;
  EXPECT_EQ(t->horizontalHeaderItem(last)->text(), QStringLiteral("В записи, с"));
  EXPECT_EQ(t->item(0, last)->text(), "12.346");
  EXPECT_EQ(t->item(1, last)->text(), "");
}

}  // namespace
}  // namespace zant::test
