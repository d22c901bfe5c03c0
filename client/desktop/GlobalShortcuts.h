#pragma once

#include "HostEventSubscription.h"

#include <QFuture>
#include <QStringList>

#include <functional>

namespace murmela {

// One press or release of a registered global shortcut, as the host reports it.
struct GlobalShortcutEvent {
  QString shortcut;
  qint64 id = 0;
  bool pressed = false;
};

// The host's global-shortcut service. Shortcut texts are in the accelerator format of the settings
// ("Alt+Shift+V"). Callers check that a host exists; these calls assume one.
class GlobalShortcuts {
public:
  using Handler = std::function<void(const GlobalShortcutEvent&)>;

  explicit GlobalShortcuts(HostBridge* bridge) : m_bridge(bridge) {}

  // Registers the shortcuts; while this object lives (and until unregistered), their presses and
  // releases go to the handler.
  QFuture<HostResult> registerGlobalShortcut(const QStringList& shortcuts, Handler handler);
  QFuture<HostResult> unregisterGlobalShortcut(const QStringList& shortcuts);
  // False also when the host cannot answer.
  QFuture<bool> isGlobalShortcutRegistered(const QString& shortcut);

  static constexpr const char* kEventName = "global-shortcut://event";

private:
  HostBridge* m_bridge;
  QStringList m_shortcuts;
  Handler m_handler;
  HostEventSubscription m_events;
};

} // namespace murmela
