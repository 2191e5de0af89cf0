#pragma once
// RecordingBar: the journal window's recording controls on its tool bar:
// "Записать…" asks for a file (.flac or .wav, in the recording folder by
// default) and records the input into it, "Остановить" ends the recording,
// and a line says what is being recorded and for how long, or why the
// last recording failed or did not start.
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QTimer;
class QToolBar;

namespace zant {

class JournalWindow;
class Recording;

class RecordingBar : public QObject {
  Q_OBJECT
 public:
  // Asks the operator for the file to record into; "" when they cancel.
  using AskFile = std::function<QString(QWidget* parent, const QString& folder)>;

  RecordingBar(QToolBar& bar, Recording& recording);
  void setAskFile(AskFile ask) { askFile_ = std::move(ask); }

  QAction* startAction() const { return start_; }
  QAction* stopAction() const { return stop_; }
  QLabel* stateLine() const { return state_; }

 private:
  void startAsked();
  void show(const QString& message);

  Recording& recording_;
  QAction* start_;
  QAction* stop_;
  QLabel* state_;
  QTimer* clock_;
  AskFile askFile_;
};

// Puts the recording controls on the journal window's tool bar.
RecordingBar* addRecordingBar(JournalWindow& journal, Recording& recording);

}  // namespace zant
