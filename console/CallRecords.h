#pragma once
// CallRecords: the recognised calls of the capture and what the console
// does with them, as its options ask. Without such options nothing at all
// (no recogniser runs); else the recogniser on its own thread, and on the
// user-interface thread, in the order recognised, each record printed as a
// JSON line or a CSV row, added to the journal window, and queued for the remote
// clients (DECode:NEXT?).
#include "console/Options.h"
#include "decode/Record.h"
#include "scpi/RecordQueue.h"
#include "threads/CrossThreadCall.h"

#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace zant {

class JournalWindow;
class LiveRecogniser;
class Recording;
class TALAudioIn;

class CallRecords : public QObject {
  Q_OBJECT
 public:
  // Before the capture starts: the recogniser (its thread and transform
  // plan) becomes one of its consumers. With a recording, each record
  // gives its position in it while one runs, and the journal window can
  // start and stop one; the recording outlives this object.
  CallRecords(const ConsoleOptions& options, TALAudioIn& capture, Recording* recording = nullptr);
  ~CallRecords() override;
  // After the console window is shown: the journal opens beside it, within
  // the screen the console is on.
  void show(const QWidget& console);
  // What the remote clients read; filled while the options ask for remote
  // control.
  scpi::RecordQueue& remoteQueue() { return remote_; }
  // Where each record goes too, while set: a plan's run.
  void setRunFeed(std::function<void(const decode::Record&)> feed) { runFeed_ = std::move(feed); }

 private:
  void deliver(const decode::Record& record);

  Recording* recording_ = nullptr;
  bool print_ = false;
  bool printCsv_ = false;  // rows under a header row, not JSON lines
  std::unique_ptr<JournalWindow> journal_;
  bool queueRemote_ = false;
  scpi::RecordQueue remote_;
  std::function<void(const decode::Record&)> runFeed_;
  // Written by the recogniser's thread (post), run on this object's thread;
  // one element is one record's delivery.
  threads::CrossThreadCall deliveries_;
  // Written by the capture thread (post), run on this object's thread; one
  // element is a line about the named input going or coming back.
  threads::CrossThreadCall inputNotes_;
  // Last, so that it goes first: its thread ends before what it feeds and
  // before anything it posts to.
  std::unique_ptr<LiveRecogniser> recogniser_;
};

}  // namespace zant
