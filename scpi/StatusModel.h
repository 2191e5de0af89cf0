#pragma once
// StatusModel: the instrument's status reporting as IEEE 488.2 has it, one
// for all clients: the error queue, the standard event status register
// with its enable mask, and the status byte composed from them.
#include "scpi/ErrorQueue.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zant::scpi {

class Instrument;

class StatusModel {
 public:
  // Standard event status register (*ESR?) bits.
  static constexpr std::uint8_t kOperationComplete = 0x01;
  static constexpr std::uint8_t kQueryError = 0x04;      // -4xx
  static constexpr std::uint8_t kDeviceError = 0x08;     // -3xx and device-specific
  static constexpr std::uint8_t kExecutionError = 0x10;  // -2xx
  static constexpr std::uint8_t kCommandError = 0x20;    // -1xx
  // Status byte (*STB?) bits.
  static constexpr std::uint8_t kErrorAvailable = 0x04;
  static constexpr std::uint8_t kMessageAvailable = 0x10;
  static constexpr std::uint8_t kEventSummary = 0x20;
  static constexpr std::uint8_t kMasterSummary = 0x40;

  // Queues the error (with what happened, when its code alone does not
  // say) and sets its class's event bit.
  void report(Error e, std::string detail = {});
  // The oldest error, removed; Error::None when there is none.
  QueuedError takeError() { return errors_.take(); }
  std::size_t errorCount() const { return errors_.size(); }

  // *ESR?: the register, cleared by the reading.
  std::uint8_t takeEvents();
  std::uint8_t eventEnable() const { return eventEnable_; }
  void setEventEnable(std::uint8_t mask) { eventEnable_ = mask; }
  std::uint8_t serviceEnable() const { return serviceEnable_; }
  void setServiceEnable(std::uint8_t mask) { serviceEnable_ = mask & ~kMasterSummary; }
  // *STB?: the status byte of a client that has replies waiting or not.
  std::uint8_t statusByte(bool messageAvailable) const;

  // *CLS: the error queue and the event register emptied, a waiting *OPC
  // forgotten.
  void clear();

  // *OPC: the operation-complete bit is set once every tone sequence
  // started before now is over.
  void armOperationComplete(const Instrument& instrument);
  // Sets the bit if what *OPC waits for is over; called whenever the
  // output may have become idle.
  void checkOperationComplete(const Instrument& instrument);

 private:
  ErrorQueue errors_;
  std::uint8_t events_ = 0;
  std::uint8_t eventEnable_ = 0;
  std::uint8_t serviceEnable_ = 0;
  // The output's idle count when *OPC came, while it waits.
  std::optional<std::uint64_t> operationArmed_;
};

// Whether every tone sequence started before the output's idle count was
// `since` is over: the output is idle now, or has been idle since.
bool operationsDone(const Instrument& instrument, std::uint64_t since);

}  // namespace zant::scpi
