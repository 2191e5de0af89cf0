/*
 * Builds the exception text: code 26 appends " - 26 - 1a" to the message.
 */
#include "audio/DeviceError.h"

#include <cstdio>

namespace zant {

std::string DeviceError::format(const std::string& message, unsigned code) {
  char tail[64];
  std::snprintf(tail, sizeof tail, " - %u - %x", code, code);
  return message + tail;
}

}  // namespace zant
