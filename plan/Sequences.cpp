/*
 * Turns an action and a console mode into a tone pair, a length in blocks and a switch block, read
 * from the fixed plan. No index is checked here: callers keep mode in 0..2, channel in 1..30 and
 * tag in 1..4.
 */
#include "plan/Sequences.h"

#include <cstring>

namespace zant {

ToneSequence channelSequence(ConsoleMode mode, int channel) {
  const ChannelRow& row = ChannelPlan[mode][channel];
  // Tone number 0 becomes 0 Hz without a lookup, since entry 0 of ToneTable is unused.
  const std::int32_t f1 = row.FirstTone ? toneHz(row.FirstTone) : 0;
  const std::int32_t f2 = row.SecondTone ? toneHz(row.SecondTone) : 0;
  if (mode == 0) return {f1, f2, kBlocksChannelZant, kSwitchChannelZant, false};
  return {f1, f2, kBlocksShort, kSwitchShort, false};
}

ToneSequence serviceSequence(ConsoleMode mode, int tag) {
  return {ServiceTones[tag], ServiceTones[tag], kBlocksService, kNoSwitch, mode == 0};
}

ToneSequence clearSequence(ConsoleMode mode) {
  if (mode == 0) return {ClearTone, ClearTone, kBlocksClearZant, kNoSwitch, true};
  return {toneHz(1), toneHz(2), kBlocksShort, kSwitchShort, false};
}

ToneSequence transmitSequence() {
  return {TransmitTones[0], TransmitTones[1], kBlocksTransmit, kSwitchTransmit, false};
}

ToneSequence receiveSequence() { return {ReceiveTones[0], ReceiveTones[1], kBlocksTransmit, kSwitchTransmit, false}; }

bool sendsTransmitTones(ConsoleMode mode) { return mode != 0; }

bool channelVacant(ConsoleMode mode, int channel) {
  return std::strcmp(ChannelPlan[mode][channel].Caption, " - ") == 0;
}

}  // namespace zant
