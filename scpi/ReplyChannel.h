#pragma once
// ReplyChannel: where a session's replies go, one line each.
#include <string_view>

namespace zant::scpi {

class ReplyChannel {
 public:
  virtual ~ReplyChannel() = default;
  // One reply: the text of its line; the channel adds the line feed.
  virtual void send(std::string_view line) = 0;
  // Whether replies sent before have not left for the client yet: the
  // message-available bit of the status byte.
  virtual bool repliesWaiting() const = 0;
};

}  // namespace zant::scpi
