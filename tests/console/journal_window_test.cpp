// The journal window: where it goes beside the console on screens of
// several sizes, what its rows say (kinds in Russian, modes by their
// buttons' captions, copies with the JSON's names, each tone's errors
// against the plan and the pause between the tones), and how many rows it
// keeps.
#include "console/JournalWindow.h"
#include "console/WindowPlacement.h"
#include "decode/TimeOfDay.h"

#include <QAction>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zant::test {
namespace {

// Qt's rectangles as "x,y wxh" in failure messages.
std::string text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

struct PlacementCase {
  const char* name;
  QRect console;    // the console's frame
  QRect available;  // the screen's available area
  QRect want;       // the journal's frame
};

// The console window's frame as the console places it, 621 x 537 at
// (535, 202), on screens it may meet; the journal wants 760 x 300.
TEST(JournalPlacement, WithinTheScreenBesideBelowOrOverTheConsole) {
  const QRect console(535, 202, 621, 537);
  const PlacementCase table[] = {
      // scripts/run's virtual display: no room beside, 269 px below.
      {"1280x1024 below, shortened", console, {0, 0, 1280, 1024}, {520, 755, 760, 269}},
      // 12 px short of room on the right: below, whole.
      {"1920x1080 below, whole", console, {0, 0, 1920, 1080}, {535, 755, 760, 300}},
      {"2560x1440 right, whole", console, {0, 0, 2560, 1440}, {1172, 202, 760, 300}},
      {"console at the left edge: right", {0, 0, 621, 537}, {0, 0, 1920, 1080}, {637, 0, 760, 300}},
      {"console at the right edge: left", {1299, 100, 621, 537}, {0, 0, 1920, 1080}, {523, 100, 760, 300}},
      // A second screen right of the first, under a 32 px panel: the most of
      // the journal fits on the right.
      {"second screen with a panel", {2455, 234, 621, 537}, {1920, 32, 1920, 1048}, {3092, 234, 748, 300}},
      {"1024x768 no room: over, inside", {200, 100, 621, 537}, {0, 0, 1024, 768}, {264, 100, 760, 300}},
      {"640x480 narrower than the journal", {0, 0, 621, 537}, {0, 0, 640, 480}, {0, 0, 640, 300}},
  };
  for (const PlacementCase& c : table) {
    SCOPED_TRACE(c.name);
    const QRect got = placeBeside(c.console, QSize(760, 300), c.available);
    EXPECT_EQ(got, c.want) << text(got);
    EXPECT_TRUE(c.available.contains(got)) << text(got);
  }
}

decode::Record record(decode::Kind kind, unsigned modes, int number) {
  decode::Record r;
  r.kind = kind;
  r.modes = modes;
  r.channel = kind == decode::Kind::Channel ? number : 0;
  r.service = kind == decode::Kind::Service ? number : 0;
  r.toneCount = 1;
  r.tones[0] = {1241.0, 250.1, -1.41};
  r.snrDb = 90.0;
  return r;
}

struct RowCase {
  decode::Record record;
  const char* kind;    // shown
  const char* modes;   // shown
  const char* copied;  // the copy's kind, modes and number
};

TEST(JournalWindow, KindsInRussianModesByTheirButtonsCopiesWithTheJsonNames) {
  const RowCase table[] = {
      {record(decode::Kind::Channel, 0b011, 12), "канал", "З А Н Т, С Р 34 - С И П 1", "channel\t0, 1\t12"},
      {record(decode::Kind::Channel, 0b100, 27), "канал", "С Р 34 - С И П 2", "channel\t2\t27"},
      {record(decode::Kind::Service, 0b001, 4), "служебный", "З А Н Т", "service\t0\t4"},
      {record(decode::Kind::Clear, 0b110, 0), "отбой", "С Р 34 - С И П 1, С Р 34 - С И П 2", "clear\t1, 2\t"},
      {record(decode::Kind::Transmit, 0b110, 0), "передача", "С Р 34 - С И П 1, С Р 34 - С И П 2", "transmit\t1, 2\t"},
      {record(decode::Kind::Receive, 0b110, 0), "приём", "С Р 34 - С И П 1, С Р 34 - С И П 2", "receive\t1, 2\t"},
      {record(decode::Kind::Pilot, 0b001, 0), "пилот-сигнал", "З А Н Т", "pilot\t0\t"},
      {record(decode::Kind::Unknown, 0, 0), "не опознан", "", "unknown\t\t"},
  };
  for (const RowCase& c : table) {
    SCOPED_TRACE(c.copied);
    JournalWindow journal;
    journal.add(c.record);
    QTableWidget* t = journal.table();
    ASSERT_EQ(t->rowCount(), 1);
    EXPECT_EQ(t->item(0, 1)->text(), QString::fromUtf8(c.kind));
    EXPECT_EQ(t->item(0, 2)->text(), QString::fromUtf8(c.modes));
    t->selectRow(0);
    const QString copy = journal.selectedText();
    // Time, then kind, modes, number, then the tone's figures as shown.
    EXPECT_EQ(copy.section('\t', 1, 3), QString::fromUtf8(c.copied));
    EXPECT_EQ(copy.section('\t', 4, 6), "1241.00\t250.1\t-1.41");
  }
}

// A record measured against the plan: tones of `hz` Hz for `ms` ms each.
decode::Record planned(decode::Kind kind, int tones, std::array<double, 2> hz, std::array<double, 2> ms,
                       std::array<double, 2> planHz, std::array<double, 2> planMs, double gapMs) {
  decode::Record r = record(kind, 0b001, kind == decode::Kind::Channel ? 12 : 0);
  r.toneCount = tones;
  for (std::size_t i = 0; i < std::size_t(tones); ++i) {
    r.tones[i] = {.hz = hz[i], .ms = ms[i], .dbfs = -3.0, .planHz = planHz[i], .planMs = planMs[i]};
  }
  r.gapMs = gapMs;
  return r;
}

struct ErrorCase {
  const char* name;
  decode::Record record;
  const char* cells;  // frequency and length errors of both tones, then the pause, as shown and copied
};

TEST(JournalWindow, ShowsEachToneOffThePlanAndThePause) {
  const ErrorCase table[] = {
      {"another encoder: long, high, a pause",
       planned(decode::Kind::Channel, 2, {1247.2, 1691.42}, {885.4, 885.3}, {1241, 1683}, {750.3, 750.3}, 30.0),
       "+6.20 (+0.500 %)\t+135.1 (+18.01 %)\t+8.42 (+0.500 %)\t+135.0 (+17.99 %)\t30.0"},
      {"short and low",
       planned(decode::Kind::Channel, 2, {1065.64, 1479.0}, {212.7, 250.1}, {1071, 1479}, {250.1, 250.1}, 0.0),
       "-5.36 (-0.500 %)\t-37.4 (-14.95 %)\t0.00 (0.000 %)\t0.0 (0.00 %)\t0.0"},
      // Errors that round to zero are written without a sign.
      {"the console's own: on the plan",
       planned(decode::Kind::Clear, 1, {1139.004, 0}, {1550.51, 0}, {1139, 0}, {1550.5, 0}, 0.0),
       "0.00 (0.000 %)\t0.0 (0.00 %)\t\t\t"},
      // The pilot stream's length is not the plan's.
      {"pilot", planned(decode::Kind::Pilot, 1, {3299.5, 0}, {5000, 0}, {3300, 0}, {0, 0}, 0.0),
       "-0.50 (-0.015 %)\t\t\t\t"},
      {"unknown: no plan", planned(decode::Kind::Unknown, 2, {900, 950}, {300, 300}, {0, 0}, {0, 0}, 12.5),
       "\t\t\t\t12.5"},
  };
  for (const ErrorCase& c : table) {
    SCOPED_TRACE(c.name);
    JournalWindow journal;
    journal.add(c.record);
    QTableWidget* t = journal.table();
    ASSERT_EQ(t->columnCount(), 17);
    EXPECT_EQ(t->horizontalHeaderItem(11)->text(), QStringLiteral("Δf 1, Гц (%)"));
    EXPECT_EQ(t->horizontalHeaderItem(15)->text(), QStringLiteral("Пауза, мс"));
    QStringList shown;
    for (int col = 11; col < 16; ++col) shown << t->item(0, col)->text();
    EXPECT_EQ(shown.join('\t'), QString::fromUtf8(c.cells));
    t->selectRow(0);
    EXPECT_EQ(journal.selectedText().section('\t', 11, 15), QString::fromUtf8(c.cells));
  }
}

TEST(JournalWindow, KeepsTheNewestRowsAndSaysHowManyWentOut) {
  constexpr int kKept = 5;
  JournalWindow journal(nullptr, kKept);
  EXPECT_TRUE(journal.letGoLine()->isHidden());
  for (int channel = 1; channel <= 12; ++channel) {
    journal.add(record(decode::Kind::Channel, 0b001, channel));
    const int rows = std::min(channel, kKept);
    ASSERT_EQ(journal.table()->rowCount(), rows) << channel;
    EXPECT_EQ(journal.rowsLetGo(), channel - rows);
    // Newest on top, the oldest kept at the bottom.
    EXPECT_EQ(journal.table()->item(0, 3)->text(), QString::number(channel));
    EXPECT_EQ(journal.table()->item(rows - 1, 3)->text(), QString::number(channel - rows + 1));
    EXPECT_EQ(journal.letGoLine()->isHidden(), channel <= kKept) << channel;
  }
  EXPECT_EQ(journal.letGoLine()->text(), QStringLiteral("Старых записей удалено: 7 (хранятся последние 5)"));
}

// Records of every shape a save meets: two tones against the plan, one
// tone without a plan, no time of day.
std::vector<decode::Record> savedRecords() {
  decode::Record call = record(decode::Kind::Channel, 0b011, 12);
  call.start = 12.5;
  call.time = 1797567123250000;
  call.toneCount = 2;
  call.tones[0] = {1241.01, 750.3, -1.41, 0.05, 1241.0, 750.0};
  call.tones[1] = {1683.0, 750.2, -1.42, 0.04, 1683.0, 750.0};
  call.gapMs = 0.4;
  decode::Record service = record(decode::Kind::Service, 0b001, 3);
  service.time = 1797567125000000;
  decode::Record unknown = record(decode::Kind::Unknown, 0, 0);
  return {call, service, unknown};
}

// A CSV file as Python's csv module reads it: its rows of fields.
std::vector<QStringList> readWithPython(const QString& path) {
  QProcess python;
  python.start("/usr/bin/python3", {"-c",
                                    "import csv, json, sys\n"
                                    "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                    "    print(json.dumps(list(csv.reader(f, strict=True))))\n",
                                    path});
  EXPECT_TRUE(python.waitForFinished(20000));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  std::vector<QStringList> rows;
  for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
    QStringList fields;
    for (const QJsonValue& f : row.toArray()) fields << f.toString();
    rows.push_back(fields);
  }
  return rows;
}

