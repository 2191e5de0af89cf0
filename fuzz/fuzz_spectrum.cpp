// Fuzz target: the spectrum analyser fed block sequences decoded from the
// input; any fault the check finds aborts, so the input is kept as a crash.
#include "fuzz/SpectrumCheck.h"

#include <cstdio>
#include <cstdlib>

namespace {

void printStats() {
  const zant::fuzz::SpectrumCheckStats& s = zant::fuzz::spectrumCheckStats();
  std::fprintf(stderr, "spectrum check: %lld frames, worst bin error %.3f epsilon x energy norm\n", s.frames,
               s.worstError);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::atexit(printStats);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = zant::fuzz::checkSpectrum({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "spectrum check failed: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
