// Undefined behaviour planted where the optimiser cannot see it coming: a
// signed overflow on a number read from the command line. Under the
// undefined-behaviour sanitizer the program must stop with a report that
// names the planted function, not print a result and exit 0.
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

[[gnu::noinline]] int plantedOverflow(int value) { return value + 1; }

}  // namespace

int main(int argc, char** argv) {
  const int value = argc > 1 ? int(std::strtol(argv[1], nullptr, 10)) : INT_MAX;
  std::printf("%d\n", plantedOverflow(value));
  return 0;
}
