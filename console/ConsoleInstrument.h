#pragma once
// The console window as the instrument that remote commands and plan runs
// act on. Every action goes through the window's own button, as a mouse
// press and release at its centre, so the handler, the sound, the status
// text, the down look and the lamp are those of a click. Plan runs (the
// CHECk commands) go to `runs` when there is one.
#include "scpi/Instrument.h"

#include <memory>

namespace zant {

class PlanRuns;
class Recording;
class TForm1;

std::unique_ptr<scpi::Instrument> makeConsoleInstrument(TForm1& form, Recording* recording, PlanRuns* runs = nullptr);

}  // namespace zant
