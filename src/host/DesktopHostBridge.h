#pragma once

#include "AllowList.h"
#include "CommandDispatcher.h"
#include "PlatformService.h"
#include "core/host/HostBridge.h"

#include <QMap>
#include <QObject>

namespace murmela::host {

// The bridge of the main window: commands go to the dispatcher, platform operations through the
// window's allow-list to the services, and host events to the listeners of the client layer.
class DesktopHostBridge : public QObject, public HostBridge {
  Q_OBJECT
public:
  DesktopHostBridge(const CommandDispatcher& commands, const PlatformServices& services, AllowList allowList,
                    QObject* parent = nullptr);

  QFuture<HostResult> invoke(const QString& command, const QJsonObject& args = {}) override;
  QFuture<HostResult> call(const QString& service, const QString& operation,
                           const QJsonObject& args = {}) override;
  ListenerId listen(const QString& event, Listener handler) override;
  void unlisten(ListenerId id) override;

  // Host to client. Listeners run on the UI thread; a listener may unlisten while it runs.
  void emitEvent(const QString& event, const QJsonValue& payload);
  int listenerCount() const { return int(m_listeners.size()); }

private:
  struct Registration {
    QString event;
    Listener handler;
  };
  const CommandDispatcher& m_commands;
  const PlatformServices& m_services;
  AllowList m_allowList;
  QMap<ListenerId, Registration> m_listeners;
  ListenerId m_nextId = 1;
};

} // namespace murmela::host
