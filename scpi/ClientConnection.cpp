#include "scpi/ClientConnection.h"

#include "scpi/FlagScope.h"
#include "scpi/Limits.h"
#include "scpi/Server.h"

#include <QTcpSocket>

namespace zant::scpi {

namespace {

// Replies this large are handed to the system at once instead of at the
// next turn of the event loop, so a client that reads keeps up.
constexpr qint64 kFlushBytes = 64 * 1024;

}  // namespace

ClientConnection::ClientConnection(Server& server, QTcpSocket* socket)
    : QObject(&server),
      server_(server),
      socket_(socket),
      session_(server.instrument_, server.status_, server.records_, *this) {
  socket_->setParent(this);
  socket_->setReadBufferSize(qint64(kReadChunkBytes));
  // Short replies leave at once; a waiting *OPC? answer is not held back.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  connect(socket_, &QTcpSocket::readyRead, this, [this] { pump(); });
  connect(socket_, &QTcpSocket::disconnected, this, [this] {
    gone_ = true;
    pumpLater();
  });
}

ClientConnection::~ClientConnection() {
  socket_->disconnect(this);
  socket_->abort();
}

bool ClientConnection::done() const {
  return gone_ && !busy_ && !session_.executing() && (session_.finished() || closing_);
}

bool ClientConnection::repliesWaiting() const { return socket_->bytesToWrite() > 0; }

void ClientConnection::send(std::string_view line) {
  if (gone_ || closing_ || socket_->state() != QAbstractSocket::ConnectedState) return;
  QByteArray bytes(line.data(), qsizetype(line.size()));
  bytes.append('\n');
  socket_->write(bytes);
  if (socket_->bytesToWrite() > kFlushBytes) socket_->flush();
  if (std::size_t(socket_->bytesToWrite()) > kMaxUnreadReplyBytes) {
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

void ClientConnection::pump() {
  if (busy_) return;
  {
    FlagScope scope(busy_);
    // One chunk a turn: more waits for the next, after the window's events.
    if (!closing_ && !session_.held()) {
      if (unread_.isEmpty()) unread_ = socket_->read(qint64(kReadChunkBytes));
      const std::size_t used = session_.receive(std::string_view(unread_.constData(), std::size_t(unread_.size())));
      unread_.remove(0, qsizetype(used));
      const bool more = !unread_.isEmpty() || socket_->bytesAvailable() > 0;
      if (used > 0 && more && !closing_ && !session_.held()) pumpLater();
    }
    if (closing_ && !gone_) {
      gone_ = true;
      socket_->abort();
    }
    if (gone_ && unread_.isEmpty() && socket_->bytesAvailable() == 0) session_.endOfInput();
  }
  if (gone_) server_.reapLater();
}

void ClientConnection::resume() {
  if (busy_ || !session_.held()) return;
  {
    FlagScope scope(busy_);
    session_.resume();
  }
  pump();
}

}  // namespace zant::scpi
