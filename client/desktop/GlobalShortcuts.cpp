/*
 * Registers shortcuts with the host and narrows its shared event down to the ones asked for here.
 * One subscription, made at the first registration, serves them all and stays in place when
 * shortcuts are unregistered. The list of own shortcuts changes as soon as a call is made, before
 * the host answers.
 */
#include "GlobalShortcuts.h"

#include <QJsonArray>
#include <QJsonObject>

namespace murmela {

namespace {
const QString kService = QStringLiteral("global-shortcut");
}

QFuture<HostResult> GlobalShortcuts::registerGlobalShortcut(const QStringList& shortcuts, Handler handler) {
  m_shortcuts += shortcuts;
  m_shortcuts.removeDuplicates();
  // The newest handler replaces the former one for the earlier shortcuts too.
  m_handler = std::move(handler);
  if (!m_events.active()) {
    m_events =
        HostEventSubscription(m_bridge, QString::fromLatin1(kEventName), [this](const QJsonValue& payload) {
          const QJsonObject event = payload.toObject();
          // A state other than "Pressed", or a missing one, counts as a release.
          GlobalShortcutEvent decoded{event.value(QStringLiteral("shortcut")).toString(),
                                      event.value(QStringLiteral("id")).toInteger(),
                                      event.value(QStringLiteral("state")).toString() ==
                                          QLatin1String("Pressed")};
          // The event is shared by every registration of the host; only ours are passed on.
          if (m_handler && m_shortcuts.contains(decoded.shortcut))
            m_handler(decoded);
        });
  }
  return m_bridge->call(kService, QStringLiteral("register"),
                        {{QStringLiteral("shortcuts"), QJsonArray::fromStringList(shortcuts)}});
}

QFuture<HostResult> GlobalShortcuts::unregisterGlobalShortcut(const QStringList& shortcuts) {
  for (const QString& shortcut : shortcuts)
    m_shortcuts.removeAll(shortcut);
  return m_bridge->call(kService, QStringLiteral("unregister"),
                        {{QStringLiteral("shortcuts"), QJsonArray::fromStringList(shortcuts)}});
}

QFuture<bool> GlobalShortcuts::isGlobalShortcutRegistered(const QString& shortcut) {
  // toBool() gives false for a value that is not a JSON boolean, so only a real true counts.
  return m_bridge->call(kService, QStringLiteral("is_registered"), {{QStringLiteral("shortcut"), shortcut}})
      .then([](const HostResult& result) { return result.ok && result.value.toBool(); });
}

} // namespace murmela
