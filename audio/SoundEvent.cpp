/*
 * Converts events to log lines and back through one table, kKinds, so both directions agree on
 * field names and order. Formatting finds the row by kind and prints the time, the name and that
 * row's fields. Parsing takes words off the front of the line, finds the row by name and expects
 * the same fields in the same order. Fields a kind does not list are left out of its line and keep
 * their defaults when read back.
 */
#include "audio/SoundEvent.h"

#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zant::sound {

namespace {

struct Field {
  const char* name;
  // A pointer to member, so formatting reads and parsing sets the same field through
  // `e.*f.member`.
  std::int64_t SoundEvent::*member;
};

struct KindRow {
  SoundEventKind kind;
  const char* name;
  // Entries not listed are zero-initialised, so their name is null; tone-start and tone-block fill
  // all seven, and there the array's end stops the loops instead.
  Field fields[7];  // the first without a name ends them
};

// Each kind's name and fields, in the order they are written.
const std::array<KindRow, 14> kKinds = {{
    {SoundEventKind::ToneReset, "tone-reset", {{"seq", &SoundEvent::id}}},
    {SoundEventKind::ToneStart,
     "tone-start",
     {{"seq", &SoundEvent::id},
      {"hz", &SoundEvent::hz},
      {"hz2", &SoundEvent::hz2},
      {"blocks", &SoundEvent::blocks},
      {"switch", &SoundEvent::switchBlock},
      {"mix", &SoundEvent::mix},
      {"pos", &SoundEvent::pos}}},
    {SoundEventKind::ToneBlock,
     "tone-block",
     {{"seq", &SoundEvent::id},
      {"block", &SoundEvent::block},
      {"hz", &SoundEvent::hz},
      {"n", &SoundEvent::n},
      {"mix", &SoundEvent::mix},
      {"pos", &SoundEvent::pos},
      {"rc", &SoundEvent::rc}}},
    {SoundEventKind::ToneRelease, "tone-release", {{"seq", &SoundEvent::id}, {"pos", &SoundEvent::pos}}},
    {SoundEventKind::PilotGenOn,
     "pilot-gen-on",
     {{"run", &SoundEvent::id}, {"hz", &SoundEvent::hz}, {"amp", &SoundEvent::amp}}},
    {SoundEventKind::PilotGenBlock, "pilot-gen-block", {{"run", &SoundEvent::id}, {"block", &SoundEvent::block}}},
    {SoundEventKind::PilotGenOff, "pilot-gen-off", {{"run", &SoundEvent::id}}},
    {SoundEventKind::PilotOpen, "pilot-open", {{"conn", &SoundEvent::id}}},
    {SoundEventKind::PilotBlock,
     "pilot-block",
     {{"conn", &SoundEvent::id}, {"pos", &SoundEvent::pos}, {"bytes", &SoundEvent::bytes}, {"rc", &SoundEvent::rc}}},
    {SoundEventKind::PilotPlay, "pilot-play", {{"conn", &SoundEvent::id}, {"pos", &SoundEvent::pos}}},
    {SoundEventKind::PilotEnd, "pilot-end", {{"conn", &SoundEvent::id}, {"pos", &SoundEvent::pos}}},
    {SoundEventKind::PilotOff, "pilot-off", {{"conn", &SoundEvent::id}}},
    {SoundEventKind::PilotClose, "pilot-close", {{"conn", &SoundEvent::id}, {"pos", &SoundEvent::pos}}},
    {SoundEventKind::Lost, "lost", {{"count", &SoundEvent::count}}},
}};

const KindRow* rowOf(SoundEventKind kind) {
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return &row;
  return nullptr;
}

const KindRow* rowNamed(std::string_view name) {
  for (const KindRow& row : kKinds)
    if (name == row.name) return &row;
  return nullptr;
}

// The next word of `rest` (up to a space), taken off it.
std::string_view nextWord(std::string_view& rest) {
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  const std::size_t end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  // At the last word find gives npos: substr has taken all that was left, and emptying `rest`
  // makes the next call return an empty word.
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
  return word;
}

}  // namespace

std::string formatSoundEvent(const SoundEvent& e) {
  const KindRow* row = rowOf(e.kind);
  if (!row) return {};
  char buf[64];
  // The fraction is padded to six digits: 12000345 microseconds become 12.000345, where an
  // unpadded remainder would read 12.345.
  std::snprintf(buf, sizeof buf, "%" PRId64 ".%06" PRId64 " %s", e.usec / 1000000, e.usec % 1000000, row->name);
  std::string line = buf;
  for (const Field& f : row->fields) {
    if (!f.name) break;
    std::snprintf(buf, sizeof buf, " %s=%" PRId64, f.name, e.*f.member);
    line += buf;
  }
  return line;
}

std::optional<SoundEvent> parseSoundEvent(std::string_view line) {
  SoundEvent e;
  const std::string seconds(nextWord(line));
  char* end = nullptr;
  const double t = std::strtod(seconds.c_str(), &end);
  // On an empty word strtod also stops at the terminator, so emptiness needs its own test.
  if (seconds.empty() || *end != '\0') return std::nullopt;
  // Rounded, because the product can land just below the whole microsecond and truncation would
  // lose one.
  e.usec = std::llround(t * 1e6);
  const KindRow* row = rowNamed(nextWord(line));
  if (!row) return std::nullopt;
  e.kind = row->kind;
  for (const Field& f : row->fields) {
    if (!f.name) break;
    const std::string word(nextWord(line));
    const std::size_t eq = word.find('=');
    if (eq == std::string::npos || word.compare(0, eq, f.name) != 0) return std::nullopt;
    e.*f.member = std::strtoll(word.c_str() + eq + 1, &end, 10);
    // Refuses `pos=`, where no digits were taken, and `pos=12x`, where text is left over.
    if (end == word.c_str() + eq + 1 || *end != '\0') return std::nullopt;
  }
  if (!nextWord(line).empty()) return std::nullopt;
  return e;
}

}  // namespace zant::sound
