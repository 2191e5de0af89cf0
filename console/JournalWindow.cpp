/*
 * Keeps received calls as a table with the newest on top, and copies or saves them. add() builds a
 * row and stores the record behind it; the table runs newest first while records_ runs oldest
 * first, so row r belongs to records_[size - 1 - r], and the two must grow and shrink together.
 * Copying takes the text from the cells; saving goes back to the records. A save runs from the
 * tool bar through saveAsked(), which asks for the name and settles the format, to saveTo(), which
 * writes the file.
 */
#include "console/JournalWindow.h"

#include "decode/CsvWriter.h"
#include "plan/TonePlan.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QSaveFile>
#include <QShortcut>
#include <QTableWidget>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <set>

namespace zant {

namespace {

// add() fills its 17 cells in this order: four for the call, three for each of two tones, the
// signal-to-noise ratio, two errors for each tone, the pause and the place in the recording. A
// column added here needs its cell at the same place there; the table takes its column count from
// this list.
const QStringList kColumns = {"Время",        "Вид",          "Режимы",       "Канал/тег", "Тон 1, Гц",  "мс",
                              "дБFS",         "Тон 2, Гц",    "мс",           "дБFS",      "ОСШ, дБ",    "Δf 1, Гц (%)",
                              "Δt 1, мс (%)", "Δf 2, Гц (%)", "Δt 2, мс (%)", "Пауза, мс", "В записи, с"};

// An error off the plan with its sign, none on a zero, and in percent of
// the plan's figure: "+6.20 (+0.500 %)".
QString offPlan(double value, double percent, int decimals) {
  const auto signedText = [](double v, int d) {
    // The second argument is the step of the last digit shown, 0.01 for two decimals. What comes
    // back as zero is printed without a sign, as 0.00, where %+ would give +0.00.
    v = decode::shownError(v, std::pow(10.0, -d));
    return v == 0.0 ? QString::number(0.0, 'f', d) : QString::asprintf("%+.*f", d, v);
  };
  // The percentage gets one decimal more than the value. The % before the closing bracket has no
  // number after it, so arg() leaves it as it is.
  return QStringLiteral("%1 (%2 %)").arg(signedText(value, decimals), signedText(percent, decimals + 1));
}

// A cell showing `shown`, copied as it is shown.
QTableWidgetItem* cell(const QString& shown) { return new QTableWidgetItem(shown); }

// A cell showing `shown`, copied as `copied`.
QTableWidgetItem* cell(const QString& shown, const QString& copied) {
  auto* item = new QTableWidgetItem(shown);
  item->setData(Qt::UserRole, copied);
  return item;
}

// The save dialog's filters; the first is the default.
const QString kCsvFilter = QStringLiteral("CSV (*.csv)");
const QString kJsonLinesFilter = QStringLiteral("JSON lines (*.jsonl *.json *.ndjson)");

// The time of day a row shows: the call's first sample where the record
// has it, else the moment the row came.
QString rowTime(const decode::Record& r) {
  // r.time is in microseconds: 1500000 / 1000 is 1500 ms after the epoch, shown in local time.
  const QDateTime at = r.time ? QDateTime::fromMSecsSinceEpoch(*r.time / 1000) : QDateTime::currentDateTime();
  return at.toString("HH:mm:ss.zzz");
}

}  // namespace

QString JournalWindow::kindText(decode::Kind kind) {
  switch (kind) {
    case decode::Kind::Channel:
      return QStringLiteral("канал");
    case decode::Kind::Service:
      return QStringLiteral("служебный");
    case decode::Kind::Clear:
      return QStringLiteral("отбой");
    case decode::Kind::Transmit:
      return QStringLiteral("передача");
    case decode::Kind::Receive:
      return QStringLiteral("приём");
    case decode::Kind::Pilot:
      return QStringLiteral("пилот-сигнал");
    case decode::Kind::Unknown:
      break;
  }
  return QStringLiteral("не опознан");
}

// Bit m stands for mode m: 5 (binary 101) names modes 0 and 2. No bits give an empty text, and
// bits from kModeCount up are ignored.
QString JournalWindow::modesText(unsigned modes) {
  QStringList names;
  for (int m = 0; m < kModeCount; ++m)
    if (modes & (1u << m)) names << QString::fromUtf8(ModeCaptions[std::size_t(m)]);
  return names.join(", ");
}

// At least one row is kept, whatever is asked for: with a limit of 0, add() would delete the row
// it had just inserted.
JournalWindow::JournalWindow(QWidget* parent, int rowsKept)
    : QWidget(parent),
      toolBar_(new QToolBar(this)),
      table_(new QTableWidget(0, int(kColumns.size()), this)),
      letGoLine_(new QLabel(this)),
      saveLine_(new QLabel(this)),
      inputLine_(new QLabel(this)),
      rowsKept_(std::max(1, rowsKept)) {
  setWindowTitle(QStringLiteral("Журнал приёма"));
  resize(760, 300);
  table_->setHorizontalHeaderLabels(kColumns);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  letGoLine_->setContentsMargins(6, 2, 6, 2);
  letGoLine_->hide();
  saveLine_->setContentsMargins(6, 2, 6, 2);
  saveLine_->hide();
  inputLine_->setContentsMargins(6, 2, 6, 2);
  inputLine_->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolBar_);
  layout->addWidget(table_);
  layout->addWidget(letGoLine_);
  layout->addWidget(saveLine_);
  layout->addWidget(inputLine_);
  addSaveActions();
  // Without this the view's own copy takes the current cell, not the selected rows.
  auto* copy = new QShortcut(QKeySequence::Copy, table_);
  connect(copy, &QShortcut::activated, this, [this] { QApplication::clipboard()->setText(selectedText()); });
}

