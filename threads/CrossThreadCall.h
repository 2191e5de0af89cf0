#pragma once
// CrossThreadCall: hands a call from any thread to the event loop of the
// thread this object lives in. Calls still queued when the object goes are
// dropped with it.
//
// Qt's event queue is guarded by Qt's own futex-based lock, which the thread
// sanitizer does not see: every call that crossed it would look like a race
// on the call's own memory. post() marks the hand-over for the sanitizer
// (a release once the call is fully made, an acquire before it is read), so
// that what the posting thread wrote before post() is seen as ordered before
// the call, and anything it writes after post() still shows as the race it is.
#include <QObject>

#include <functional>

namespace zant::threads {

class CrossThreadCall : public QObject {
 public:
  explicit CrossThreadCall(QObject* parent = nullptr);

  // Any thread: queues `call` to run on this object's thread.
  void post(std::function<void()> call);

 protected:
  bool event(QEvent* event) override;
};

}  // namespace zant::threads
