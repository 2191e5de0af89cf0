/*
 * Fills the cells row by row in one pass over the text, dropping what does not fit and leaving
 * unused cells at 0.
 */
#include "controls/SegmentTextLayout.h"

#include <algorithm>

namespace zant {

std::vector<std::uint32_t> layoutSegmentText(const QString& text, int cols, int rows, SegmentKind kind) {
  cols = std::max(cols, 0);
  rows = std::max(rows, 0);
  std::vector<std::uint32_t> cells(static_cast<std::size_t>(cols) * rows, 0);
  qsizetype next = 0;
  for (int row = 0; row < rows; ++row) {
    for (int col = 0; col < cols && next < text.size(); ++col) {
      while (next < text.size() && text[next] == QChar(u'\n')) ++next;
      // Skipping line feeds, which take no cell, may have used up the text, so the end is tested
      // again before reading.
      if (next == text.size()) break;
      const QChar ch = text[next++];
      // The carriage return's cell and the rest of its row stay dark.
      if (ch == QChar(u'\r')) break;
      cells[static_cast<std::size_t>(row) * cols + col] = glyphMask(kind, ch);
    }
  }
  return cells;
}

}  // namespace zant
