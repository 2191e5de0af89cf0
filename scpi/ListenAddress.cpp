/*
 * Reads a listening address from text and turns it into the addresses to listen on. parse() only
 * checks the form and keeps a host name unresolved; resolve() does the lookup and blocks until it
 * is done.
 */
#include "scpi/ListenAddress.h"

#include "scpi/Limits.h"

#include <QHostInfo>
#include <QRegularExpression>

#include <algorithm>

namespace zant::scpi {

namespace {

// Labels of letters, digits and inner hyphens, joined by dots; the last
// is no number, so that a mistyped IPv4 address is not looked up.
bool isHostName(const QString& text) {
  static const QRegularExpression name(
      "^(?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)*[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.?$");
  static const QRegularExpression numeric("(?:^|\\.)[0-9]+\\.?$");
  return text.size() <= 253 && name.match(text).hasMatch() && !numeric.match(text).hasMatch();
}

}  // namespace

ListenAddress ListenAddress::standard() { return {QHostAddress(QString::fromLatin1(kDefaultAddress)), kDefaultPort}; }

std::optional<ListenAddress> ListenAddress::parse(const QString& text) {
  // The last colon splits host from port, so "[::1]:5025" gives "[::1]" and "5025". A missing
  // colon or an empty host is refused.
  const qsizetype colon = text.lastIndexOf(':');
  if (colon <= 0) return std::nullopt;
  QString host = text.left(colon);
  const QString portText = text.mid(colon + 1);
  bool ok = false;
  const uint port = portText.toUInt(&ok);
  // toUInt() accepts a leading plus sign, hence the separate test for it.
  if (!ok || port == 0 || port > 65535 || portText.startsWith('+')) return std::nullopt;
  const bool bracketed = host.startsWith('[') && host.endsWith(']');
  if (bracketed) host = host.mid(1, host.size() - 2);
  QHostAddress address;
  if (!address.setAddress(host)) {
    if (bracketed || !isHostName(host)) return std::nullopt;
    return ListenAddress(host, std::uint16_t(port));
  }
  // An IPv6 address needs its brackets, so that its last group is never
  // taken for the port.
  if (address.protocol() == QAbstractSocket::IPv6Protocol && !bracketed) return std::nullopt;
  if (address.protocol() == QAbstractSocket::IPv4Protocol && bracketed) return std::nullopt;
  return ListenAddress(address, std::uint16_t(port));
}

std::optional<std::vector<QHostAddress>> ListenAddress::resolve(QString* error) const {
  if (hostName.isEmpty()) return std::vector<QHostAddress>{address};
  const QHostInfo info = QHostInfo::fromName(hostName);
  std::vector<QHostAddress> found;
  for (const QHostAddress& a : info.addresses()) {
    // A lookup may list an address more than once; the first stays and the order is kept.
    if (std::find(found.begin(), found.end(), a) == found.end()) found.push_back(a);
  }
  if (found.empty()) {
    // A lookup can succeed and still bring no address, in which case Qt has no error text to give.
    // The caller may pass a null error.
    if (error) *error = info.error() != QHostInfo::NoError ? info.errorString() : "the name has no address";
    return std::nullopt;
  }
  return found;
}

QString ListenAddress::toString() const {
  // Brackets go back around an IPv6 address, so that parse() can read the result.
  const QString host = !hostName.isEmpty()                                   ? hostName
                       : address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString() + "]"
                                                                             : address.toString();
  return host + ":" + QString::number(port);
}

bool reachableFromOutside(const QHostAddress& address) { return !address.isLoopback(); }

}  // namespace zant::scpi
