#pragma once

#include <QHostAddress>

namespace murmela::service {

// Whether an address is reachable on the public internet: not loopback, private, link-local, shared
// (carrier NAT), multicast, documentation or otherwise reserved; IPv4 inside IPv6 is judged as IPv4.
bool isPublicAddress(const QHostAddress& address);

} // namespace murmela::service
