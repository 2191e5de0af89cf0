#pragma once
// ProgramUnit: one command or query of a program message (the text between
// two ';'), taken apart into its header and its parameters. The views point
// into the message text, which must outlive the unit.
#include "scpi/Error.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace zant::scpi {

struct Parameter {
  enum class Kind { Numeric, Word, String };
  Kind kind = Kind::Numeric;
  std::string_view text;  // as written; a string without its quotes
  double number = 0;      // a numeric parameter's value (may be infinite)
};

struct ProgramUnit {
  // The deepest header any command has is three mnemonics; a deeper one
  // can name no command.
  static constexpr int kMaxDepth = 4;

  bool empty = false;   // only white space: nothing to do
  bool common = false;  // a common command: *IDN?, *RST ...
  bool rooted = false;  // a leading ':' starts from the root, not the path
  bool query = false;
  bool tooDeep = false;  // more than kMaxDepth mnemonics
  // The mnemonics as written (a common command's without its '*').
  std::array<std::string_view, kMaxDepth> nodes{};
  int depth = 0;
  // The first parameter and how many there were.
  Parameter first;
  int parameterCount = 0;
};

// Takes the unit apart; Error::None, or the syntax fault that stops it.
Error parseUnit(std::string_view text, ProgramUnit& unit);

// Whether a mnemonic or word as written is `upper` (in capitals) in either
// case: ASCII letters only, whatever the locale.
bool sameWord(std::string_view written, std::string_view upper);

// The end of the unit that begins at `from`: the next ';' outside quotes,
// or the message's end.
std::size_t unitEnd(std::string_view message, std::size_t from);

}  // namespace zant::scpi
