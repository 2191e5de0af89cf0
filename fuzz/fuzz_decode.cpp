// The recogniser fed arbitrary samples in arbitrary pieces, with stream
// ends (fuzz/DecodeCheck.h): nothing may crash it, every record it gives is
// finite and well formed.
#include "fuzz/DecodeCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = zant::fuzz::checkDecode({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "decode check failed: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
