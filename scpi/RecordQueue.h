#pragma once
// RecordQueue: a RecordSource fed by the recogniser's listener on the
// user-interface thread. Holds the newest kCapacity unread records; an
// older one is dropped when a newer arrives and it is full.
#include "scpi/RecordSource.h"

#include <deque>
#include <string>

namespace zant::scpi {

class RecordQueue : public RecordSource {
 public:
  static constexpr std::size_t kCapacity = 1000;

  // One recognised record, as the JSON line --print-calls prints; a line
  // feed or carriage return inside it would end the reply early and
  // becomes a space.
  void push(std::string line);

  std::optional<std::string> next() override;
  std::size_t count() const override { return unread_.size(); }
  void clear() override { unread_.clear(); }

 private:
  // Written and read by the user-interface thread; one element: a record,
  // oldest first.
  std::deque<std::string> unread_;
};

}  // namespace zant::scpi
