/*
 * Holds the hub's connection status, its latency and the users typing in each scope. Setters
 * compare before they store, so signals mark real changes, and typing signals name the scope whose
 * list should be read again through typingFor().
 */
#include "HubStatusStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"

#include <QDebug>
#include <QVariantMap>

namespace murmela {

HubStatusStore::HubStatusStore(QObject* parent) : QObject(parent) {}

HubStatusStore* HubStatusStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->hubStatus());
}

QVariantList HubStatusStore::typingFor(const QString& scopeId) const {
  QVariantList list;
  for (const TypingEntry& entry : m_typing.value(scopeId))
    list.append(QVariantMap{{QStringLiteral("channelId"), entry.channelId},
                            {QStringLiteral("userId"), entry.userId},
                            {QStringLiteral("username"), entry.username},
                            {QStringLiteral("displayName"), entry.displayName}});
  return list;
}

void HubStatusStore::setStatus(const QString& status) {
  if (!statuses.contains(status)) {
    qWarning().noquote() << "[signalr] unknown hub status ignored:" << status;
    return;
  }
  if (status == m_status)
    return;
  m_status = status;
  Q_EMIT statusChanged();
}

void HubStatusStore::setLatency(std::optional<int> milliseconds) {
  if (milliseconds == m_latencyMs)
    return;
  m_latencyMs = milliseconds;
  Q_EMIT latencyChanged();
}

void HubStatusStore::setTyping(const QString& scopeId, const TypingEntry& entry) {
  QVector<TypingEntry> list = m_typing.value(scopeId);
  const QVector<TypingEntry> before = list;
  // The user's old entry is removed first, so a user appears once per scope, at the end. Repeating
  // the last entry unchanged gives an equal list and no signal; repeating an earlier one moves it
  // and signals.
  list.removeIf([&](const TypingEntry& e) { return e.userId == entry.userId; });
  list.append(entry);
  if (list == before)
    return;
  m_typing.insert(scopeId, list);
  Q_EMIT typingChanged(scopeId);
}

void HubStatusStore::clearTyping(const QString& scopeId, const QString& userId) {
  const auto it = m_typing.find(scopeId);
  if (it == m_typing.end())
    return;
  if (it->removeIf([&](const TypingEntry& e) { return e.userId == userId; }) == 0)
    return;
  // Scopes without typing users are dropped, so reset() signals only those that had some.
  if (it->isEmpty())
    m_typing.erase(it);
  Q_EMIT typingChanged(scopeId);
}

void HubStatusStore::reset() {
  // The keys are taken before clearing, and signals follow it, so listeners read empty lists.
  const QList<QString> scopes = m_typing.keys();
  m_typing.clear();
  for (const QString& scope : scopes)
    Q_EMIT typingChanged(scope);
  setStatus(statuses.front());
  setLatency(std::nullopt);
}

} // namespace murmela
