// redline IMAGE X Y W H: describes the pure red (255, 0, 0) line inside a
// rectangle of an image, on one line for scripts:
//   columns=N width=W top=R bottom=R peak=C[,C...] outside=K
// N columns of the W hold red; top and bottom are the highest and lowest
// red rows; peak lists the columns whose red reaches the top row; K counts
// red pixels in the 8-pixel band around the rectangle. Image coordinates.
#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: redline IMAGE X Y W H\n");
    return 2;
  }
  const QImage image = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return 1;
  const QRect r(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (!image.rect().contains(r)) {
    std::fprintf(stderr, "redline: rectangle outside the %dx%d image\n", image.width(), image.height());
    return 1;
  }
  const auto red = [&](int x, int y) { return image.pixel(x, y) == qRgb(255, 0, 0); };
  int columns = 0, top = INT_MAX, bottom = INT_MIN;
  std::string peak;
  for (int x = r.left(); x <= r.right(); ++x) {
    bool any = false;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      if (!red(x, y)) continue;
      any = true;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
    columns += any;
  }
  for (int x = r.left(); x <= r.right() && top != INT_MAX; ++x)
    if (red(x, top)) peak += (peak.empty() ? "" : ",") + std::to_string(x);
  int outside = 0;
  const QRect band = r.adjusted(-8, -8, 8, 8).intersected(image.rect());
  for (int y = band.top(); y <= band.bottom(); ++y)
    for (int x = band.left(); x <= band.right(); ++x) outside += !r.contains(x, y) && red(x, y);
  std::printf("columns=%d width=%d top=%d bottom=%d peak=%s outside=%d\n", columns, r.width(),
              top == INT_MAX ? -1 : top, bottom == INT_MIN ? -1 : bottom, peak.empty() ? "-" : peak.c_str(), outside);
  return 0;
}
