#include "console/JournalWindow.h"

#include "plan/TonePlan.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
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

const QStringList kColumns = {"Время",        "Вид",          "Режимы",       "Канал/тег", "Тон 1, Гц",  "мс",
                              "дБFS",         "Тон 2, Гц",    "мс",           "дБFS",      "ОСШ, дБ",    "Δf 1, Гц (%)",
                              "Δt 1, мс (%)", "Δf 2, Гц (%)", "Δt 2, мс (%)", "Пауза, мс", "В записи, с"};

// An error off the plan with its sign, none on a zero, and in percent of
// the plan's figure: "+6.20 (+0.500 %)".
QString offPlan(double value, double percent, int decimals) {
  const auto signedText = [](double v, int d) {
    v = decode::shownError(v, std::pow(10.0, -d));
    return v == 0.0 ? QString::number(0.0, 'f', d) : QString::asprintf("%+.*f", d, v);
  };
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

QString JournalWindow::modesText(unsigned modes) {
  QStringList names;
  for (int m = 0; m < kModeCount; ++m)
    if (modes & (1u << m)) names << QString::fromUtf8(ModeCaptions[std::size_t(m)]);
  return names.join(", ");
}

JournalWindow::JournalWindow(QWidget* parent, int rowsKept)
    : QWidget(parent),
      table_(new QTableWidget(0, int(kColumns.size()), this)),
      letGoLine_(new QLabel(this)),
      toolBar_(new QToolBar(this)),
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
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(toolBar_);
  layout->addWidget(table_);
  layout->addWidget(letGoLine_);
  auto* copy = new QShortcut(QKeySequence::Copy, table_);
  connect(copy, &QShortcut::activated, this, [this] { QApplication::clipboard()->setText(selectedText()); });
}

void JournalWindow::add(const decode::Record& r) {
  QList<QTableWidgetItem*> cells;
  const QString number = r.kind == decode::Kind::Channel   ? QString::number(r.channel)
                         : r.kind == decode::Kind::Service ? QString::number(r.service)
                                                           : QString();
  cells << cell(QTime::currentTime().toString("HH:mm:ss.zzz")) << cell(kindText(r.kind), decode::kindName(r.kind))
        << cell(modesText(r.modes), QString::fromStdString(decode::modesText(r.modes))) << cell(number);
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
  if (table_->rowCount() <= rowsKept_) return;
  table_->removeRow(table_->rowCount() - 1);
  ++letGo_;
  letGoLine_->setText(QStringLiteral("Старых записей удалено: %1 (хранятся последние %2)").arg(letGo_).arg(rowsKept_));
  letGoLine_->show();
}

QString JournalWindow::selectedText() const {
  std::set<int> rows;
  for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows.insert(i.row());
  QStringList lines;
  for (const int row : rows) {
    QStringList cells;
    for (int c = 0; c < table_->columnCount(); ++c) {
      const QTableWidgetItem* item = table_->item(row, c);
      const QVariant copied = item ? item->data(Qt::UserRole) : QVariant();
      cells << (copied.isValid() ? copied.toString() : item ? item->text() : QString());
    }
    lines << cells.join('\t');
  }
  return lines.join('\n');
}

}  // namespace zant
