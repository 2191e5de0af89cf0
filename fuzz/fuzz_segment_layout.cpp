// Fuzz target: the segment display's text layout fed texts and grids decoded
// from the input; any fault the check finds aborts, so the input is kept.
#include "fuzz/SegmentLayoutCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = zant::fuzz::checkSegmentLayout({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "segment layout check failed: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
