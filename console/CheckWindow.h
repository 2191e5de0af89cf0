#pragma once
// CheckWindow: "Проверка", a run of a plan beside the console window: the
// plan's steps as a table (the step as the plan writes it, its state, what
// was measured or why it failed), the prompt or question of the moment with
// "Да" and "Нет" for the answer, "Стоп", and at the end the verdict. It
// only shows and asks; the run itself is PlanRuns'.
#include "check/Outcome.h"
#include "check/Plan.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace zant {

class CheckWindow : public QWidget {
  Q_OBJECT
 public:
  // The table's columns.
  enum Column { kNumber, kStep, kState, kMeasured, kColumnCount };

  explicit CheckWindow(const check::Plan& plan, QWidget* parent = nullptr);

  // A step's row as its outcome says; the step that runs is selected.
  void showStep(std::size_t index, const check::StepOutcome& outcome, bool current);
  // The prompt shown now and the question asked now (either may be "").
  void showPrompt(const QString& prompt, const QString& question);
  // The run is over: the verdict line, the buttons off.
  void showVerdict(check::Verdict verdict, bool stopped);

  // A state in the window's words ("пройден").
  static QString stateText(check::Verdict verdict);
  // A record's measured tones: "1241.3 Гц 751 мс -6.0 дБFS; ...".
  static QString measuredText(const decode::Record& record);

  QTableWidget* table() const { return table_; }
  QLabel* promptLine() const { return prompt_; }
  QLabel* verdictLine() const { return verdict_; }
  QPushButton* yesButton() const { return yes_; }
  QPushButton* noButton() const { return no_; }
  QPushButton* stopButton() const { return stop_; }

 signals:
  void answered(bool yes);
  void stopAsked();
  // The window was closed by its user.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QTableWidget* table_;
  QLabel* prompt_;
  QLabel* verdict_;
  QPushButton* yes_;
  QPushButton* no_;
  QPushButton* stop_;
};

}  // namespace zant
