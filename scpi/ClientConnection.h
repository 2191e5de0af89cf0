#pragma once
// ClientConnection: one client of the server: its socket and its session.
// Bytes are taken from the socket only while the session may execute
// them, at most one chunk unexecuted at a time, so that a client sending
// without pause does not fill memory: what it sends beyond that waits in
// the system, which holds the client back. Each turn of the event loop
// runs its commands for at most kTurnSlice, then lets the other clients
// and the window have theirs.
//
// After the client's end of stream, what it sent is executed, every reply
// leaves, and then the connection is closed.
#include "scpi/ClientSocket.h"
#include "scpi/ReplyChannel.h"
#include "scpi/Session.h"

#include <QObject>
#include <QTimer>

namespace zant::scpi {

class Server;

class ClientConnection : public QObject, public ReplyChannel {
  Q_OBJECT
 public:
  // Takes the connected descriptor over.
  ClientConnection(Server& server, int descriptor);
  ~ClientConnection() override;

  // One turn: executes what the client sent, as far as the session may
  // and for one time slice at most.
  void pump();
  // What a hold waits for may be over (the output became idle, a record
  // came): a held session goes on.
  void resume();
  // Still counts as a client: its connection is open.
  bool connected() const { return !socket_.closed(); }
  // Closed, and nothing of it is running.
  bool done() const;

  void send(std::string_view line) override;
  bool repliesWaiting() const override;

 private:
  void pumpLater();
  // After a turn: the replies handed on, and the next turn asked for.
  void afterTurn();

  Server& server_;
  ClientSocket socket_;
  Session session_;
  // Bytes read from the socket that the session did not take (it holds,
  // or its time slice ended): at most one chunk.
  QByteArray unread_;
  // Ends a hold that has a time (DECode:NEXT? with seconds).
  QTimer holdTimer_;
  // Inside pump: the session may be executing (and running pending
  // events); this connection is not to be deleted or re-entered.
  bool busy_ = false;
  bool closing_ = false;  // to be closed at once: it left too many replies unread
  bool pumpPosted_ = false;
};

}  // namespace zant::scpi
