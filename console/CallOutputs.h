#pragma once
// What the console does with recognised calls, as its options ask: nothing
// at all without them (no recogniser runs), else the printed lines and the
// journal window.
#include "console/Options.h"

#include <memory>

namespace zant {

class CallRecords;
class JournalWindow;
class TALAudioIn;

class CallOutputs {
 public:
  // Before the capture starts.
  CallOutputs(const ConsoleOptions& options, TALAudioIn& capture);
  ~CallOutputs();
  // After the console window is shown: the journal opens beside it.
  void show();

 private:
  std::unique_ptr<CallRecords> records_;
  std::unique_ptr<JournalWindow> journal_;
};

}  // namespace zant
