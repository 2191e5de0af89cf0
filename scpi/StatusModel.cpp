/*
 * Collects errors and finished output as bits in one event register, from which the status byte is
 * computed afresh at each request. Arming stores the output's idle count, and later checks compare
 * against it. The enable masks outlast both takeEvents() and clear().
 */
#include "scpi/StatusModel.h"

#include "scpi/Instrument.h"

#include <utility>

namespace zant::scpi {

namespace {

std::uint8_t eventBitOf(Error e) {
  const int code = errorCode(e);
  if (code <= -100 && code > -200) return StatusModel::kCommandError;
  if (code <= -200 && code > -300) return StatusModel::kExecutionError;
  if (code <= -400 && code > -500) return StatusModel::kQueryError;
  // Takes what the ranges above leave: -3xx and positive codes, for example.
  if (code != 0) return StatusModel::kDeviceError;
  return 0;
}

}  // namespace

bool operationsDone(const Instrument& instrument, std::uint64_t since) {
  // A changed count suffices even if the output is busy again: that sound started later.
  return instrument.outputIdle() || instrument.idleCount() != since;
}

void StatusModel::report(Error e, std::string detail) {
  if (e == Error::None) return;
  events_ |= eventBitOf(e);
  // The overflow is an event of its own, also when it replaces this one.
  if (errors_.size() == kErrorQueueLength) events_ |= eventBitOf(Error::QueueOverflow);
  errors_.push(e, std::move(detail));
}

std::uint8_t StatusModel::takeEvents() {
  const std::uint8_t e = events_;
  events_ = 0;
  return e;
}

std::uint8_t StatusModel::statusByte(bool messageAvailable) const {
  std::uint8_t stb = 0;
  if (errors_.size() > 0) stb |= kErrorAvailable;
  if (messageAvailable) stb |= kMessageAvailable;
  if (events_ & eventEnable_) stb |= kEventSummary;
  // Must come last, since it summarises the bits set above.
  if (stb & serviceEnable_) stb |= kMasterSummary;
  return stb;
}

void StatusModel::clear() {
  errors_.clear();
  events_ = 0;
  operationArmed_.reset();
}

void StatusModel::armOperationComplete(const Instrument& instrument) {
  operationArmed_ = instrument.idleCount();
  // With the output already idle, the bit is set at once.
  checkOperationComplete(instrument);
}

void StatusModel::checkOperationComplete(const Instrument& instrument) {
  if (!operationArmed_ || !operationsDone(instrument, *operationArmed_)) return;
  operationArmed_.reset();
  events_ |= kOperationComplete;
}

}  // namespace zant::scpi
