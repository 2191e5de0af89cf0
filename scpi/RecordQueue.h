#pragma once
// RecordQueue: a RecordSource fed with the recognised calls on the
// user-interface thread. Holds the newest kCapacity unread records; an
// older one is dropped when a newer arrives and it is full, and the drop
// is noticed.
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
  void clear() override;
  void setNotices(std::function<void()> arrived, std::function<void()> dropped) override;

 private:
  // Written and read by the user-interface thread; one element: a record,
  // oldest first.
  std::deque<std::string> unread_;
  // A drop was noticed and nothing has been read since.
  bool dropSaid_ = false;
  std::function<void()> arrived_;
  std::function<void()> dropped_;
};

}  // namespace zant::scpi
