#include "scpi/Server.h"

#include "scpi/ClientConnection.h"
#include "scpi/Instrument.h"
#include "scpi/Limits.h"

#include <QTcpSocket>

#include <algorithm>

namespace zant::scpi {

Server::Server(Instrument& instrument, RecordSource& records, QObject* parent)
    : QObject(parent), instrument_(instrument), records_(records) {
  connect(&tcp_, &QTcpServer::newConnection, this, &Server::acceptClients);
  // The notice comes from the sound thread: it only posts.
  instrument_.watchIdle([this] {
    QMetaObject::invokeMethod(
        this, [this] { outputMayBeIdle(); }, Qt::QueuedConnection);
  });
}

Server::~Server() {
  instrument_.watchIdle(nullptr);
  tcp_.close();
  for (ClientConnection* c : clients_) delete c;
  clients_.clear();
}

bool Server::listen(const ListenAddress& where, QString* error) {
  if (tcp_.listen(where.address, where.port)) return true;
  if (error) *error = tcp_.errorString();
  return false;
}

int Server::clientCount() const {
  return int(std::count_if(clients_.begin(), clients_.end(), [](const ClientConnection* c) { return c->connected(); }));
}

void Server::acceptClients() {
  while (QTcpSocket* socket = tcp_.nextPendingConnection()) {
    if (clientCount() >= kMaxClients) {
      socket->close();
      socket->deleteLater();
      continue;
    }
    auto* client = new ClientConnection(*this, socket);
    clients_.push_back(client);
    sayClients();
    client->pump();
  }
}

void Server::sayClients() {
  const bool any = !clients_.empty();
  if (any == anyClients_) return;
  anyClients_ = any;
  instrument_.remoteClients(any);
}

void Server::outputMayBeIdle() {
  status_.checkOperationComplete(instrument_);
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
