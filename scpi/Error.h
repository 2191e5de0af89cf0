#pragma once
// The standard error and event codes the server reports, with their texts.
// A queued error may carry more after its text (SCPI's device-dependent
// information: "Hardware error;<what happened>").
#include <cstdint>

namespace zant::scpi {

enum class Error : std::int16_t {
  None = 0,
  SyntaxError = -102,
  DataTypeError = -104,
  ParameterNotAllowed = -108,
  MissingParameter = -109,
  UndefinedHeader = -113,
  SettingsConflict = -221,
  DataOutOfRange = -222,
  IllegalParameterValue = -224,
  HardwareError = -240,
  MassStorageError = -250,
  FileNameError = -257,
  QueueOverflow = -350,
  InputBufferOverrun = -363,
};

// The standard text of the code ("No error", "Syntax error", ...).
const char* errorText(Error e);
inline int errorCode(Error e) { return static_cast<int>(e); }

}  // namespace zant::scpi
