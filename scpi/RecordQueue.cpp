#include "scpi/RecordQueue.h"

#include <algorithm>

namespace zant::scpi {

void RecordQueue::push(std::string line) {
  std::replace_if(
      line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  if (unread_.size() == kCapacity) unread_.pop_front();
  unread_.push_back(std::move(line));
}

std::optional<std::string> RecordQueue::next() {
  if (unread_.empty()) return std::nullopt;
  std::string line = std::move(unread_.front());
  unread_.pop_front();
  return line;
}

}  // namespace zant::scpi