QStringList qt(const std::vector<std::string>& fields) {
  QStringList out;
  for (const std::string& f : fields) out << QString::fromStdString(f);
  return out;
}

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(JournalSave, AllRowsAsCsvReadBackByPythonsCsvModule) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  JournalWindow journal;
  const std::vector<decode::Record> records = savedRecords();
  for (const decode::Record& r : records) journal.add(r);
  const QString path = dir.filePath("журнал.csv");
  QString caption;
  journal.setAskFileName([&](const QString& c, QString*) {
    caption = c;
    return path;
  });
  ASSERT_TRUE(journal.saveAllAction()->isEnabled());
  journal.saveAllAction()->trigger();
  EXPECT_EQ(journal.saveLine()->text().left(21), QStringLiteral("Сохранено записей: 3 "));
  const std::vector<QStringList> rows = readWithPython(path);
  // The header, then the rows oldest first, every field as written.
  ASSERT_EQ(rows.size(), records.size() + 1);
  EXPECT_EQ(rows[0], qt(decode::csvColumns()));
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(rows[i + 1], qt(decode::csvFields(records[i]))) << i;
  EXPECT_EQ(rows[1][1], "0, 1");
  EXPECT_EQ(rows[1][5], QString::fromStdString(decode::isoLocalTime(*records[0].time)));
  // Lines end with CR LF, and only there.
  const QByteArray bytes = contents(path);
  EXPECT_EQ(bytes.count("\r\n"), qsizetype(records.size() + 1));
  EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
}

