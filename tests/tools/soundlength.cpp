// soundlength FILE: how many samples a reader gets from a recording (at
// 22050 Hz, as the console records), then the reader's fault if any:
//   <samples> [<fault>]
// Exit status 0 when something could be read, 1 when nothing.
#include "audiofile/AudioFile.h"
#include "plan/Blocks.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: soundlength FILE\n", stderr);
    return 2;
  }
  long long samples = 0;
  const std::string fault =
      zant::readAudioFile(argv[1], zant::kSampleRate, [&](std::span<const std::int16_t> s) { samples += s.size(); });
  std::printf("%lld%s%s\n", samples, fault.empty() ? "" : " ", fault.c_str());
  return samples > 0 ? 0 : 1;
}
