/*
 * Keeps unread records in arrival order and calls the installed notices from inside push, telling
 * of a run of drops only once until next or clear re-arms that notice.
 */
#include "scpi/RecordQueue.h"

#include <algorithm>
#include <utility>

namespace zant::scpi {

void RecordQueue::push(std::string line) {
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  if (unread_.size() == kCapacity) {
    unread_.pop_front();
    if (!dropSaid_ && dropped_) {
      dropSaid_ = true;
      dropped_();
    }
  }
  unread_.push_back(std::move(line));
  // Called last, so a handler that reads at once already finds the new record.
  if (arrived_) arrived_();
}

std::optional<std::string> RecordQueue::next() {
  if (unread_.empty()) return std::nullopt;
  std::string line = std::move(unread_.front());
  unread_.pop_front();
  dropSaid_ = false;
  return line;
}

void RecordQueue::clear() {
  unread_.clear();
  dropSaid_ = false;
}

void RecordQueue::setNotices(std::function<void()> arrived, std::function<void()> dropped) {
  arrived_ = std::move(arrived);
  dropped_ = std::move(dropped);
}

}  // namespace zant::scpi
