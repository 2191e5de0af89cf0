#pragma once
// Reading a recording for the recogniser: any format libsndfile reads, the
// channels mixed down to one, resampled to the tone output's rate with
// libsoxr, handed on as 16-bit samples in pieces.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace zant {

// The lowest sample rate a recording may have: the telephone rate, the
// lowest common one that carries the plan's highest tone (the 3300 Hz pilot).
inline constexpr int kLowestFileRate = 8000;

// The name that reads standard input.
inline constexpr const char* kStandardInput = "-";

// Calls `piece` with consecutive samples until the file ends. Returns ""
// when the whole file was read, else why not, in one line (what was read
// before a fault has been handed on). `path` "-" reads standard input: a
// redirected file, or a pipe (FLAC and Ogg from a pipe are copied into a
// temporary file first, since their decoder reads from the stream's start).
// A file whose header promises more frames than it holds is truncated;
// a header without its length (a WAV written into a pipe, sizes 0xFFFFFFFF)
// promises nothing.
std::string readAudioFile(const std::string& path, int rate,
                          const std::function<void(std::span<const std::int16_t>)>& piece);

}  // namespace zant
