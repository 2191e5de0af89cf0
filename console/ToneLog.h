#pragma once
// ToneLog: what the controller tells the sound log (audio/SoundLog.h) about
// its tone sequences. User-interface thread only; each call costs one load
// while the log is off.
#include "audio/SoundLog.h"
#include "plan/Sequences.h"

#include <cstdint>

namespace zant {

class Audio;

class ToneLog {
 public:
  // The output is reset for sequence seq (0: the console closes): whatever
  // it still holds of the sequence before is cut.
  static void reset(std::uint64_t seq) {
    if (sound::SoundLog::on()) recordReset(seq);
  }
  // Sequence seq starts; its blocks follow from the output's position now.
  static void start(std::uint64_t seq, const ToneSequence& sequence, Audio& audio) {
    if (sound::SoundLog::on()) recordStart(seq, sequence, audio);
  }
  // Block `block` of seq was just written (rc: the write's result), filled
  // from the audio's frequency and sample count.
  static void block(std::uint64_t seq, int block, bool pilot, int rc, Audio& audio) {
    if (sound::SoundLog::on()) recordBlock(seq, block, pilot, rc, audio);
  }
  // Sequence seq has gone to the server whole.
  static void release(std::uint64_t seq, Audio& audio) {
    if (sound::SoundLog::on()) recordRelease(seq, audio);
  }

 private:
  static void recordReset(std::uint64_t seq);
  static void recordStart(std::uint64_t seq, const ToneSequence& sequence, Audio& audio);
  static void recordBlock(std::uint64_t seq, int block, bool pilot, int rc, Audio& audio);
  static void recordRelease(std::uint64_t seq, Audio& audio);
};

}  // namespace zant
