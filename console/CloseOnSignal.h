#pragma once
// CloseOnSignal: SIGTERM, SIGINT and SIGHUP close the console as its
// window's close button does, so a desktop's log-out, a service manager,
// Ctrl+C in a terminal or the terminal's closing stop it cleanly (the tone
// output closed, exit code 0). A SIGHUP ignored when the console started
// (nohup) stays ignored.
//
// The signal handler only writes a byte to a socket pair (all a handler may
// safely do); the user-interface thread reads it and closes every window.
#include <QObject>

class QSocketNotifier;

namespace zant {

class CloseOnSignal : public QObject {
  Q_OBJECT
 public:
  // Takes over the signals until destroyed (one instance at a time).
  CloseOnSignal();
  ~CloseOnSignal() override;
  CloseOnSignal(const CloseOnSignal&) = delete;
  CloseOnSignal& operator=(const CloseOnSignal&) = delete;

  // Whether the signals are taken over; false when the socket pair or the
  // handlers could not be set up (the signals then keep their defaults).
  bool active() const { return notifier_ != nullptr; }

 private:
  void closeAll();

  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zant
