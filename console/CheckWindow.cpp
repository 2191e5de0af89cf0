/*
 * Lays out one table row per plan step, then rewrites those rows in place as outcomes come in.
 * Nothing here advances the run: the buttons only emit signals, and what is shown changes when
 * showStep, showPrompt or showVerdict is called. The answer buttons are enabled only while a
 * question is on display. showVerdict comes last, since it switches off the stop button and
 * nothing here switches it on again.
 */
#include "console/CheckWindow.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zant {

namespace {
constexpr int kWidth = 640, kHeight = 480;
const QColor kPassColour(0, 128, 0), kFailColour(192, 0, 0);
}  // namespace

// Every widget gets this window as its parent, so Qt deletes them with it and the raw pointers
// need no cleanup.
CheckWindow::CheckWindow(const check::Plan& plan, QWidget* parent)
    : QWidget(parent),
      table_(new QTableWidget(int(plan.steps.size()), kColumnCount, this)),
      prompt_(new QLabel(this)),
      verdict_(new QLabel(this)),
      yes_(new QPushButton("Да", this)),
      no_(new QPushButton("Нет", this)),
      stop_(new QPushButton("Стоп", this)) {
  setWindowTitle("Проверка: " + QString::fromStdString(plan.title));
  table_->setHorizontalHeaderLabels({"№", "Шаг", "Состояние", "Измерено"});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->horizontalHeader()->setStretchLastSection(true);
  for (int r = 0; r < table_->rowCount(); ++r) {
    table_->setItem(r, kNumber, new QTableWidgetItem(QString::number(r + 1)));
    table_->setItem(r, kStep, new QTableWidgetItem(QString::fromStdString(plan.steps[std::size_t(r)].text)));
    table_->setItem(r, kState, new QTableWidgetItem(stateText(check::Verdict::NotRun)));
    // An empty item is still needed: item() returns null for a cell never set, and showStep uses
    // the result unchecked.
    table_->setItem(r, kMeasured, new QTableWidgetItem);
  }
  table_->resizeColumnToContents(kNumber);
  table_->setColumnWidth(kStep, 260);
  prompt_->setWordWrap(true);
  QFont big = prompt_->font();
  big.setPointSizeF(big.pointSizeF() * 1.3);
  prompt_->setFont(big);
  verdict_->setFont(big);
  verdict_->hide();
  yes_->setEnabled(false);
  no_->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(yes_);
  buttons->addWidget(no_);
  buttons->addStretch();
  buttons->addWidget(stop_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(table_, 1);
  layout->addWidget(prompt_);
  layout->addLayout(buttons);
  layout->addWidget(verdict_);
  connect(yes_, &QPushButton::clicked, this, [this] { emit answered(true); });
  connect(no_, &QPushButton::clicked, this, [this] { emit answered(false); });
  connect(stop_, &QPushButton::clicked, this, &CheckWindow::stopAsked);
  resize(kWidth, kHeight);
}

QString CheckWindow::stateText(check::Verdict verdict) {
  switch (verdict) {
    case check::Verdict::Pass:
      return "пройден";
    case check::Verdict::Fail:
      return "не пройден";
    case check::Verdict::Running:
      return "выполняется";
    // Leaves the switch for the shared return, which also covers a value outside the enumerators.
    case check::Verdict::NotRun:
      break;
  }
  return "не выполнен";
}

QString CheckWindow::measuredText(const decode::Record& r) {
  QStringList tones;
  // Bounded by both the record's count and the container's size, so a larger count cannot read
  // past the end.
  for (int i = 0; i < r.toneCount && i < int(r.tones.size()); ++i) {
    const decode::ToneMeasure& t = r.tones[std::size_t(i)];
    tones << QString("%1 Гц %2 мс %3 дБFS").arg(t.hz, 0, 'f', 1).arg(t.ms, 0, 'f', 0).arg(t.dbfs, 0, 'f', 1);
  }
  return tones.join("; ");
}

void CheckWindow::showStep(std::size_t index, const check::StepOutcome& o, bool current) {
  const int row = int(index);
  if (row >= table_->rowCount()) return;
  QTableWidgetItem* state = table_->item(row, kState);
  state->setText(stateText(o.verdict));
  // The empty brush drops a colour set earlier, so a row that leaves Pass or Fail returns to the
  // normal text colour.
  state->setForeground(o.verdict == check::Verdict::Pass   ? QBrush(kPassColour)
                       : o.verdict == check::Verdict::Fail ? QBrush(kFailColour)
                                                           : QBrush());
  QString measured = o.record ? measuredText(*o.record) : QString();
  // An answer replaces the measured tones; a reason is then appended to whichever is there. Answer
  // false with reason "x" gives "нет — x", while a reason alone stands without the dash.
  if (o.answer) measured = *o.answer ? "да" : "нет";
  if (!o.reason.empty()) measured += (measured.isEmpty() ? "" : " — ") + QString::fromStdString(o.reason);
  table_->item(row, kMeasured)->setText(measured);
  table_->item(row, kMeasured)->setToolTip(measured);
  if (current) {
    table_->selectRow(row);
    table_->scrollToItem(table_->item(row, kStep));
  }
}

void CheckWindow::showPrompt(const QString& prompt, const QString& question) {
  QStringList lines;
  if (!prompt.isEmpty()) lines << prompt;
  if (!question.isEmpty()) lines << question;
  prompt_->setText(lines.join("\n"));
  // Tied to the question alone: a prompt without one leaves nothing to answer.
  yes_->setEnabled(!question.isEmpty());
  no_->setEnabled(!question.isEmpty());
}

void CheckWindow::showVerdict(check::Verdict verdict, bool stopped) {
  // Clears the text and, as the question is empty, disables both answer buttons.
  showPrompt({}, {});
  stop_->setEnabled(false);
  // Anything but Pass counts as not passed: NotRun with stopped set reads "Итог: проверка не
  // пройдена (остановлена)".
  QString text = verdict == check::Verdict::Pass ? "Итог: проверка пройдена" : "Итог: проверка не пройдена";
  if (stopped) text += " (остановлена)";
  verdict_->setText(text);
  QPalette p = verdict_->palette();
  p.setColor(QPalette::WindowText, verdict == check::Verdict::Pass ? kPassColour : kFailColour);
  verdict_->setPalette(p);
  verdict_->show();
}

void CheckWindow::closeEvent(QCloseEvent* event) {
  // Directly connected slots run before the base class handles the event, so they must not delete
  // the window on the spot; deleteLater is the way.
  emit closed();
  QWidget::closeEvent(event);
}

}  // namespace zant
