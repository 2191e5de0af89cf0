/*
 * Passes a command's replies and holds on to its session, and reports a sound not heard to the
 * status model.
 */
#include "scpi/Call.h"

#include "scpi/ReplyChannel.h"
#include "scpi/Session.h"
#include "scpi/StatusModel.h"

#include <string>

namespace zant::scpi {

void Call::reply(std::string_view line) { session_.reply(line); }

bool Call::repliesWaiting() const { return session_.replies_.repliesWaiting(); }

void Call::holdForOutput(bool replyWhenDone) { session_.holdForOutput(replyWhenDone); }

void Call::nextRecord(std::optional<double> waitSeconds) { session_.nextRecord(waitSeconds); }

void Call::heard(const Unheard& why) {
  // With why empty, nothing is reported.
  if (why) status.report(Error::HardwareError, "not heard: " + *why);
}

}  // namespace zant::scpi
