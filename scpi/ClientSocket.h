#pragma once
// ClientSocket: one accepted TCP connection, driven by the user-interface
// thread's event loop. Qt's own socket closes both directions as soon as
// the client's end of stream arrives and drops the replies it still had to
// write, so a client that half-closes (sends its commands, then shuts its
// sending side, as `nc -N` does) would lose its answers. Here the two
// directions are apart: reading stops at the client's end of stream,
// writing goes on until every reply has left, and only then is the
// connection closed.
//
// Bytes are read only while the connection watches for input, so what a
// client sends beyond that waits in the system, which holds the client
// back. Replies are queued and handed to the system at flush(), or when
// it takes more.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstddef>
#include <string_view>

class QSocketNotifier;

namespace zant::scpi {

// The address and port of the client at the other end of a connected
// descriptor, as "127.0.0.1:40000" or "[::1]:40000", for messages.
QString peerOf(int descriptor);

class ClientSocket : public QObject {
  Q_OBJECT
 public:
  // Takes the connected descriptor over.
  ClientSocket(int descriptor, QObject* parent = nullptr);
  ~ClientSocket() override;  // closes at once: unsent replies are lost
  ClientSocket(const ClientSocket&) = delete;
  ClientSocket& operator=(const ClientSocket&) = delete;

  // Up to `most` bytes that have come; none when nothing is there now or
  // the input has ended.
  QByteArray read(std::size_t most);
  // The client sent its end of stream (or the connection failed): nothing
  // more will come.
  bool inputEnded() const { return inputEnded_; }
  // While on, readable() is emitted when bytes or the end of the input are
  // there to read.
  void watchInput(bool on);

  // Queues bytes for the client; nothing once the connection failed or is
  // finishing.
  void write(std::string_view bytes);
  // Bytes queued that the system has not taken yet.
  std::size_t unsent() const { return std::size_t(out_.size()) - sent_; }
  // Hands the system as much of the queue as it takes now.
  void flush();
  // Closes once every queued byte has left (at once when none waits).
  void finish();
  // Closes now; what is queued is dropped.
  void abort();
  bool closed() const { return fd_ < 0; }

 signals:
  void readable();
  // The connection is closed: finished, aborted, or failed while finishing.
  void closedDown();

 private:
  void closeNow();
  void fail();

  int fd_ = -1;
  QSocketNotifier* readNotifier_ = nullptr;   // a child of this
  QSocketNotifier* writeNotifier_ = nullptr;  // a child of this
  bool inputEnded_ = false;
  bool failed_ = false;     // a write failed: the client is gone
  bool finishing_ = false;  // to be closed once the queue is empty
  // User-interface thread only: the replies queued, of which the first
  // sent_ bytes have left.
  QByteArray out_;
  std::size_t sent_ = 0;
};

}  // namespace zant::scpi
