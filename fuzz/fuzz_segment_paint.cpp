// Fuzz target: the segment display painted at sizes, grids and texts decoded
// from the input; any fault the check finds aborts, so the input is kept.
#include "fuzz/SegmentPaintCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = zant::fuzz::checkSegmentPaint({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "segment paint check failed: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
