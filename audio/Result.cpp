/*
 * Gives the wording for a result code: the layer's own codes are answered here, and other values
 * go to libpulse, with a fallback if it returns null.
 */
#include "audio/Result.h"

#include <pulse/error.h>

namespace zant::sound {

std::string resultText(int code) {
  switch (code) {
    case kOk:
      return "OK";
    case kNotOpen:
      return "connection not open";
    case kTimeout:
      return "sound server did not answer in time";
    case kQueueFull:
      return "too many blocks outstanding";
    case kBadArgument:
      return "bad block";
    default:
      break;
  }
  const char* text = pa_strerror(code);
  return text ? text : "unknown error";
}

}  // namespace zant::sound
