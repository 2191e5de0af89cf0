#include "audio/SoundLog.h"
#include "console/Application.h"

int main(int argc, char** argv) {
  // The sound log (ZANT_SOUND_LOG) outlives the window and every thread
  // that records into it.
  const auto soundLog = zant::sound::SoundLog::startFromEnvironment();
  return zant::runConsole(argc, argv);
}
