#pragma once

#include "core/host/HostBridge.h"

namespace murmela {

// Listens to one host event for as long as it lives; a reload of the client layer therefore never
// leaves a handler behind in the host.
class HostEventSubscription {
public:
  HostEventSubscription() = default;
  HostEventSubscription(HostBridge* bridge, const QString& event, HostBridge::Listener handler);
  ~HostEventSubscription();
  HostEventSubscription(HostEventSubscription&& other) noexcept;
  HostEventSubscription& operator=(HostEventSubscription&& other) noexcept;
  HostEventSubscription(const HostEventSubscription&) = delete;
  HostEventSubscription& operator=(const HostEventSubscription&) = delete;

  bool active() const { return m_bridge != nullptr; }
  void reset();

private:
  HostBridge* m_bridge = nullptr;
  HostBridge::ListenerId m_id = 0;
};

} // namespace murmela
