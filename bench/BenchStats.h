#pragma once
// Small helpers the benchmark programs share: a nearest-rank percentile and
// the calling thread's CPU clock.
#include <algorithm>
#include <cstddef>
#include <time.h>
#include <vector>

namespace zant::bench {

// The value at fraction p (0..1) of the sorted values; 0 for none.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

// CPU time of the calling thread, in seconds.
inline double threadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

}  // namespace zant::bench
