#pragma once
// Lays out a text decoded from arbitrary bytes on a grid of cells taken from
// the same bytes, and checks the result against the layout rules written out
// here on their own: cell count, one cell per character in reading order, a
// line feed takes no cell, a carriage return darkens the rest of its row,
// dark cells after the text, nothing past the last cell, no decimal point.
// Shared by the fuzz target and the replay test.
#include "controls/SegmentGlyphs.h"
#include "controls/SegmentTextLayout.h"
#include "fuzz/ByteReader.h"

#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zant::fuzz {

using LayoutFunction = std::vector<std::uint32_t> (*)(const QString&, int, int, SegmentKind);

struct LayoutInput {
  int cols = 0, rows = 0;  // may be 0 or negative: the layout clamps them to 0
  SegmentKind kind = SegmentKind::Sixteen;
  QString text;
};

// Byte 0: columns (-23..23), byte 1: rows (-7..7), byte 2: segment kind and
// how the rest becomes text: one character per byte (control codes, '.', ','
// and CR/LF come often), UTF-16 (codes above 255, lone surrogates) or UTF-8
// (invalid sequences become U+FFFD).
inline LayoutInput decodeLayoutInput(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  LayoutInput li;
  li.cols = static_cast<std::int8_t>(in.byte()) % 24;
  li.rows = static_cast<std::int8_t>(in.byte()) % 8;
  const std::uint8_t how = in.byte();
  li.kind = how & 1 ? SegmentKind::Seven : SegmentKind::Sixteen;
  const std::span<const std::uint8_t> rest = in.take(in.size());
  const char* chars = reinterpret_cast<const char*>(rest.data());
  const auto n = static_cast<qsizetype>(rest.size());
  switch ((how >> 1) % 3) {
    case 0:
      li.text = QString::fromLatin1(chars, n);
      break;
    case 1: {
      std::u16string units;
      for (qsizetype i = 0; i + 1 < n; i += 2) units.push_back(static_cast<char16_t>(rest[i] | rest[i + 1] << 8));
      li.text = QString::fromStdU16String(units);
      break;
    }
    default:
      li.text = QString::fromUtf8(chars, n);
      break;
  }
  return li;
}

// The cells the rules give, filled by walking the text with a cursor.
inline std::vector<std::uint32_t> expectedCells(const LayoutInput& li) {
  const int cols = li.cols > 0 ? li.cols : 0, rows = li.rows > 0 ? li.rows : 0;
  std::vector<std::uint32_t> cells(static_cast<std::size_t>(cols) * rows, 0);
  if (cols == 0) return cells;
  int row = 0, col = 0;
  for (QChar ch : li.text) {
    if (row == rows) break;
    if (ch == u'\n') continue;
    if (ch == u'\r') {
      ++row;
      col = 0;
      continue;
    }
    cells[static_cast<std::size_t>(row) * cols + col] = glyphMask(li.kind, ch);
    if (++col == cols) {
      ++row;
      col = 0;
    }
  }
  return cells;
}

// "" when the layout followed the rules on this input, else the first fault.
inline std::string checkSegmentLayout(std::span<const std::uint8_t> bytes, LayoutFunction layout = &layoutSegmentText) {
  const LayoutInput li = decodeLayoutInput(bytes);
  const std::vector<std::uint32_t> got = layout(li.text, li.cols, li.rows, li.kind);
  const std::vector<std::uint32_t> want = expectedCells(li);
  const std::string grid = std::to_string(li.cols) + "x" + std::to_string(li.rows);
  // 1. Exactly one mask per cell of the grid.
  if (got.size() != want.size())
    return grid + ": " + std::to_string(got.size()) + " cells, expected " + std::to_string(want.size());
  // 2. No mask lights a segment the kind does not have, nor the decimal point.
  const std::uint32_t segments = (1u << segmentCount(li.kind)) - 1;
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] & ~segments) return grid + ": cell " + std::to_string(i) + " lights bits outside the segments";
  }
  // 3. Every cell as the rules place it.
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (got[i] != want[i])
      return grid + ": cell " + std::to_string(i) + " shows " + std::to_string(got[i]) + ", expected " +
             std::to_string(want[i]);
  }
  return {};
}

}  // namespace zant::fuzz
