#pragma once
// Text layout of the segment text display: which mask each cell shows.
#include "controls/SegmentGlyphs.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zant {

// Masks of cols × rows cells, row by row, left to right. Each cell takes the
// next character of the text: a line feed is skipped and takes no cell, a
// carriage return darkens its own cell and the rest of its row, any other
// character shows its glyph (0 where it has none). A full row runs on into
// the next one. Cells past the end of the text are dark (0); characters past
// the last cell are not shown.
std::vector<std::uint32_t> layoutSegmentText(const QString& text, int cols, int rows, SegmentKind kind);

}  // namespace zant
