#include "scpi/ClientConnection.h"

#include "scpi/FlagScope.h"
#include "scpi/Limits.h"
#include "scpi/Server.h"

#include <algorithm>
#include <chrono>

namespace zant::scpi {

namespace {

// Replies this large are handed to the system at once instead of at the
// end of the turn, so a client that reads keeps up.
constexpr std::size_t kFlushBytes = 64 * 1024;

}  // namespace

ClientConnection::ClientConnection(Server& server, int descriptor)
    : QObject(&server),
      server_(server),
      socket_(descriptor, nullptr),
      session_(server.instrument_, server.status_, server.records_, *this) {
  connect(&socket_, &ClientSocket::readable, this, [this] { pump(); });
  connect(&socket_, &ClientSocket::closedDown, this, [this] { server_.reapLater(); });
  holdTimer_.setSingleShot(true);
  // A coarse timer may fire a little early, before the hold is over.
  holdTimer_.setTimerType(Qt::PreciseTimer);
  connect(&holdTimer_, &QTimer::timeout, this, [this] { pump(); });
}

ClientConnection::~ClientConnection() = default;

bool ClientConnection::done() const { return socket_.closed() && !busy_ && !session_.executing(); }

bool ClientConnection::repliesWaiting() const { return socket_.unsent() > 0; }

void ClientConnection::send(std::string_view line) {
  if (closing_ || socket_.closed()) return;
  socket_.write(line);
  socket_.write("\n");
  if (socket_.unsent() > kFlushBytes) socket_.flush();
  if (socket_.unsent() > kMaxUnreadReplyBytes) {
    closing_ = true;
    session_.halt();
  }
}

void ClientConnection::pumpLater() {
  if (pumpPosted_) return;
  pumpPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        pumpPosted_ = false;
        pump();
      },
      Qt::QueuedConnection);
}

void ClientConnection::resume() {
  if (session_.held()) pump();
}

void ClientConnection::pump() {
  if (busy_ || socket_.closed()) return;
  {
    FlagScope scope(busy_);
    const Session::Deadline until = Session::Clock::now() + kTurnSlice;
    session_.resume(until);
    while (!closing_ && !session_.held() && !session_.paused() && Session::Clock::now() < until) {
      if (unread_.isEmpty()) unread_ = socket_.read(kReadChunkBytes);
      if (unread_.isEmpty()) break;
      const std::size_t used =
          session_.receive(std::string_view(unread_.constData(), std::size_t(unread_.size())), until);
      unread_.remove(0, qsizetype(used));
    }
    if (!closing_ && socket_.inputEnded() && unread_.isEmpty()) session_.endOfInput(until);
  }
  afterTurn();
}

void ClientConnection::afterTurn() {
  if (socket_.closed()) return;
  if (closing_) {
    socket_.abort();
    return;
  }
  if (session_.finished()) {
    socket_.finish();
    return;
  }
  socket_.flush();
  if (socket_.closed()) return;
  const bool held = session_.held();
  const bool more = !held && (session_.paused() || !unread_.isEmpty());
  // Another turn for what is left, after the other clients' and the
  // window's events; new input only once everything read is executed.
  if (more) pumpLater();
  socket_.watchInput(!held && !more);
  if (const auto ends = session_.holdEnds()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*ends - Session::Clock::now());
    holdTimer_.start(std::max<qint64>(0, left.count()));
  } else {
    holdTimer_.stop();
  }
}

}  // namespace zant::scpi
