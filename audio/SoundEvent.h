#pragma once
// SoundEvent: one thing the console did to its sound outputs, as the sound
// log keeps it (SoundLog) and the soak's check reads it back. One line of
// text each: the seconds on the steady clock, the kind, then the kind's
// fields as name=value.
//
// A position (pos) is the output connection's byte count at the event
// (OutputConnection::position): where a block starts in its stream, or how
// far the stream has been written. It says how blocks lie in one stream,
// never when the sink plays them: that offset changes whenever the stream is
// flushed, re-opened or runs dry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zant::sound {

enum class SoundEventKind : std::uint8_t {
  // The tone output (user-interface thread).
  ToneReset,    // seq: reset for sequence seq (0: the console closes); what it still held is cut
  ToneStart,    // seq hz hz2 blocks switch mix pos: a sequence starts writing at pos (-1: no output)
  ToneBlock,    // seq block hz n mix pos rc: a block of samples n.. of hz, written at pos (rc 0)
  ToneRelease,  // seq pos: the sequence goes to the server whole, silence behind it up to pos
  // The pilot generator.
  PilotGenOn,     // run hz amp (user-interface thread): starts at phase 0 with block 0
  PilotGenBlock,  // run block (producer thread): the generator made its block-th block
  PilotGenOff,    // run (user-interface thread)
  // The pilot's output connection.
  PilotOpen,   // conn (user-interface thread): a new connection, held
  PilotBlock,  // conn pos bytes rc (producer thread): the generator's latest block, written at pos
  PilotPlay,   // conn pos (either thread): the hold is let go; its stream plays from position 0
  PilotEnd,    // conn pos (user-interface thread): end of stream, silence behind the last block up to pos
  PilotOff,    // conn (user-interface thread): later blocks are dropped, what is queued plays on
  PilotClose,  // conn pos (user-interface thread): reset and closed; what it has not played is cut
  // The log itself (its writer thread).
  Lost,  // count: events that found the log's buffer full and are missing
};

struct SoundEvent {
  SoundEventKind kind = SoundEventKind::Lost;
  std::int64_t usec = 0;  // steady clock, for a reader
  std::int64_t id = 0;    // seq, run or conn
  std::int64_t pos = -1;
  std::int64_t block = 0;  // a tone block of the sequence, or a block of the generator
  std::int64_t n = 0;      // first sample of a tone block in its sequence
  std::int64_t bytes = 0;
  std::int64_t hz = 0, hz2 = 0;  // hz2: a sequence's second tone
  std::int64_t blocks = 0;
  std::int64_t switchBlock = -1;  // -1: one tone throughout
  std::int64_t mix = 0;           // 1: the pilot is mixed into the tone samples
  std::int64_t amp = 0;
  std::int64_t rc = 0;
  std::int64_t count = 0;
};

// The line of an event, without a newline.
std::string formatSoundEvent(const SoundEvent& e);
// The event of a line; nothing when the line is not one.
std::optional<SoundEvent> parseSoundEvent(std::string_view line);

}  // namespace zant::sound
