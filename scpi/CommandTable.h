#pragma once
// CommandTable: every header the server knows, in the usual notation (the
// upper-case part is the short form, the whole the long form, [:NODE] an
// optional node, a trailing '?' a query), with what it takes.
#include <span>
#include <string_view>

namespace zant::scpi {

enum class Command {
  // common commands
  ClearStatus,
  EventEnable,
  EventEnableQuery,
  EventStatusQuery,
  IdentityQuery,
  OperationComplete,
  OperationCompleteQuery,
  Reset,
  ServiceEnable,
  ServiceEnableQuery,
  StatusByteQuery,
  SelfTestQuery,
  Wait,
  // the console
  Mode,
  ModeQuery,
  Channel,
  Service,
  Clear,
  Transmit,
  Receive,
  Talk,
  TalkQuery,
  PilotQuery,
  DisplayStatusQuery,
  DisplayFrequencyQuery,
  MeasureFrequencyQuery,
  DecodeNextQuery,
  DecodeCountQuery,
  DecodeClear,
  // the system
  ErrorNextQuery,
  ErrorCountQuery,
  VersionQuery,
};

struct CommandSpec {
  // Seconds: a number of seconds that may be left out (a wait's longest).
  enum class Takes { Nothing, Integer, Boolean, Seconds };
  // An integer's range: a register mask 0..255, or one the instrument
  // tells (its modes 0..n-1, channels 1..n, service tags 1..n).
  enum class Range { None, Byte, Modes, Channels, Services };
  const char* header;
  Command command;
  Takes takes = Takes::Nothing;
  Range range = Range::None;
};

// The command the header names, or nullptr. `nodes` are the mnemonics as
// written (a common command's without its '*'), from the root.
const CommandSpec* findCommand(bool common, std::span<const std::string_view> nodes, bool query);

}  // namespace zant::scpi