void JournalWindow::noteInput(const QString& line) {
  inputLine_->setText(QTime::currentTime().toString("HH:mm:ss") + QStringLiteral(": ") + line);
  inputLine_->show();
}

void JournalWindow::add(const decode::Record& r) {
  QList<QTableWidgetItem*> cells;
  const QString number = r.kind == decode::Kind::Channel   ? QString::number(r.channel)
                         : r.kind == decode::Kind::Service ? QString::number(r.service)
                                                           : QString();
  cells << cell(rowTime(r)) << cell(kindText(r.kind), decode::kindName(r.kind))
        << cell(modesText(r.modes), QString::fromStdString(decode::modesText(r.modes))) << cell(number);
  // Both tones get their cells even when the call has one or none; blanks keep the later columns
  // in place.
  for (int i = 0; i < 2; ++i) {
    const bool has = i < r.toneCount;
    const decode::ToneMeasure& t = r.tones[std::size_t(i)];
    cells << cell(has ? QString::number(t.hz, 'f', 2) : QString())
          << cell(has ? QString::number(t.ms, 'f', 1) : QString())
          << cell(has ? QString::number(t.dbfs, 'f', 2) : QString());
  }
  cells << cell(QString::number(r.snrDb, 'f', 1));
  // Off the plan: what a call of the plan has; a tone with no plan length
  // (the pilot stream) has no length error.
  for (int i = 0; i < 2; ++i) {
    const decode::ToneMeasure& t = r.tones[std::size_t(i)];
    const bool planned = i < r.toneCount && t.planHz > 0;
    cells << cell(planned ? offPlan(t.hzError(), t.hzErrorPct(), 2) : QString())
          << cell(planned && t.planMs > 0 ? offPlan(t.msError(), t.msErrorPct(), 1) : QString());
  }
  cells << cell(r.toneCount == 2 ? QString::number(r.gapMs, 'f', 1) : QString());
  cells << cell(r.recordingAt ? QString::number(*r.recordingAt, 'f', 3) : QString());
  table_->insertRow(0);
  for (int c = 0; c < int(cells.size()); ++c) table_->setItem(0, c, cells[c]);
  records_.push_back(r);
  // With rowsKept_ 3, the fourth call makes four rows: the bottom one and the front record, both
  // the oldest, go together and letGo_ becomes 1.
  if (table_->rowCount() <= rowsKept_) return;
  table_->removeRow(table_->rowCount() - 1);
  records_.pop_front();
  ++letGo_;
  letGoLine_->setText(QStringLiteral("Старых записей удалено: %1 (хранятся последние %2)").arg(letGo_).arg(rowsKept_));
  letGoLine_->show();
}

QString JournalWindow::selectedText() const {
  // The set puts the rows in table order, top to bottom, whatever order they were selected in.
  std::set<int> rows;
  for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows.insert(i.row());
  QStringList lines;
  for (const int row : rows) {
    QStringList cells;
    for (int c = 0; c < table_->columnCount(); ++c) {
      const QTableWidgetItem* item = table_->item(row, c);
      // A cell with a copy text of its own gives that, such as the decoder's name for the kind;
      // others give what they show.
      const QVariant copied = item ? item->data(Qt::UserRole) : QVariant();
      cells << (copied.isValid() ? copied.toString() : item ? item->text() : QString());
    }
    lines << cells.join('\t');
  }
  return lines.join('\n');
}

}  // namespace zant

