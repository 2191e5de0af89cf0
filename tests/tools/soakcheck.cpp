// soakcheck RECORDING LOG: checks a raw recording (16-bit mono, 22050 Hz) of
// everything the console played during a long run of random actions against
// the console's sound log of that run (ZANT_SOUND_LOG): every sample must be
// the tone sequences and pilot blocks the log names, whole or cut as it says
// (SoakCheck.h tells how). Prints each place nothing explains and a line of
// counts; exit code 0 when the whole recording is explained.
// SOAKCHECK_VERBOSE=1 adds, for each place, the events placed before it and
// the log's lines of the sequences and connections around it.
#include "SoakCheck.h"

#include "RawRecording.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: soakcheck RECORDING LOG\n");
    return 2;
  }
  const std::vector<std::int16_t> rec = readRawRecording(argv[1]);
  std::ifstream logFile(argv[2]);
  if (!logFile) {
    std::fprintf(stderr, "soakcheck: cannot read the log %s\n", argv[2]);
    return 2;
  }
  std::vector<zant::sound::SoundEvent> events;
  long lineNumber = 0, unread = 0;
  for (std::string line; std::getline(logFile, line);) {
    ++lineNumber;
    if (const auto e = zant::sound::parseSoundEvent(line)) {
      events.push_back(*e);
    } else {
      std::fprintf(stderr, "soakcheck: log line %ld not understood: %s\n", lineNumber, line.c_str());
      ++unread;
    }
  }
  const bool verbose = std::getenv("SOAKCHECK_VERBOSE") != nullptr;
  zant::soak::Result r = zant::soak::Checker(rec, events, verbose).run();
  for (const std::string& m : r.messages) std::fprintf(stderr, "soakcheck: %s\n", m.c_str());
  if (verbose) std::fprintf(stderr, "soakcheck: at most %ld placements open at once\n", r.mostPlacements);
  const auto& tone = r.counts.streams[zant::soak::kTone];
  const auto& pilot = r.counts.streams[zant::soak::kPilot];
  const long errors = r.counts.errors + unread;
  std::printf(
      "soakcheck: %.1f s checked against %zu logged events: %ld tone sequences heard of %ld sent (%ld cut, %ld cut "
      "before they were heard; %ld more cut while being written), %ld pilot connections heard of %ld (%ld cut, ran "
      "dry %ld times); %ld errors\n",
      double(rec.size()) / zant::soak::kRate, events.size(), tone.heard, r.toneSent, tone.cut, tone.skipped,
      r.toneNotSent, pilot.heard, r.pilotConnections, pilot.cut, pilot.dry, errors);
  return errors == 0 ? 0 : 1;
}
