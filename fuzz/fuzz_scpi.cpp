// Fuzz target: one client's protocol session fed operations decoded from the
// input; any fault the check finds aborts, so the input is kept as a crash.
#include "fuzz/ScpiCheck.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string fault = zant::fuzz::checkScpi({data, size});
  if (!fault.empty()) {
    std::fprintf(stderr, "scpi check failed: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
