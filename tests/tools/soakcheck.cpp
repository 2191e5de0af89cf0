// soakcheck FILE: checks a raw recording (16-bit mono, 22050 Hz) of
// everything the console played during a long run of random actions: every
// sample must be explained by tone sequences and the pilot made of whole
// blocks (SoakCheck.h says what may happen). Prints each place nothing
// explains and a line of counts; exit code 0 when the whole recording is
// explained. SOAKCHECK_VERBOSE=1 adds the events of the explanation found.
#include "SoakCheck.h"

#include "RawRecording.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soakcheck FILE\n");
    return 2;
  }
  const std::vector<std::int16_t> rec = readRawRecording(argv[1]);
  zant::soak::Checker checker(rec, std::getenv("SOAKCHECK_VERBOSE") != nullptr);
  const zant::soak::Result r = checker.run();
  for (const std::string& m : r.messages) std::fprintf(stderr, "soakcheck: %s\n", m.c_str());
  if (std::getenv("SOAKCHECK_VERBOSE"))
    std::fprintf(stderr, "soakcheck: search: at most %ld hypotheses open at once, %ld replaced by events\n",
                 r.mostHypotheses, r.failures);
  const zant::soak::Counts& c = r.counts;
  std::printf(
      "soakcheck: %.1f s checked: %ld tone sequences (%ld tone switches, %ld ended, %ld cut), "
      "%ld pilot starts (%ld ended, %ld cut); %ld errors\n",
      double(rec.size()) / zant::soak::kRate, c.toneStarts, c.switches, c.toneEnds, c.toneCuts, c.pilotStarts,
      c.pilotEnds, c.pilotCuts, c.errors);
  return c.errors == 0 ? 0 : 1;
}
