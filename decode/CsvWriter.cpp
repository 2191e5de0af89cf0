#include "decode/CsvWriter.h"

namespace zant::decode {

std::string CsvWriter::field(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

void CsvWriter::addRow(const std::vector<std::string>& fields) {
  // A row of one empty field in quotes: an empty line is no row to many
  // readers.
  if (fields.size() == 1 && fields[0].empty()) {
    text_ += "\"\"\r\n";
    return;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) text_ += ',';
    text_ += field(fields[i]);
  }
  text_ += "\r\n";
}

}  // namespace zant::decode
