/*
 * Gives each error code its standard text, which opens the quoted part of an error reply before
 * any detail.
 */
#include "scpi/Error.h"

namespace zant::scpi {

const char* errorText(Error e) {
  // There is no default case, so that a compiler can warn when a new code is added without a text.
  switch (e) {
    case Error::None:
      return "No error";
    case Error::SyntaxError:
      return "Syntax error";
    case Error::DataTypeError:
      return "Data type error";
    case Error::ParameterNotAllowed:
      return "Parameter not allowed";
    case Error::MissingParameter:
      return "Missing parameter";
    case Error::UndefinedHeader:
      return "Undefined header";
    case Error::SettingsConflict:
      return "Settings conflict";
    case Error::DataOutOfRange:
      return "Data out of range";
    case Error::IllegalParameterValue:
      return "Illegal parameter value";
    case Error::HardwareError:
      return "Hardware error";
    case Error::MassStorageError:
      return "Mass storage error";
    case Error::FileNameError:
      return "File name error";
    case Error::QueueOverflow:
      return "Queue overflow";
    case Error::InputBufferOverrun:
      return "Input buffer overrun";
  }
  // Reached only by a value outside the enumerators, such as one cast from a number.
  return "Unknown error";
}

}  // namespace zant::scpi
