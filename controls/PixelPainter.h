#pragma once
// Pixel-exact drawing on a 32-bit QImage, without anti-aliasing.
//
// Conventions, in pixel coordinates (pixel (x, y) is column x, row y):
// - a rectangle from (x1, y1) to (x2, y2) covers columns x1..x2-1, rows y1..y2-1;
// - a line covers its start point and not its end point (a line of length 0
//   covers nothing); its pixels are those of Bresenham's walk from the start;
// - a pen of width p is a p x p square stamped on every pixel of the line,
//   reaching floor(p/2) pixels up/left of it: width 2 covers the pixel and the
//   one above and the one to the left of it;
// - a rounded rectangle has 4 x 4 corner ellipses: such an ellipse cuts off
//   exactly the one outermost pixel at each corner, which is left untouched;
//   the outline is the rest of the rectangle's border, the fill its inside;
// - everything outside the image is clipped.
#include <QImage>
#include <QPoint>

#include <initializer_list>

namespace zant {

class PixelPainter {
 public:
  // image must be Format_RGB32 or Format_ARGB32(_Premultiplied) and outlive the painter.
  explicit PixelPainter(QImage& image);

  void pixel(int x, int y, QRgb c);
  void fillRect(int x1, int y1, int x2, int y2, QRgb c);
  void line(QPoint from, QPoint to, int width, QRgb c);
  // Consecutive lines through the points; each joint is covered by the line
  // that starts there, the last point by none.
  void polyline(std::initializer_list<QPoint> points, int width, QRgb c);
  void roundRect(int x1, int y1, int x2, int y2, QRgb pen, QRgb brush);
  // The lattice points strictly inside the triangle in brush, then the
  // closed outline a-b-c-a with a 1-pixel pen.
  void triangle(QPoint a, QPoint b, QPoint c, QRgb pen, QRgb brush);
  // Opaque copy of src with its top-left corner at `at`.
  void copy(const QImage& src, QPoint at);

 private:
  QRgb* row(int y) { return bits_ + static_cast<qsizetype>(y) * stride_; }

  QRgb* bits_;
  qsizetype stride_;
  int width_;
  int height_;
};

}  // namespace zant
