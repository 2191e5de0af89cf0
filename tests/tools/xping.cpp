// xping WINDOW-ID [TIMEOUT-MS]: sends the window a _NET_WM_PING, as a desktop
// does to find hung programs, and waits for the program's answer on the root
// window. The answer comes from the program's event loop, so it proves that
// its user-interface thread is not stuck. Prints the round trip in ms; exit
// code 1 when no answer came in time.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: xping WINDOW-ID [TIMEOUT-MS]\n");
    return 2;
  }
  const Window win = Window(std::strtoul(argv[1], nullptr, 0));
  const int timeoutMs = argc > 2 ? std::atoi(argv[2]) : 2000;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return 2;
  const Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask | SubstructureRedirectMask);
  const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
  const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
  const long stamp = long(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7FFFFFFF);
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = win;
  e.xclient.message_type = protocols;
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(ping);
  e.xclient.data.l[1] = stamp;
  e.xclient.data.l[2] = long(win);
  const auto start = std::chrono::steady_clock::now();
  XSendEvent(d, win, False, NoEventMask, &e);
  XFlush(d);
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(timeoutMs)) {
    while (XPending(d)) {
      XEvent r;
      XNextEvent(d, &r);
      if (r.type == ClientMessage && r.xclient.message_type == protocols && Atom(r.xclient.data.l[0]) == ping &&
          r.xclient.data.l[1] == stamp) {
        std::printf("%.1f\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        XCloseDisplay(d);
        return 0;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  XCloseDisplay(d);
  return 1;
}
