/*
 * Turns the moments of a tone sequence into sound log events, tied together by the sequence number
 * in id. The inline wrappers of the class check that the log is on before they call in here, so
 * the output's position is not read while it is off.
 */
#include "console/ToneLog.h"

#include "audio/Result.h"
#include "console/Audio.h"

namespace zant {

namespace {
using sound::SoundEventKind;

void recordTone(const sound::SoundEvent& e) { sound::SoundLog::record(sound::SoundLog::Thread::UserInterface, e); }

std::int64_t position(Audio& audio) { return std::int64_t(audio.output().position()); }
}  // namespace

void ToneLog::recordReset(std::uint64_t seq) {
  recordTone({.kind = SoundEventKind::ToneReset, .id = std::int64_t(seq)});
}

// Without ready blocks the output is not asked for its position, and pos is -1.
void ToneLog::recordStart(std::uint64_t seq, const ToneSequence& sequence, Audio& audio) {
  recordTone({.kind = SoundEventKind::ToneStart,
              .id = std::int64_t(seq),
              .pos = audio.blocksReady() ? position(audio) : -1,
              .hz = sequence.firstHz,
              .hz2 = sequence.secondHz,
              .blocks = sequence.blocks,
              .switchBlock = sequence.switchBlock,
              .mix = sequence.pilotMix ? 1 : 0});
}

// Called after the write: a block that went in has already moved the position, so its start lies
// kBlockBytes back, while a refused one is logged at the position as it stands. SampleCount must
// not have been advanced yet.
void ToneLog::recordBlock(std::uint64_t seq, int block, bool pilot, int rc, Audio& audio) {
  const std::int64_t end = position(audio);
  recordTone({.kind = SoundEventKind::ToneBlock,
              .id = std::int64_t(seq),
              .pos = rc == sound::kOk ? end - Audio::kBlockBytes : end,
              .block = block,
              .n = audio.SampleCount,
              .hz = audio.ToneFrequency,
              .mix = pilot ? 1 : 0,
              .rc = rc});
}

void ToneLog::recordRelease(std::uint64_t seq, Audio& audio) {
  recordTone({.kind = SoundEventKind::ToneRelease, .id = std::int64_t(seq), .pos = position(audio)});
}

}  // namespace zant
