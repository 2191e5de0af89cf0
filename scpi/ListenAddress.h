#pragma once
// ListenAddress: where the server listens, from the option's value
// "ADDRESS:PORT" (an IPv4 address, or an IPv6 one in brackets).
#include <QHostAddress>
#include <QString>

#include <cstdint>
#include <optional>

namespace zant::scpi {

struct ListenAddress {
  QHostAddress address;
  std::uint16_t port = 0;

  // 127.0.0.1 at the standard port: only this machine can connect.
  static ListenAddress standard();
  // Parses "ADDRESS:PORT" (port 1..65535); nothing when it is not one.
  static std::optional<ListenAddress> parse(const QString& text);
  // Whether clients of other machines may reach it.
  bool reachableFromOutside() const { return !address.isLoopback(); }
  QString toString() const;
};

}  // namespace zant::scpi
