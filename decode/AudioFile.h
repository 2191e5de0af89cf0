#pragma once
// Reading a recording for the recogniser: any format libsndfile reads, the
// channels mixed down to one, resampled to the tone output's rate with
// libsoxr, handed on as 16-bit samples in pieces.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace zant::decode {

// Calls `piece` with consecutive samples until the file ends. Returns ""
// when the whole file was read, else why not (what was read before a fault
// has been handed on).
std::string readAudioFile(const std::string& path, int rate,
                          const std::function<void(std::span<const std::int16_t>)>& piece);

}  // namespace zant::decode
