#pragma once
// JournalWindow: "Журнал приёма", the recognised calls as a table, newest
// on top: time of day, kind, modes, channel or tag, each tone's frequency,
// length and level, and the SNR. Rows are selectable; Ctrl+C copies the
// selected rows as tab-separated text.
#include "decode/Record.h"

#include <QWidget>

class QTableWidget;

namespace zant {

class JournalWindow : public QWidget {
  Q_OBJECT
 public:
  explicit JournalWindow(QWidget* parent = nullptr);
  void add(const decode::Record& record);
  QTableWidget* table() const { return table_; }
  // The selected rows as text, a line each, cells separated by tabs.
  QString selectedText() const;

 private:
  QTableWidget* table_;
};

}  // namespace zant
