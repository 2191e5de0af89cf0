/*
 * Wraps a callable in a private event type and lets Qt's queue carry it to the receiver's thread,
 * where event() runs it. Each event's address pairs the release in post() with the acquire in
 * event().
 */
#include "threads/CrossThreadCall.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace zant::threads {

namespace {

const QEvent::Type kCallEvent = QEvent::Type(QEvent::registerEventType());

class CallEvent : public QEvent {
 public:
  explicit CallEvent(std::function<void()> call) : QEvent(kCallEvent), call_(std::move(call)) {}
  void run() { call_(); }

 private:
  std::function<void()> call_;
};

// The event's address is the token of one hand-over.
void handedOver([[maybe_unused]] const QEvent* event) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<QEvent*>(event));
#endif
}

void takenOver([[maybe_unused]] const QEvent* event) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<QEvent*>(event));
#endif
}

}  // namespace

CrossThreadCall::CrossThreadCall(QObject* parent) : QObject(parent) {}

void CrossThreadCall::post(std::function<void()> call) {
  auto* event = new CallEvent(std::move(call));
  // Has to precede postEvent: once queued, the event belongs to Qt and may already have been run
  // and deleted by the other thread.
  handedOver(event);
  QCoreApplication::postEvent(this, event);
}

bool CrossThreadCall::event(QEvent* event) {
  // Before anything of the event is read, even its type.
  takenOver(event);
  // Other events keep QObject's normal handling.
  if (event->type() != kCallEvent) return QObject::event(event);
  static_cast<CallEvent*>(event)->run();
  return true;
}

}  // namespace zant::threads
