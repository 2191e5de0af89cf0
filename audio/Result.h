#pragma once
// Result codes of the sound layer. 0 is success; 1 to 99 are libpulse's own
// error numbers (PA_ERR_*, e.g. 5 "no such entity" when there is no device,
// 6 "connection refused" when no sound server runs, 11 "connection terminated"
// when the server went away); 100 and up are the layer's own.
#include <string>

namespace zant::sound {

enum Result : int {
  kOk = 0,
  kNotOpen = 101,      // the connection is not open (or was lost)
  kTimeout = 102,      // the sound server did not answer in time
  kQueueFull = 103,    // more blocks outstanding than the connection tracks
  kBadArgument = 104,  // empty block, odd byte count, or a block not whole samples
};

// Human-readable text of a result code (libpulse's text for its own codes).
std::string resultText(int code);

}  // namespace zant::sound
