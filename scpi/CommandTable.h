#pragma once
// CommandTable: every command the server knows, a row each: its header in
// the usual notation (the upper-case part is the short form, the whole the
// long form, [:NODE] an optional node, a trailing '?' a query), what it
// takes, and the function that carries it out. A new command is one row
// and one function (Commands.cpp).
#include <span>
#include <string_view>

namespace zant::scpi {

class Call;

struct CommandSpec {
  // Seconds: a number of seconds that may be left out (a wait's longest);
  // Text: string data in quotes; Answer: YES or NO.
  enum class Takes { Nothing, Integer, Boolean, Seconds, Text, Answer };
  // An integer's range: a register mask 0..255, or one the instrument
  // tells (its modes 0..n-1, channels 1..n, service tags 1..n).
  enum class Range { None, Byte, Modes, Channels, Services };
  const char* header;
  // Called with the parameter taken and checked as the row says.
  void (*run)(Call& call);
  Takes takes = Takes::Nothing;
  Range range = Range::None;
};

// Every row, in the order the manual lists them.
std::span<const CommandSpec> commandRows();

// The command the header names, or nullptr. `nodes` are the mnemonics as
// written (a common command's without its '*'), from the root.
const CommandSpec* findCommand(bool common, std::span<const std::string_view> nodes, bool query);

}  // namespace zant::scpi