TEST(JournalSave, SelectedRowsAsJsonLinesOldestFirst) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  JournalWindow journal;
  const std::vector<decode::Record> records = savedRecords();
  for (const decode::Record& r : records) journal.add(r);
  EXPECT_FALSE(journal.saveSelectedAction()->isEnabled());
  // Rows 0 and 2: the newest and the oldest record.
  journal.table()->setSelectionMode(QAbstractItemView::MultiSelection);
  journal.table()->selectRow(0);
  journal.table()->selectRow(2);
  ASSERT_TRUE(journal.saveSelectedAction()->isEnabled());
  // A name without an extension takes the chosen filter's.
  journal.setAskFileName([&](const QString&, QString* filter) {
    *filter = "JSON lines (*.jsonl *.json *.ndjson)";
    return dir.filePath("calls");
  });
  journal.saveSelectedAction()->trigger();
  EXPECT_EQ(contents(dir.filePath("calls.jsonl")),
            QByteArray::fromStdString(decode::toJson(records[0]) + "\n" + decode::toJson(records[2]) + "\n"));
}

struct FormatCase {
  const char* path;
  const char* filter;
  std::optional<JournalWindow::SaveFormat> want;
};

TEST(JournalSave, FormatByExtensionElseByFilterFaultsSaid) {
  using F = JournalWindow::SaveFormat;
  const FormatCase table[] = {
      {"a.csv", "", F::Csv},
      {"a.CSV", "JSON lines (*.jsonl *.json *.ndjson)", F::Csv},
      {"a.jsonl", "CSV (*.csv)", F::JsonLines},
      {"a.json", "", F::JsonLines},
      {"a.ndjson", "", F::JsonLines},
      {"a", "CSV (*.csv)", F::Csv},
      {"a.txt", "JSON lines (*.jsonl *.json *.ndjson)", F::JsonLines},
      {"a.txt", "", std::nullopt},
  };
  for (const FormatCase& c : table) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(JournalWindow::formatOf(c.path, c.filter), c.want);
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  JournalWindow journal;
  journal.add(savedRecords()[0]);
  // A file already there is replaced whole; an empty journal saves its header.
  const QString path = dir.filePath("calls.csv");
  ASSERT_EQ(journal.saveTo(path, false), "");
  EXPECT_EQ(JournalWindow().saveTo(path, false), "");
  EXPECT_EQ(readWithPython(path).size(), 1u);
  // A folder that is not there: the save line says so, nothing is made.
  journal.setAskFileName([&](const QString&, QString*) { return dir.filePath("missing/calls.csv"); });
  journal.saveAllAction()->trigger();
  EXPECT_TRUE(journal.saveLine()->text().startsWith(QStringLiteral("Не удалось сохранить ")))
      << journal.saveLine()->text().toStdString();
  EXPECT_FALSE(QFile::exists(dir.filePath("missing/calls.csv")));
  EXPECT_NE(journal.saveTo(dir.filePath("calls.txt"), false), "");
  // A dialog closed without a name saves nothing and says nothing new.
  const QString said = journal.saveLine()->text();
  journal.setAskFileName([](const QString&, QString*) { return QString(); });
  journal.saveAllAction()->trigger();
  EXPECT_EQ(journal.saveLine()->text(), said);
}

// The rows show the time of day of the call's first sample.
TEST(JournalWindow, TimeColumnShowsTheCallsFirstSample) {
  JournalWindow journal;
  decode::Record r = record(decode::Kind::Clear, 0b001, 0);
  r.time = QDateTime(QDate(2026, 12, 18), QTime(7, 12, 3, 250)).toMSecsSinceEpoch() * 1000 + 999;
  journal.add(r);
  EXPECT_EQ(journal.table()->item(0, 0)->text(), "07:12:03.250");
}

}  // namespace
}  // namespace zant::test
