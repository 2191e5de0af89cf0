#include "scpi/ClientSocket.h"

#include <QHostAddress>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>

namespace zant::scpi {

namespace {

// A queue that has mostly left is moved to the front at most this often.
constexpr std::size_t kCompactBytes = 64 * 1024;

}  // namespace

QString peerOf(int descriptor) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) return "(unknown client)";
  const QHostAddress host(reinterpret_cast<const sockaddr*>(&address));
  const quint16 port = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port)
                                                     : ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  const QString name = host.protocol() == QAbstractSocket::IPv6Protocol ? "[" + host.toString() + "]" : host.toString();
  return name + ":" + QString::number(port);
}

ClientSocket::ClientSocket(int descriptor, QObject* parent) : QObject(parent), fd_(descriptor) {
  // Non-blocking, so that neither a read nor a write ever waits; short
  // replies leave at once, a waiting *OPC? answer is not held back.
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
  const int one = 1;
  // Both only tune the connection: it works the same without them.
  (void)::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  (void)::fcntl(fd_, F_SETFD, FD_CLOEXEC);
  readNotifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Read, this);
  readNotifier_->setEnabled(false);
  connect(readNotifier_, &QSocketNotifier::activated, this, [this] {
    // Nothing is read here: the owner reads as much as it takes.
    readNotifier_->setEnabled(false);
    emit readable();
  });
  writeNotifier_ = new QSocketNotifier(qintptr(fd_), QSocketNotifier::Write, this);
  writeNotifier_->setEnabled(false);
  connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { flush(); });
}

ClientSocket::~ClientSocket() { closeNow(); }

QByteArray ClientSocket::read(std::size_t most) {
  if (closed() || inputEnded_ || most == 0) return {};
  QByteArray bytes(qsizetype(most), Qt::Uninitialized);
  const ssize_t n = ::recv(fd_, bytes.data(), most, 0);
  if (n > 0) {
    bytes.truncate(qsizetype(n));
    return bytes;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return {};
  // 0: the client's end of stream; anything else: the connection broke,
  // which ends the input as well.
  inputEnded_ = true;
  readNotifier_->setEnabled(false);
  return {};
}

void ClientSocket::watchInput(bool on) {
  if (closed()) return;
  readNotifier_->setEnabled(on && !inputEnded_);
}

void ClientSocket::write(std::string_view bytes) {
  if (closed() || failed_ || finishing_) return;
  out_.append(bytes.data(), qsizetype(bytes.size()));
}

void ClientSocket::flush() {
  if (closed()) return;
  while (unsent() > 0 && !failed_) {
    const ssize_t n = ::send(fd_, out_.constData() + sent_, unsent(), MSG_NOSIGNAL);
    if (n > 0) {
      sent_ += std::size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    fail();
  }
  if (unsent() == 0) {
    out_.clear();
    sent_ = 0;
  } else if (sent_ >= kCompactBytes) {
    out_.remove(0, qsizetype(sent_));
    sent_ = 0;
  }
  writeNotifier_->setEnabled(unsent() > 0 && !failed_);
  if (finishing_ && (unsent() == 0 || failed_)) {
    closeNow();
    emit closedDown();
  }
}

void ClientSocket::finish() {
  if (closed() || finishing_) return;
  finishing_ = true;
  flush();
}

void ClientSocket::abort() {
  if (closed()) return;
  closeNow();
  emit closedDown();
}

// The client reset the connection or went: what is queued can never leave.
void ClientSocket::fail() {
  failed_ = true;
  out_.clear();
  sent_ = 0;
}

void ClientSocket::closeNow() {
  if (closed()) return;
  // The notifiers go before their descriptor.
  delete readNotifier_;
  delete writeNotifier_;
  readNotifier_ = writeNotifier_ = nullptr;
  ::close(fd_);
  fd_ = -1;
  out_.clear();
  sent_ = 0;
}

}  // namespace zant::scpi
