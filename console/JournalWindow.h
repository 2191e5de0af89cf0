#pragma once
// JournalWindow: "Журнал приёма", the recognised calls as a table, newest
// on top: time of day, kind, modes, channel or tag, each tone's frequency,
// length and level, the SNR, then how far a call of the plan is off it:
// each tone's frequency error and length error (in its unit and in
// percent of the plan's figure), and the pause between the tones. Kinds are named in Russian and modes by
// their buttons' captions. Rows are selectable; Ctrl+C copies the selected
// rows as tab-separated text with the names the JSON lines use ("channel",
// mode numbers). It keeps the newest rows only, and says how many older
// ones it let go. Its tool bar saves the rows kept, or the selected ones,
// oldest first, as CSV or as JSON lines.
#include "decode/Record.h"

#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QAction;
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

  // Saving: the file's form by its name's extension (.csv; .jsonl, .json,
  // .ndjson), else by the filter the dialog had chosen.
  enum class SaveFormat { Csv, JsonLines };
  static std::optional<SaveFormat> formatOf(const QString& path, const QString& filter = QString());
  // The records of the rows kept (or the selected ones), oldest first, into
  // `path`, replacing what the file held; the empty text, or why not.
  QString saveTo(const QString& path, bool selectedOnly, std::optional<SaveFormat> format = std::nullopt);
  // What the tool bar's save actions ask for the file name: the caption and
  // the chosen filter in and out; an empty name saves nothing. A file
  // dialog unless a test puts its own answer here.
  using AskFileName = std::function<QString(const QString& caption, QString* filter)>;
  void setAskFileName(AskFileName ask) { askFileName_ = std::move(ask); }
  QAction* saveAllAction() const { return saveAll_; }
  QAction* saveSelectedAction() const { return saveSelected_; }
  // The line that says what the last save did (hidden before any).
  QLabel* saveLine() const { return saveLine_; }
  // The input went away or came back: the line under the table says so,
  // with the time of day (hidden before anything happened).
  void noteInput(const QString& line);
  QLabel* inputLine() const { return inputLine_; }

  // A kind in the window's words ("канал" for channel).
  static QString kindText(decode::Kind kind);
  // The modes as their buttons name them ("З А Н Т, С Р 34 - С И П 1").
  static QString modesText(unsigned modes);

 private:
  void addSaveActions();
  void saveAsked(bool selectedOnly);
  std::vector<const decode::Record*> recordsToSave(bool selectedOnly) const;

  QToolBar* toolBar_;
  QTableWidget* table_;
  QLabel* letGoLine_;
  QLabel* saveLine_;
  QLabel* inputLine_;
  int rowsKept_;
  long long letGo_ = 0;
  // The records of the rows, oldest first: row r shows the record
  // records_.size() - 1 - r.
  std::deque<decode::Record> records_;
  QAction* saveAll_ = nullptr;
  QAction* saveSelected_ = nullptr;
  AskFileName askFileName_;
};

}  // namespace zant
