#pragma once
// JournalWindow: "Журнал приёма", the recognised calls as a table, newest
// on top: time of day, kind, modes, channel or tag, each tone's frequency,
// length and level, the SNR, then how far a call of the plan is off it:
// each tone's frequency error and length error (in its unit and in
// percent of the plan's figure), and the pause between the tones. Kinds are named in Russian and modes by
// their buttons' captions. Rows are selectable; Ctrl+C copies the selected
// rows as tab-separated text with the names the JSON lines use ("channel",
// mode numbers). It keeps the newest rows only, and says how many older
// ones it let go.
#include "decode/Record.h"

#include <QWidget>

class QLabel;
class QTableWidget;
class QToolBar;

namespace zant {

class JournalWindow : public QWidget {
  Q_OBJECT
 public:
  // The rows kept: a row takes about 3 kB.
  static constexpr int kRowsKept = 1000;

  explicit JournalWindow(QWidget* parent = nullptr, int rowsKept = kRowsKept);
  void add(const decode::Record& record);
  QTableWidget* table() const { return table_; }
  // The actions above the table.
  QToolBar* toolBar() const { return toolBar_; }
  // The selected rows as text, a line each, cells separated by tabs.
  QString selectedText() const;
  // How many of the oldest rows were let go, and the line that says so
  // (hidden while none was).
  long long rowsLetGo() const { return letGo_; }
  QLabel* letGoLine() const { return letGoLine_; }

  // A kind in the window's words ("канал" for channel).
  static QString kindText(decode::Kind kind);
  // The modes as their buttons name them ("З А Н Т, С Р 34 - С И П 1").
  static QString modesText(unsigned modes);

 private:
  QTableWidget* table_;
  QLabel* letGoLine_;
  QToolBar* toolBar_;
  int rowsKept_;
  long long letGo_ = 0;
};

}  // namespace zant
