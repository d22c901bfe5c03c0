/*
 * Routes three kinds of traffic for one window: commands pass straight to the dispatcher, service
 * calls must first get past the allow-list, and events go to the registered listeners. An event
 * that the client emits through call() reaches the same listeners as one emitted by the host. The
 * dispatcher and the services are held by reference, so both must outlive the bridge.
 */
#include "DesktopHostBridge.h"

#include <QDebug>
#include <QThread>

namespace murmela::host {

DesktopHostBridge::DesktopHostBridge(const CommandDispatcher& commands, const PlatformServices& services,
                                     AllowList allowList, QObject* parent) :
    QObject(parent),
    m_commands(commands), m_services(services), m_allowList(std::move(allowList)) {}

QFuture<HostResult> DesktopHostBridge::invoke(const QString& command, const QJsonObject& args) {
  return m_commands.dispatch(command, args);
}

QFuture<HostResult> DesktopHostBridge::call(const QString& service, const QString& operation,
                                            const QJsonObject& args) {
  if (!m_allowList.allows(service, operation))
    return readyHostResult(HostResult::failure(m_allowList.refusal(service, operation)));
  if (service == QLatin1String("event")) {
    // Both operations act alike: only the event name and payload are read, and the listeners have
    // already run when the ready result is returned.
    if (operation == QLatin1String("emit") || operation == QLatin1String("emit_to")) {
      emitEvent(args.value(QStringLiteral("event")).toString(), args.value(QStringLiteral("payload")));
      return readyHostResult(HostResult::success());
    }
    return readyHostResult(
        HostResult::failure(QStringLiteral("event.%1 goes through listen()").arg(operation)));
  }
  return m_services.call(service, operation, args);
}

HostBridge::ListenerId DesktopHostBridge::listen(const QString& event, Listener handler) {
  // Ids count up and are not reused, so a stale id passed to unlisten() cannot remove a newer
  // listener.
  const ListenerId id = m_nextId++;
  m_listeners.insert(id, {event, std::move(handler)});
  return id;
}

void DesktopHostBridge::unlisten(ListenerId id) {
  m_listeners.remove(id);
}

void DesktopHostBridge::emitEvent(const QString& event, const QJsonValue& payload) {
  Q_ASSERT(QThread::currentThread() == thread());
  // The loop walks a copy of the ids and looks each one up again, because a handler may change the
  // map. A listener removed before its turn is skipped; one added meanwhile waits for the next
  // event.
  const QList<ListenerId> ids = m_listeners.keys();
  for (ListenerId id : ids) {
    const auto it = m_listeners.constFind(id);
    if (it == m_listeners.constEnd() || it->event != event)
      continue;
    const Listener handler = it->handler; // the handler may unlisten itself
    handler(payload);
  }
}

} // namespace murmela::host
