#pragma once
// Server: the SCPI server on a TCP port. It runs on the user-interface
// thread's event loop and has no thread of its own: connections, reads,
// command execution and replies all happen there, between the window's own
// events, and a command acts on the console exactly where a click would.
// One status model for the instrument, shared by all clients; a session
// and its socket for each client.
#include "scpi/ListenAddress.h"
#include "scpi/StatusModel.h"

#include <QObject>
#include <QTcpServer>

#include <cstdint>
#include <vector>

namespace zant::scpi {

class ClientConnection;
class Instrument;
class RecordSource;

class Server : public QObject {
  Q_OBJECT
 public:
  // Both must outlive the server.
  Server(Instrument& instrument, RecordSource& records, QObject* parent = nullptr);
  ~Server() override;

  // Starts listening; false, with the reason in *error, when it cannot.
  [[nodiscard]] bool listen(const ListenAddress& where, QString* error);
  std::uint16_t port() const { return tcp_.serverPort(); }
  // Clients connected now.
  int clientCount() const;

 private:
  friend class ClientConnection;
  void acceptClients();
  // Posted by the instrument's idle notice: held sessions and a waiting
  // *OPC may go on.
  void outputMayBeIdle();
  // Deletes finished clients from a later turn of the event loop, never
  // from inside one of their own calls.
  void reapLater();
  void reap();

  Instrument& instrument_;
  RecordSource& records_;
  StatusModel status_;
  QTcpServer tcp_;
  // The clients, in the order they came; user-interface thread only.
  std::vector<ClientConnection*> clients_;
  bool reapPosted_ = false;
  bool anyClients_ = false;  // as last said to the instrument
  void sayClients();
};

}  // namespace zant::scpi
