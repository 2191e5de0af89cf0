#pragma once
// CallPicture: a small picture of a received call for the report. From the
// recording's samples around the call, its spectrogram (darker is
// stronger); without them, the tone track the record measured (a bar a
// tone at its frequency and over its time). Over either, the plan's
// frequencies as blue lines across and the measured ones as red marks at
// the right edge.
#include "decode/Record.h"

#include <QColor>
#include <QRectF>

#include <cstdint>
#include <span>

class QPainter;

namespace zant::report {

// What the picture spans: frequencies (bottom to top) and time (left to
// right, seconds from the first sample the picture shows).
struct PictureAxes {
  double lowHz = 0, highHz = 0;
  double seconds = 0;
  double leadS = 0;  // from the picture's left edge to the call's first tone
};

inline const QColor kPlanLineColor{0, 80, 220};
inline const QColor kMeasuredMarkColor{220, 0, 0};
// The measured marks' width at the picture's right edge, in the picture's
// units (pixels of an image).
inline constexpr double kMarkWidth = 6.0;

// Frequencies a little beyond the plan's and the measured tones; the call's
// tones with a margin of time before and after.
PictureAxes pictureAxes(const decode::Record& record);
// Where a frequency lies in a picture drawn into `area`.
double frequencyY(const QRectF& area, const PictureAxes& axes, double hz);
// The samples the spectrogram wants: from the call's first tone less the
// lead, seconds long (clipped to the recording by the caller).
double pictureFirstSecond(const decode::Record& record, const PictureAxes& axes);

// Draws the picture into `area`. `samples` begin at the picture's left
// edge (pictureFirstSecond in the recording) at the console's rate; empty
// draws the tone track instead.
void drawCallPicture(QPainter& painter, const QRectF& area, const decode::Record& record,
                     std::span<const std::int16_t> samples);

}  // namespace zant::report
