#pragma once
// The sample rate of everything the console sends and records, and the
// blocks its streams move: a tone block of the calls, a capture block of
// the input, a pilot block of the 3300 Hz stream.
namespace zant {

inline constexpr int kSampleRate = 22050;

// 50.02 ms: a call's tones last whole tone blocks.
inline constexpr int kToneBlockSamples = 1103;
// 46.44 ms: the input reaches its consumers a block at a time.
inline constexpr int kCaptureBlockSamples = 1024;
// 46.44 ms: the pilot's producer writes a block a clock tick.
inline constexpr int kPilotBlockSamples = 1024;

}  // namespace zant
