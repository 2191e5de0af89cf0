#include "scpi/Server.h"

#include "scpi/ClientConnection.h"
#include "scpi/ClientSocket.h"
#include "scpi/Instrument.h"
#include "scpi/RecordSource.h"

#include <QTcpServer>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace zant::scpi {

namespace {

// A listening socket that hands each accepted connection's descriptor on
// as it is: the server drives it itself (ClientSocket), not as Qt's socket.
class Listener : public QTcpServer {
 public:
  explicit Listener(std::function<void(int)> accepted) : accepted_(std::move(accepted)) {}

 protected:
  void incomingConnection(qintptr descriptor) override { accepted_(int(descriptor)); }

 private:
  std::function<void(int)> accepted_;
};

}  // namespace

Server::Server(Instrument& instrument, RecordSource& records, QObject* parent)
    : QObject(parent), instrument_(instrument), records_(records) {
  // The notice comes from the sound thread: it only posts.
  instrument_.watchIdle([this] { idleNotices_.post([this] { outputMayBeIdle(); }); });
  // A recording whose file could not be written stopped: the clients find
  // why in the error queue.
  instrument_.watchRecordingFailures(
      [this](const std::string& detail) { status_.report(Error::MassStorageError, "recording stopped, " + detail); });
  // A record comes from inside whatever delivered it, maybe a command's
  // pending events: the waiting sessions go on from a turn of their own.
  // A record dropped unread is an error of the instrument's, as a full
  // error queue's is.
  records_.setNotices(
      [this] {
        QMetaObject::invokeMethod(
            this, [this] { resumeClients(); }, Qt::QueuedConnection);
      },
      [this] {
        status_.report(Error::QueueOverflow, "DECode: records unread past the queue's length, the oldest dropped");
      });
}

Server::~Server() {
  instrument_.watchIdle(nullptr);
  instrument_.watchRecordingFailures(nullptr);
  records_.setNotices(nullptr, nullptr);
  listeners_.clear();
  for (ClientConnection* c : clients_) delete c;
  clients_.clear();
}

bool Server::listen(const ListenAddress& where, QString* error) {
  const auto addresses = where.resolve(error);
  if (!addresses) return false;
  std::uint16_t port = where.port;
  QString firstFailure;
  for (const QHostAddress& address : *addresses) {
    auto listener = std::make_unique<Listener>([this](int descriptor) { acceptClient(descriptor); });
    // Every address of a name on the same port, also when the system
    // chose it (port 0).
    if (listener->listen(address, port)) {
      port = listener->serverPort();
      listeners_.push_back(std::move(listener));
      continue;
    }
    const bool notHere = listener->serverError() == QAbstractSocket::SocketAddressNotAvailableError ||
                         listener->serverError() == QAbstractSocket::UnsupportedSocketOperationError;
    if (!notHere || addresses->size() == 1) {
      if (error) *error = listener->errorString();
      listeners_.clear();
      return false;
    }
    if (firstFailure.isEmpty()) firstFailure = listener->errorString();
  }
  if (listeners_.empty() && error) *error = firstFailure;
  return !listeners_.empty();
}

std::uint16_t Server::port() const { return listeners_.empty() ? 0 : listeners_.front()->serverPort(); }

bool Server::reachableFromOutside() const {
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [](const auto& l) { return scpi::reachableFromOutside(l->serverAddress()); });
}

int Server::clientCount() const {
  return int(std::count_if(clients_.begin(), clients_.end(), [](const ClientConnection* c) { return c->connected(); }));
}

void Server::acceptClient(int descriptor) {
  if (clientCount() >= maxClients_) {
    const QString peer = peerOf(descriptor);
    ::close(descriptor);
    emit clientRefused(peer, maxClients_);
    return;
  }
  auto* client = new ClientConnection(*this, descriptor);
  clients_.push_back(client);
  sayClients();
  client->pump();
}

void Server::sayClients() {
  const bool any = !clients_.empty();
  if (any == anyClients_) return;
  anyClients_ = any;
  instrument_.remoteClients(any);
}

void Server::outputMayBeIdle() {
  status_.checkOperationComplete(instrument_);
  resumeClients();
}

void Server::resumeClients() {
  // A client may go while another is resumed (its reap is posted, so the
  // list stays as it is meanwhile).
  for (std::size_t i = 0; i < clients_.size(); ++i) clients_[i]->resume();
}

void Server::reapLater() {
  if (reapPosted_) return;
  reapPosted_ = true;
  QMetaObject::invokeMethod(
      this, [this] { reap(); }, Qt::QueuedConnection);
}

void Server::reap() {
  reapPosted_ = false;
  std::vector<ClientConnection*> keep;
  std::vector<ClientConnection*> finished;
  for (ClientConnection* c : clients_) (c->done() ? finished : keep).push_back(c);
  clients_.swap(keep);
  for (ClientConnection* c : finished) delete c;
  sayClients();
}

}  // namespace zant::scpi
