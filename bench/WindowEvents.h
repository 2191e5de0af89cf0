#pragma once
// Driving the console window in a benchmark as the operator's hand does:
// events posted to a button (the pointer coming, a click), and the event
// loop run until something has happened.
#include "controls/FreeButton.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QTimer>

#include <chrono>
#include <functional>

namespace zant::bench {

// Runs the event loop until the condition holds (true) or the time is up
// (false); it sleeps until an event comes, looking at least every
// millisecond.
inline bool pumpUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  QTimer look;
  look.start(1);
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Runs the event loop for the span given.
inline void pumpFor(std::chrono::microseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  pumpUntil([&] { return std::chrono::steady_clock::now() >= end; },
            std::chrono::duration_cast<std::chrono::milliseconds>(span) + std::chrono::seconds(1));
}

// The pointer comes to the button's centre.
inline void postEnter(TFreeButton* b) {
  const QPointF centre = QRectF(b->rect()).center();
  QCoreApplication::postEvent(b, new QEnterEvent(centre, centre, b->mapToGlobal(centre)));
}

// A left click (press and release) at the button's centre.
inline void postClick(TFreeButton* b) {
  const QPointF centre = QRectF(b->rect()).center();
  QCoreApplication::postEvent(b, new QMouseEvent(QEvent::MouseButtonPress, centre, b->mapToGlobal(centre),
                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(b, new QMouseEvent(QEvent::MouseButtonRelease, centre, b->mapToGlobal(centre),
                                                 Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

}  // namespace zant::bench