namespace zant {

void JournalWindow::addSaveActions() {
  saveAll_ = toolBar_->addAction(QStringLiteral("Сохранить…"));
  saveAll_->setToolTip(QStringLiteral("Сохранить все записи журнала в файл CSV или JSON lines"));
  saveSelected_ = toolBar_->addAction(QStringLiteral("Сохранить выбранные…"));
  saveSelected_->setToolTip(QStringLiteral("Сохранить выбранные записи в файл CSV или JSON lines"));
  saveSelected_->setEnabled(false);
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { saveSelected_->setEnabled(table_->selectionModel()->hasSelection()); });
  connect(saveAll_, &QAction::triggered, this, [this] { saveAsked(false); });
  connect(saveSelected_, &QAction::triggered, this, [this] { saveAsked(true); });
  // saveAsked() asks for the name through this function: an empty answer means cancelled, and the
  // filter picked comes back through the pointer.
  askFileName_ = [this](const QString& caption, QString* filter) {
    return QFileDialog::getSaveFileName(this, caption, QDir::currentPath(), kCsvFilter + ";;" + kJsonLinesFilter,
                                        filter);
  };
}

// The extension wins over the filter: log.json under the CSV filter becomes JSON lines. The filter
// decides for an unknown extension or none; if it is not a known one either, the result is empty.
std::optional<JournalWindow::SaveFormat> JournalWindow::formatOf(const QString& path, const QString& filter) {
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == "csv") return SaveFormat::Csv;
  if (suffix == "jsonl" || suffix == "json" || suffix == "ndjson") return SaveFormat::JsonLines;
  if (filter == kCsvFilter) return SaveFormat::Csv;
  if (filter == kJsonLinesFilter) return SaveFormat::JsonLines;
  return std::nullopt;
}

void JournalWindow::saveAsked(bool selectedOnly) {
  QString filter = kCsvFilter;
  QString path = askFileName_(
      selectedOnly ? QStringLiteral("Сохранить выбранные записи") : QStringLiteral("Сохранить журнал"), &filter);
  if (path.isEmpty()) return;
  const std::optional<SaveFormat> format = formatOf(path, filter);
  // A name typed without an extension gets the chosen filter's.
  if (formatOf(path) != format) path += format == SaveFormat::JsonLines ? ".jsonl" : ".csv";
  const QString fault = saveTo(path, selectedOnly, format.value_or(SaveFormat::Csv));
  saveLine_->setText(fault.isEmpty()
                         ? QStringLiteral("Сохранено записей: %1 — %2")
                               .arg(recordsToSave(selectedOnly).size())
                               .arg(QDir::toNativeSeparators(path))
                         : QStringLiteral("Не удалось сохранить %1: %2").arg(QDir::toNativeSeparators(path), fault));
  saveLine_->show();
}

// Returns the records oldest first, the reverse of the table. The pointers lead into records_, so
// use them before the next add(), which may drop the oldest. The row arithmetic holds while the
// table keeps its insertion order; sorting by a column would pick wrong records.
std::vector<const decode::Record*> JournalWindow::recordsToSave(bool selectedOnly) const {
  std::vector<bool> chosen(records_.size(), !selectedOnly);
  // Row 0 is the newest: with 5 records it is index 4, and row 4 is index 0.
  if (selectedOnly)
    for (const QModelIndex& i : table_->selectionModel()->selectedRows())
      chosen[records_.size() - 1 - std::size_t(i.row())] = true;
  std::vector<const decode::Record*> out;
  for (std::size_t k = 0; k < records_.size(); ++k)
    if (chosen[k]) out.push_back(&records_[k]);
  return out;
}

// Returns the fault as text, empty when the file was saved. A format passed in wins over the
// extension; with neither, the refusal comes before the file is touched.
QString JournalWindow::saveTo(const QString& path, bool selectedOnly, std::optional<SaveFormat> format) {
  if (!format) format = formatOf(path);
  if (!format) return QStringLiteral("не понятно, CSV или JSON lines: имя файла без .csv или .jsonl");
  std::string text;
  if (*format == SaveFormat::Csv) {
    decode::CsvWriter csv;
    // The column names go in even when no record is to be saved; the JSON branch then makes an
    // empty file.
    csv.addRow(decode::csvColumns());
    for (const decode::Record* r : recordsToSave(selectedOnly)) csv.addRow(decode::csvFields(*r));
    text = csv.text();
  } else {
    for (const decode::Record* r : recordsToSave(selectedOnly)) text += decode::toJson(*r) + "\n";
  }
  // Written aside and put in place whole: a failed save leaves the old file.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return file.errorString();
  if (file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
    const QString why = file.errorString();
    file.cancelWriting();
    return why;
  }
  // The new content takes the old file's place here, and this step can fail as well, so its result
  // counts too.
  if (!file.commit()) return file.errorString();
  return {};
}

}  // namespace zant
