#pragma once
// Test helpers for the segment text display: render it, read back which
// segments are lit at each segment's middle pixel, and map the masks back to
// characters through the glyph table.
#include "controls/ILSegmentText.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <vector>

namespace zant::segtest {

// The whole display rendered off screen.
QImage render(TILSegmentText& display);

// Pixel at the middle (area centroid) of segment `bit` of a cell.
QPoint segmentMiddle(const TILSegmentText& display, int col, int row, int bit);
// Pixel at the centre of a cell's decimal point.
QPoint decimalPointMiddle(const TILSegmentText& display, int col, int row);

// A lit segment's middle is near the yellow centre colour; an unlit one is
// the dim colour, at most brightened a little by a neighbour's glow.
bool looksLit(QRgb pixel);

// Lit masks of every cell, row by row, read from the image.
std::vector<std::uint32_t> readMasks(const QImage& image, const TILSegmentText& display);

// The character whose glyph is `mask` (digits first where shapes are shared),
// a space for 0, U+FFFD for a mask no character has.
QChar characterOf(SegmentKind kind, std::uint32_t mask);

// The text read back from the image, one character per cell.
QString decode(const QImage& image, const TILSegmentText& display);

// A display set up like the console's status display (281 × 40, 13 × 1,
// sixteen segments) or frequency display (108 × 40, 5 × 1, seven segments).
void setUpStatus(TILSegmentText& display);
void setUpFrequency(TILSegmentText& display);

}  // namespace zant::segtest
