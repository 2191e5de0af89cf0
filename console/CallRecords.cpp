#include "console/CallRecords.h"

#include "decode/LiveRecogniser.h"
#include "monitor/ALAudioIn.h"

namespace zant {

CallRecords::CallRecords(QObject* parent) : QObject(parent) {
  // The recogniser's thread posts each record to this object's thread;
  // records still queued when this object goes are dropped with it.
  recogniser_ = std::make_unique<decode::LiveRecogniser>(
      [this](const decode::Record& r) { deliveries_.post([this, r] { deliver(r); }); });
}

CallRecords::~CallRecords() = default;

void CallRecords::attach(TALAudioIn& capture) { capture.addOutput(recogniser_.get()); }

void CallRecords::deliver(const decode::Record& record) {
  for (const Listener& l : listeners_) l(record);
}

}  // namespace zant
