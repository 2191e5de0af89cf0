#pragma once
// Server: the SCPI server on a TCP port. It runs on the user-interface
// thread's event loop and has no thread of its own: connections, reads,
// command execution and replies all happen there, between the window's own
// events, and a command acts on the console exactly where a click would.
// One status model for the instrument, shared by all clients; a session
// and its socket for each client.
#include "scpi/Limits.h"
#include "scpi/ListenAddress.h"
#include "scpi/StatusModel.h"
#include "threads/CrossThreadCall.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QTcpServer;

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

  // Starts listening on every address of `where` (a host name's, looked
  // up now); false, with the reason in *error, when it cannot. An address
  // of a name that this machine does not have is left out if another one
  // listens.
  [[nodiscard]] bool listen(const ListenAddress& where, QString* error);
  std::uint16_t port() const;
  // Whether clients of other machines may reach one of the listeners.
  bool reachableFromOutside() const;
  // How many clients are served at once (1..kMostClients); one more is
  // closed as soon as it connects.
  void setMaxClients(int most) { maxClients_ = most; }
  // Clients connected now.
  int clientCount() const;

 signals:
  // A client was closed at once: `maxClients` were connected already.
  void clientRefused(const QString& peer, int maxClients);

 private:
  friend class ClientConnection;
  void acceptClient(int descriptor);
  // Posted by the instrument's idle notice and by a record's arrival: held
  // sessions and a waiting *OPC may go on.
  void outputMayBeIdle();
  void resumeClients();
  // Deletes finished clients from a later turn of the event loop, never
  // from inside one of their own calls.
  void reapLater();
  void reap();
  void sayClients();

  Instrument& instrument_;
  RecordSource& records_;
  StatusModel status_;
  int maxClients_ = kDefaultMaxClients;
  // One listener per address; user-interface thread only.
  std::vector<std::unique_ptr<QTcpServer>> listeners_;
  // The clients, in the order they came; user-interface thread only.
  std::vector<ClientConnection*> clients_;
  bool reapPosted_ = false;
  bool anyClients_ = false;  // as last said to the instrument
  // Posted by the sound thread (the instrument's idle notice), run on the
  // user-interface thread; one element is one notice.
  threads::CrossThreadCall idleNotices_;
};

}  // namespace zant::scpi
