// startwatch [--expect X,Y,R,G,B]... -- CMD [ARGS...]
// Starts CMD on the X display of DISPLAY and measures, from just before the
// start, how long it takes until its first top-level window is mapped and
// until every listed pixel of that window (window coordinates) shows its
// colour, i.e. the window is painted. Prints "MAP_MS PAINTED_MS", then stops
// the program (SIGTERM). Exit code 1 when nothing is shown within 20 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Expect {
  int x, y, r, g, b;
};

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

bool pixelIs(Display* d, Window w, const Expect& e) {
  XImage* img = XGetImage(d, w, e.x, e.y, 1, 1, AllPlanes, ZPixmap);
  if (!img) return false;
  const unsigned long p = XGetPixel(img, 0, 0);
  XDestroyImage(img);
  // A 24-bit TrueColor visual: red in bits 16-23.
  return int((p >> 16) & 0xFF) == e.r && int((p >> 8) & 0xFF) == e.g && int(p & 0xFF) == e.b;
}

// Ignores the errors of reading a window that is not viewable yet.
int quietErrors(Display*, XErrorEvent*) { return 0; }

// Waits for the first MapNotify of a normal top-level window; 0 on timeout.
Window waitForMap(Display* d, Clock::time_point deadline) {
  const int fd = ConnectionNumber(d);
  while (Clock::now() < deadline) {
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && !ev.xmap.override_redirect) return ev.xmap.window;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(fd, &fds);
    timeval tv{0, 1000};
    select(fd + 1, &fds, nullptr, nullptr, &tv);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Expect> expects;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    Expect e{};
    if (std::strcmp(argv[i], "--expect") == 0 && i + 1 < argc &&
        std::sscanf(argv[i + 1], "%d,%d,%d,%d,%d", &e.x, &e.y, &e.r, &e.g, &e.b) == 5) {
      expects.push_back(e);
      ++i;
    } else {
      std::fprintf(stderr, "usage: startwatch [--expect X,Y,R,G,B]... -- CMD [ARGS...]\n");
      return 2;
    }
  }
  if (i + 1 >= argc) return 2;
  char** cmd = argv + i + 1;

  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "startwatch: no X display\n");
    return 1;
  }
  XSetErrorHandler(quietErrors);
  // 1. Watch the root window for new top-level windows before the start.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);

  // 2. Start the program.
  const Clock::time_point t0 = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(cmd[0], cmd);
    _exit(127);
  }
  const Clock::time_point deadline = t0 + std::chrono::seconds(20);

  // 3. Mapped, then painted: poll the listed pixels every millisecond.
  int rc = 1;
  const Window w = waitForMap(d, deadline);
  if (w) {
    const double mapMs = msSince(t0);
    double paintedMs = -1;
    while (Clock::now() < deadline) {
      bool all = true;
      for (const Expect& e : expects) all = all && pixelIs(d, w, e);
      if (all) {
        paintedMs = msSince(t0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (paintedMs >= 0) {
      std::printf("%.1f %.1f\n", mapMs, paintedMs);
      rc = 0;
    } else {
      std::fprintf(stderr, "startwatch: window mapped after %.1f ms but never painted as expected\n", mapMs);
    }
  } else {
    std::fprintf(stderr, "startwatch: no window within 20 s\n");
  }

  // 4. Stop the program.
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  XCloseDisplay(d);
  return rc;
}
