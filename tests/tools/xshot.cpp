// xshot WINDOW-ID OUT.png: writes what a window shows (its client area, as
// the X server holds it) to a PNG file. Exit code 1 on any failure.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Position of the lowest set bit and the width of a colour mask.
int shiftOf(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1u)) mask >>= 1, ++s;
  return s;
}
int scaleTo8(unsigned long v, unsigned long mask) {
  const unsigned long max = mask >> shiftOf(mask);
  return max ? int(v * 255 / max) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: xshot WINDOW-ID OUT.png\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 1;
  const Window w = Window(std::strtoul(argv[1], nullptr, 0));
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, w, &a)) return 1;
  XImage* x = XGetImage(d, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (!x) return 1;
  QImage out(a.width, a.height, QImage::Format_RGB32);
  for (int y = 0; y < a.height; ++y) {
    for (int c = 0; c < a.width; ++c) {
      const unsigned long p = XGetPixel(x, c, y);
      out.setPixel(c, y,
                   qRgb(scaleTo8((p & x->red_mask) >> shiftOf(x->red_mask), x->red_mask),
                        scaleTo8((p & x->green_mask) >> shiftOf(x->green_mask), x->green_mask),
                        scaleTo8((p & x->blue_mask) >> shiftOf(x->blue_mask), x->blue_mask)));
    }
  }
  XDestroyImage(x);
  XCloseDisplay(d);
  return out.save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
}
