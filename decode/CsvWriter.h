#pragma once
// CsvWriter: rows of text fields as comma-separated values the way most
// spreadsheets and csv readers take them: every line ends with CR LF, a
// field holding a comma, a quote, CR or LF is put in quotes with its quotes
// doubled, and the text is UTF-8 as it comes.
#include <string>
#include <vector>

namespace zant::decode {

class CsvWriter {
 public:
  void addRow(const std::vector<std::string>& fields);
  const std::string& text() const { return text_; }
  // One field as it is written.
  static std::string field(const std::string& value);

 private:
  std::string text_;
};

}  // namespace zant::decode
