// seqcheck FILE F1 F2 BLOCKS SWITCH PILOT: checks that a raw recording
// (16-bit mono, 22050 Hz) holds the tone sequence of the formulas exactly,
// sample for sample, with silence before and after it. SWITCH -1 for a
// sequence of one frequency, PILOT 0 or 1. Exit code 0 when it does.
#include "RawRecording.h"
#include "console/Audio.h"
#include "plan/ToneSynth.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: seqcheck FILE F1 F2 BLOCKS SWITCH PILOT\n");
    return 2;
  }
  const std::vector<std::int16_t> rec = readRawRecording(argv[1]);
  const int f1 = std::atoi(argv[2]), f2 = std::atoi(argv[3]), blocks = std::atoi(argv[4]);
  const int sw = std::atoi(argv[5]);
  const bool pilot = std::atoi(argv[6]) != 0;
  std::vector<std::int16_t> want;
  for (int b = 0; b < blocks; ++b)
    for (int i = 0; i < zant::Audio::kBlockSamples; ++i) {
      const int n = b * zant::Audio::kBlockSamples + i;
      const int f = sw >= 0 && b >= sw ? f2 : f1;
      want.push_back(pilot ? zant::toneWithPilotSample(f, n, 22050) : zant::toneSample(f, n, 22050));
    }
  std::size_t first = 0;
  while (first < rec.size() && rec[first] == 0) ++first;
  if (first == rec.size()) {
    std::fprintf(stderr, "seqcheck: nothing was heard in %zu samples\n", rec.size());
    return 1;
  }
  const std::size_t start = first - 1;  // every sequence begins with a 0
  if (rec.size() < start + want.size()) {
    std::fprintf(stderr, "seqcheck: recording ends inside the sequence\n");
    return 1;
  }
  for (std::size_t i = 0; i < want.size(); ++i)
    if (rec[start + i] != want[i]) {
      std::fprintf(stderr, "seqcheck: sample %zu (block %zu) is %d, want %d\n", i, i / 1103, rec[start + i], want[i]);
      return 1;
    }
  for (std::size_t i = start + want.size(); i < rec.size(); ++i)
    if (rec[i] != 0) {
      std::fprintf(stderr, "seqcheck: sound after the sequence at %zu\n", i - start);
      return 1;
    }
  std::printf("seqcheck: %zu samples exact\n", want.size());
  return 0;
}
