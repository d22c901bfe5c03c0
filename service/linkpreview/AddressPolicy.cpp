/*
 * Sorts addresses into public and not public, using a block list for IPv4 and an allowed range for
 * IPv6. An IPv6 address that carries an IPv4 one goes to the IPv4 list before the IPv6 tests run.
 */
#include "AddressPolicy.h"

namespace murmela::service {

namespace {

bool inV4(quint32 ip, quint32 network, int prefix) {
  const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
  return (ip & mask) == (network & mask);
}

bool isPublicV4(quint32 ip) {
  static const struct {
    quint32 network;
    int prefix;
  } blocked[] = {
      {0x00000000, 8},  {0x0A000000, 8},  {0x64400000, 10}, {0x7F000000, 8},  {0xA9FE0000, 16},
      {0xAC100000, 12}, {0xC0000000, 24}, {0xC0000200, 24}, {0xC0586300, 24}, {0xC0A80000, 16},
      {0xC6120000, 15}, {0xC6336400, 24}, {0xCB007100, 24}, {0xE0000000, 4},  {0xF0000000, 4},
  };
  for (const auto& b : blocked)
    if (inV4(ip, b.network, b.prefix))
      return false;
  return true;
}

} // namespace

bool isPublicAddress(const QHostAddress& address) {
  if (address.isNull())
    return false;
  bool isV4 = false;
  const quint32 v4 = address.toIPv4Address(&isV4); // also unwraps ::ffff:a.b.c.d
  if (isV4)
    return isPublicV4(v4);
  const Q_IPV6ADDR a = address.toIPv6Address();
  // NAT64 (64:ff9b::/96) carries an IPv4 address in its last four bytes.
  static const quint8 nat64[12] = {0x00, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0};
  // 64:ff9b::7f00:1 becomes 0x7F000001 here and is refused as 127.0.0.1.
  if (std::equal(nat64, nat64 + 12, a.c))
    return isPublicV4(quint32(a[12]) << 24 | quint32(a[13]) << 16 | quint32(a[14]) << 8 | a[15]);
  if (address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv6))
    return false;
  if ((a[0] & 0xfe) == 0xfc) // unique local fc00::/7
    return false;
  if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) // link-local fe80::/10
    return false;
  if (a[0] == 0xff) // multicast
    return false;
  // This block lies inside 2000::/3, so the final test alone would let it through.
  if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0d && a[3] == 0xb8) // documentation 2001:db8::/32
    return false;
  // Only global unicast (2000::/3) is public.
  return (a[0] & 0xe0) == 0x20;
}

} // namespace murmela::service
