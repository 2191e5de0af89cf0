#include "console/CallRecords.h"

#include "monitor/LiveRecogniser.h"
#include "monitor/ALAudioIn.h"

#include <QMetaObject>
#include <QPointer>

namespace zant {

CallRecords::CallRecords(QObject* parent) : QObject(parent) {
  // The recogniser's thread posts each record to this object's thread; a
  // record that arrives after this object is gone is dropped.
  QPointer<CallRecords> self(this);
  recogniser_ = std::make_unique<LiveRecogniser>([self](const decode::Record& r) {
    QMetaObject::invokeMethod(
        self.data(),
        [self, r] {
          if (self) self->deliver(r);
        },
        Qt::QueuedConnection);
  });
}

CallRecords::~CallRecords() = default;

void CallRecords::attach(TALAudioIn& capture) { capture.addOutput(recogniser_.get()); }

void CallRecords::deliver(const decode::Record& record) {
  for (const Listener& l : listeners_) l(record);
}

}  // namespace zant
