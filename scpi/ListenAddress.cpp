#include "scpi/ListenAddress.h"

#include "scpi/Limits.h"

namespace zant::scpi {

ListenAddress ListenAddress::standard() { return {QHostAddress(QString::fromLatin1(kDefaultAddress)), kDefaultPort}; }

std::optional<ListenAddress> ListenAddress::parse(const QString& text) {
  const qsizetype colon = text.lastIndexOf(':');
  if (colon <= 0) return std::nullopt;
  QString host = text.left(colon);
  const QString portText = text.mid(colon + 1);
  const bool bracketed = host.startsWith('[') && host.endsWith(']');
  if (bracketed) host = host.mid(1, host.size() - 2);
  QHostAddress address;
  if (!address.setAddress(host)) return std::nullopt;
  // An IPv6 address needs its brackets, so that its last group is never
  // taken for the port.
  if (address.protocol() == QAbstractSocket::IPv6Protocol && !bracketed) return std::nullopt;
  if (address.protocol() == QAbstractSocket::IPv4Protocol && bracketed) return std::nullopt;
  bool ok = false;
  const uint port = portText.toUInt(&ok);
  if (!ok || port == 0 || port > 65535 || portText.startsWith('+')) return std::nullopt;
  return ListenAddress{address, std::uint16_t(port)};
}

QString ListenAddress::toString() const {
  const QString host =
      address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]" : address.toString();
  return host + ":" + QString::number(port);
}

}  // namespace zant::scpi
