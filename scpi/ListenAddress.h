#pragma once
// ListenAddress: where the server listens, from the option's value
// "HOST:PORT": an IPv4 address, an IPv6 one in brackets, or a host name,
// which is looked up when the server starts.
#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace zant::scpi {

struct ListenAddress {
  ListenAddress() = default;
  ListenAddress(const QHostAddress& at, std::uint16_t atPort) : address(at), port(atPort) {}
  ListenAddress(const QString& name, std::uint16_t atPort) : port(atPort), hostName(name) {}

  // The address as written; null when a host name was written instead.
  QHostAddress address;
  std::uint16_t port = 0;
  QString hostName;

  // 127.0.0.1 at the standard port: only this machine can connect.
  static ListenAddress standard();
  // Parses "HOST:PORT" (port 1..65535); nothing when it is not one.
  static std::optional<ListenAddress> parse(const QString& text);
  // The addresses to listen on: the one written, or every address the
  // host name has (looked up now: it may wait for the name service).
  // Nothing, with the reason in *error, for a name without any.
  std::optional<std::vector<QHostAddress>> resolve(QString* error) const;
  QString toString() const;
};

// Whether clients of other machines may reach a listener on the address.
bool reachableFromOutside(const QHostAddress& address);

}  // namespace zant::scpi
