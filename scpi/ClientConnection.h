#pragma once
// ClientConnection: one client of the server: its socket and its session.
// Bytes are taken from the socket only while the session may execute
// them, one chunk per turn of the event loop, so that a client sending
// without pause neither holds the window up nor fills memory: the socket
// buffers at most one chunk, and what the client sends beyond that waits
// in the system, which holds the client back.
#include "scpi/ReplyChannel.h"
#include "scpi/Session.h"

#include <QObject>

class QTcpSocket;

namespace zant::scpi {

class Server;

class ClientConnection : public QObject, public ReplyChannel {
  Q_OBJECT
 public:
  // Takes the socket over.
  ClientConnection(Server& server, QTcpSocket* socket);
  ~ClientConnection() override;

  // Executes what the client sent, as far as the session may.
  void pump();
  // The output may have become idle: a held session goes on.
  void resume();
  // The client is still connected.
  bool connected() const { return !gone_; }
  // Gone, and nothing of what it sent is left to execute.
  bool done() const;

  void send(std::string_view line) override;
  bool repliesWaiting() const override;

 private:
  void pumpLater();

  Server& server_;
  QTcpSocket* socket_;  // a child of this
  Session session_;
  // Bytes read from the socket that the session did not take (it holds):
  // at most one chunk.
  QByteArray unread_;
  // Inside pump or resume: the session may be executing (and running
  // pending events); this connection is not to be deleted or re-entered.
  bool busy_ = false;
  bool gone_ = false;     // the client closed, or was closed
  bool closing_ = false;  // to be closed: it left too many replies unread
  bool pumpPosted_ = false;
};

}  // namespace zant::scpi
