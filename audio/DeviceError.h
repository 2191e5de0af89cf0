#pragma once
// DeviceError: a device failure of a stream component, raised on the
// user-interface thread and shown to the operator. Its text is the message,
// then the sound layer's result code in decimal and in hexadecimal:
// "Can't open audio device. - 6 - 6".
#include <stdexcept>
#include <string>

namespace zant {

class DeviceError : public std::runtime_error {
 public:
  DeviceError(const std::string& message, unsigned code) : std::runtime_error(format(message, code)), code_(code) {}
  unsigned code() const { return code_; }

  static std::string format(const std::string& message, unsigned code);

 private:
  unsigned code_;
};

inline const char* kCantOpen = "Can't open audio device.";
inline const char* kCantStart = "Can't start audio device.";
inline const char* kCantPause = "Can't pause audio device.";
inline const char* kCantRestart = "Can't restart audio device.";

}  // namespace zant
