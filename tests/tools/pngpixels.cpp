// pngpixels FILE X,Y...: prints "X,Y R,G,B" for each listed pixel of an
// image, one per line; exit code 1 when the file cannot be read or a point
// lies outside it.
#include <QImage>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: pngpixels FILE X,Y...\n");
    return 2;
  }
  const QImage image(QString::fromLocal8Bit(argv[1]));
  if (image.isNull()) {
    std::fprintf(stderr, "pngpixels: cannot read %s\n", argv[1]);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    int x = -1, y = -1;
    if (std::sscanf(argv[i], "%d,%d", &x, &y) != 2 || !image.valid(x, y)) {
      std::fprintf(stderr, "pngpixels: point %s is outside the %dx%d image\n", argv[i], image.width(), image.height());
      return 1;
    }
    const QRgb p = image.pixel(x, y);
    std::printf("%d,%d %d,%d,%d\n", x, y, qRed(p), qGreen(p), qBlue(p));
  }
  return 0;
}
