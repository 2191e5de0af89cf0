/*
 * Turns the two tool bar actions into calls on the recording and draws its state back. The buttons
 * do not set their own look: starts, stops and failures, whoever caused them, come back through
 * Recording::changed to show, which reads the recording afresh. While one runs, a one-second timer
 * calls show as well, to move the seconds on.
 */
#include "console/RecordingBar.h"

#include "console/JournalWindow.h"
#include "console/Recording.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QTimer>
#include <QToolBar>

namespace zant {

namespace {

QString askWithDialog(QWidget* parent, const QString& folder) {
  QFileDialog dialog(parent, QStringLiteral("Запись входа в файл"), folder);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({QStringLiteral("FLAC (*.flac)"), QStringLiteral("WAV (*.wav)")});
  // A name typed without an extension gets this one: "test" becomes "test.flac".
  dialog.setDefaultSuffix(QStringLiteral("flac"));
  // A file that exists is refused whatever the answer; no question about it.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

// The bar is the parent of this object and of the label, and this object is the parent of the
// timer, so they all go with the bar.
RecordingBar::RecordingBar(QToolBar& bar, Recording& recording)
    : QObject(&bar),
      recording_(recording),
      start_(bar.addAction(QStringLiteral("Записать…"))),
      stop_(bar.addAction(QStringLiteral("Остановить"))),
      state_(new QLabel(&bar)),
      clock_(new QTimer(this)),
      askFile_(askWithDialog) {
  state_->setContentsMargins(8, 0, 8, 0);
  bar.addWidget(state_);
  clock_->setInterval(1000);
  connect(clock_, &QTimer::timeout, this, [this] { show({}); });
  connect(start_, &QAction::triggered, this, [this] { startAsked(); });
  connect(stop_, &QAction::triggered, this, [this] { recording_.stop(); });
  connect(&recording_, &Recording::changed, this, [this](const QString& failure) {
    show(failure.isEmpty() ? QString() : QStringLiteral("Запись остановлена: ") + failure);
  });
  show({});
}

void RecordingBar::startAsked() {
  const QString folder = recording_.folder().isEmpty() ? QStringLiteral(".") : recording_.folder();
  const QString path = askFile_(state_->window(), folder);
  if (path.isEmpty()) return;
  const Recording::Started s = recording_.startFile(path.toStdString());
  // A refused start emits no changed, so the reason has to be shown from here.
  if (s.refusal != Recording::Refusal::None) show(QStringLiteral("Запись не начата: ") + QString::fromStdString(s.why));
}

// The state now; a message (a failure) stays until the next change.
void RecordingBar::show(const QString& message) {
  const bool running = recording_.running();
  start_->setEnabled(!running);
  stop_->setEnabled(running);
  if (running) {
    clock_->start();
    state_->setText(QStringLiteral("Запись: %1, %2 с")
                        .arg(QString::fromStdString(recording_.file()))
                        .arg(int(recording_.recordedSeconds())));
    return;
  }
  clock_->stop();
  // The running line begins with "Запись: ", while "Запись остановлена: " and "Запись не начата: "
  // do not. A stop with no message therefore clears the running line but leaves an earlier failure
  // standing.
  if (!message.isEmpty()) {
    state_->setText(message);
  } else if (state_->text().startsWith(QStringLiteral("Запись: "))) {
    state_->clear();
  }
}

RecordingBar* addRecordingBar(JournalWindow& journal, Recording& recording) {
  return new RecordingBar(*journal.toolBar(), recording);
}

}  // namespace zant
