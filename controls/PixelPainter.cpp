/*
 * Writes pixels straight into the buffer of a 32-bit QImage. Lines, polylines and rounded
 * rectangles come down to fillRect, which clips, while pixel, the triangle's fill and copy clip
 * for themselves. That clipping must precede each use of row(), which does not check its argument.
 */
#include "controls/PixelPainter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace zant {

// bits() detaches the image from any shared copy, so the writes reach this image alone. The
// pointer is kept: the image must not be reassigned or detached while the painter is in use.
PixelPainter::PixelPainter(QImage& image)
    : bits_(reinterpret_cast<QRgb*>(image.bits())),
      stride_(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))),
      width_(image.width()),
      height_(image.height()) {}

void PixelPainter::pixel(int x, int y, QRgb c) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) row(y)[x] = c;
}

void PixelPainter::fillRect(int x1, int y1, int x2, int y2, QRgb c) {
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width_);
  y2 = std::min(y2, height_);
  // The inner max makes the range empty when the rectangle lies beside the image: x1 = 12 with x2
  // cut to 10 would otherwise run backwards.
  for (int y = y1; y < y2; ++y) std::fill(row(y) + x1, row(y) + std::max(x1, x2), c);
}

void PixelPainter::line(QPoint from, QPoint to, int width, QRgb c) {
  const int p = std::max(width, 1);
  const int back = p / 2;
  int x = from.x(), y = from.y();
  const int dx = std::abs(to.x() - x), sx = x < to.x() ? 1 : -1;
  // dy is kept negative, so err balances both axes. From (0, 0) to (3, 1), dx = 3, dy = -1 and err
  // starts at 2; the walk stamps (0, 0), (1, 0) and (2, 1), then stops at the end point.
  const int dy = -std::abs(to.y() - y), sy = y < to.y() ? 1 : -1;
  int err = dx + dy;
  // Bresenham's walk, stopping before the end point.
  while (x != to.x() || y != to.y()) {
    fillRect(x - back, y - back, x - back + p, y - back + p, c);
    // Both tests use this one value, taken before err changes, so a single pass can step
    // diagonally.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void PixelPainter::polyline(std::initializer_list<QPoint> points, int width, QRgb c) {
  const QPoint* prev = nullptr;
  for (const QPoint& p : points) {
    if (prev) line(*prev, p, width, c);
    prev = &p;
  }
}

void PixelPainter::roundRect(int x1, int y1, int x2, int y2, QRgb pen, QRgb brush) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  // After the swaps this only rejects rectangles that cover no pixel.
  if (x2 - x1 < 1 || y2 - y1 < 1) return;
  fillRect(x1 + 1, y1 + 1, x2 - 1, y2 - 1, brush);
  // Border without its four corner pixels (the 4 x 4 corner ellipses).
  fillRect(x1 + 1, y1, x2 - 1, y1 + 1, pen);
  fillRect(x1 + 1, y2 - 1, x2 - 1, y2, pen);
  fillRect(x1, y1 + 1, x1 + 1, y2 - 1, pen);
  fillRect(x2 - 1, y1 + 1, x2, y2 - 1, pen);
}

void PixelPainter::triangle(QPoint a, QPoint b, QPoint c, QRgb pen, QRgb brush) {
  // Twice the signed area of (p, q, r): positive when r lies left of p->q.
  auto cross = [](QPoint p, QPoint q, QPoint r) {
    return static_cast<long long>(q.x() - p.x()) * (r.y() - p.y()) -
           static_cast<long long>(q.y() - p.y()) * (r.x() - p.x());
  };
  const long long area = cross(a, b, c);
  if (area != 0) {
    // The sign lets the corners come in either order: (8, 8), (8, 0), (0, 8) gives area -64, and
    // multiplying by -1 makes inside points positive. With area 0 only the outline is drawn.
    const int sign = area > 0 ? 1 : -1;
    const int left = std::max(std::min({a.x(), b.x(), c.x()}), 0);
    const int right = std::min(std::max({a.x(), b.x(), c.x()}), width_ - 1);
    const int top = std::max(std::min({a.y(), b.y(), c.y()}), 0);
    const int bottom = std::min(std::max({a.y(), b.y(), c.y()}), height_ - 1);
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) {
        const QPoint p(x, y);
        if (sign * cross(a, b, p) > 0 && sign * cross(b, c, p) > 0 && sign * cross(c, a, p) > 0) row(y)[x] = brush;
      }
    }
  }
  polyline({a, b, c, a}, 1, pen);
}

void PixelPainter::copy(const QImage& src, QPoint at) {
  const int x1 = std::max(at.x(), 0), x2 = std::min(at.x() + src.width(), width_);
  const int y1 = std::max(at.y(), 0), y2 = std::min(at.y() + src.height(), height_);
  // A negative width would turn into a huge size_t in the memcpy below. Empty row ranges need no
  // test, as the loop does not run.
  if (x2 <= x1) return;
  for (int y = y1; y < y2; ++y) {
    // Skips the source columns cut off at the left: with at.x() = -3 copying starts at source
    // column 3.
    const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(y - at.y())) + (x1 - at.x());
    std::memcpy(row(y) + x1, from, static_cast<std::size_t>(x2 - x1) * sizeof(QRgb));
  }
}

}  // namespace zant
