/*
 * Ties a host listener to the lifetime of an object: construction calls listen, and reset,
 * destruction or being assigned over calls unlisten. A non-null bridge marks ownership of the id,
 * so a moved-from object unlistens nothing.
 */
#include "HostEventSubscription.h"

#include <utility>

namespace murmela {

HostEventSubscription::HostEventSubscription(HostBridge* bridge, const QString& event,
                                             HostBridge::Listener handler) :
    m_bridge(bridge) {
  if (m_bridge)
    m_id = m_bridge->listen(event, std::move(handler));
}

HostEventSubscription::~HostEventSubscription() {
  reset();
}

HostEventSubscription::HostEventSubscription(HostEventSubscription&& other) noexcept :
    m_bridge(std::exchange(other.m_bridge, nullptr)), m_id(std::exchange(other.m_id, 0)) {}

HostEventSubscription& HostEventSubscription::operator=(HostEventSubscription&& other) noexcept {
  if (this != &other) {
    // The old listener goes first; once its id is overwritten it could no longer be removed.
    reset();
    m_bridge = std::exchange(other.m_bridge, nullptr);
    m_id = std::exchange(other.m_id, 0);
  }
  return *this;
}

void HostEventSubscription::reset() {
  if (m_bridge)
    m_bridge->unlisten(m_id);
  m_bridge = nullptr;
  m_id = 0;
}

} // namespace murmela
