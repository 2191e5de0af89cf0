#include "console/CloseOnSignal.h"

#include <QApplication>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

namespace zant {

namespace {

// Written by the signal handler, read on the user-interface thread.
int wakeFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Which of kSignals this instance took over.
bool taken[std::size(kSignals)] = {};

void onSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // A full socket means a close is already on its way.
  [[maybe_unused]] const ssize_t n = write(wakeFds[0], &byte, 1);
  errno = saved;
}

}  // namespace

CloseOnSignal::CloseOnSignal() {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
    std::fprintf(stderr, "zant: SIGTERM, SIGINT and SIGHUP end the console at once: %s\n", std::strerror(errno));
    wakeFds[0] = wakeFds[1] = -1;
    return;
  }
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    struct sigaction before {};
    sigaction(kSignals[i], nullptr, &before);
    // nohup's SIGHUP stays ignored: whoever started the console so wants it
    // to outlive the terminal.
    taken[i] = !(kSignals[i] == SIGHUP && before.sa_handler == SIG_IGN);
    if (taken[i]) sigaction(kSignals[i], &sa, nullptr);
  }
  notifier_ = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { closeAll(); });
}

CloseOnSignal::~CloseOnSignal() {
  if (!notifier_) return;
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    if (std::exchange(taken[i], false)) sigaction(kSignals[i], &sa, nullptr);
  delete notifier_;
  notifier_ = nullptr;
  close(wakeFds[0]);
  close(wakeFds[1]);
  wakeFds[0] = wakeFds[1] = -1;
}

// Every window closes as by its close button: the console window's close
// runs FormDestroy; an open message box closes too, so its handler returns
// and the message loop ends with the last window.
void CloseOnSignal::closeAll() {
  char bytes[16];
  while (read(wakeFds[1], bytes, sizeof bytes) > 0) {
  }
  QApplication::closeAllWindows();
}

}  // namespace zant
