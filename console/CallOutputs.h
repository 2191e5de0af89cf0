#pragma once
// What the console does with recognised calls, as its options ask: nothing
// at all without them (no recogniser runs), else the printed lines and the
// journal window.
#include "console/Options.h"
#include "decode/Record.h"

#include <functional>
#include <memory>

class QWidget;

namespace zant {

class CallRecords;
class JournalWindow;
class TALAudioIn;

class CallOutputs {
 public:
  // Before the capture starts.
  CallOutputs(const ConsoleOptions& options, TALAudioIn& capture);
  ~CallOutputs();
  // After the console window is shown: the journal opens beside it, within
  // the screen the console is on.
  void show(const QWidget& console);
  // One more receiver of every record from now on (user-interface thread);
  // nothing when the options asked for no recogniser.
  void addListener(std::function<void(const decode::Record&)> listener);

 private:
  std::unique_ptr<CallRecords> records_;
  std::unique_ptr<JournalWindow> journal_;
};

}  // namespace zant
