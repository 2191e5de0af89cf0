#pragma once
// CallRecords: the recognised calls of the capture, delivered on the
// user-interface thread to every listener (the printed lines, the journal,
// later remote control), in the order they were recognised.
#include "decode/Record.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace zant {

class LiveRecogniser;
class TALAudioIn;

class CallRecords : public QObject {
  Q_OBJECT
 public:
  using Listener = std::function<void(const decode::Record&)>;

  // Makes the recogniser (its thread and transform plan).
  explicit CallRecords(QObject* parent = nullptr);
  ~CallRecords() override;

  // Before the capture starts: the recogniser becomes one of its consumers.
  void attach(TALAudioIn& capture);
  // Called on the user-interface thread for each record from now on.
  void addListener(Listener listener) { listeners_.push_back(std::move(listener)); }

 private:
  void deliver(const decode::Record& record);

  std::vector<Listener> listeners_;
  std::unique_ptr<LiveRecogniser> recogniser_;
};

}  // namespace zant
