#include "console/JournalWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeySequence>
#include <QShortcut>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

#include <set>

namespace zant {

namespace {

const QStringList kColumns = {"Время", "Вид",       "Режимы", "Канал/тег", "Тон 1, Гц", "мс",
                              "дБFS",  "Тон 2, Гц", "мс",     "дБFS",      "ОСШ, дБ"};

}  // namespace

JournalWindow::JournalWindow(QWidget* parent)
    : QWidget(parent), table_(new QTableWidget(0, int(kColumns.size()), this)) {
  setWindowTitle(QStringLiteral("Журнал приёма"));
  resize(760, 300);
  table_->setHorizontalHeaderLabels(kColumns);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->verticalHeader()->setVisible(false);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(table_);
  auto* copy = new QShortcut(QKeySequence::Copy, table_);
  connect(copy, &QShortcut::activated, this, [this] { QApplication::clipboard()->setText(selectedText()); });
}

void JournalWindow::add(const decode::Record& r) {
  QStringList cells;
  cells << QTime::currentTime().toString("HH:mm:ss.zzz") << decode::kindName(r.kind)
        << QString::fromStdString(decode::modesText(r.modes))
        << (r.kind == decode::Kind::Channel   ? QString::number(r.channel)
            : r.kind == decode::Kind::Service ? QString::number(r.service)
                                              : QString());
  for (int i = 0; i < 2; ++i) {
    if (i < r.toneCount) {
      const decode::ToneMeasure& t = r.tones[std::size_t(i)];
      cells << QString::number(t.hz, 'f', 2) << QString::number(t.ms, 'f', 1) << QString::number(t.dbfs, 'f', 2);
    } else {
      cells << QString() << QString() << QString();
    }
  }
  cells << QString::number(r.snrDb, 'f', 1);
  table_->insertRow(0);
  for (int c = 0; c < int(cells.size()); ++c) table_->setItem(0, c, new QTableWidgetItem(cells[c]));
}

QString JournalWindow::selectedText() const {
  std::set<int> rows;
  for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows.insert(i.row());
  QStringList lines;
  for (const int row : rows) {
    QStringList cells;
    for (int c = 0; c < table_->columnCount(); ++c) cells << (table_->item(row, c) ? table_->item(row, c)->text() : "");
    lines << cells.join('\t');
  }
  return lines.join('\n');
}

}  // namespace zant
