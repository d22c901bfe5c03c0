#include "HubEvents.h"

#include "HubConnection.h"
#include "RealtimeHub.h"
#include "core/state/HubStatusStore.h"

#include <QJsonArray>
#include <QPointer>

namespace murmela {

namespace {
QString text(const QJsonObject& payload, const char* key) {
  return payload.value(QLatin1String(key)).toString();
}
} // namespace

HubEvents::HubEvents(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
  add(QStringLiteral("TypingStarted"), [this](const QJsonObject& p) { typingStarted(p); });
  add(QStringLiteral("ConversationTypingStarted"),
      [this](const QJsonObject& p) { conversationTypingStarted(p); });
}

void HubEvents::add(const QString& event, Handler handler) {
  m_handlers.insert(event, std::move(handler));
}

void HubEvents::registerOn(hub::HubConnection* connection) const {
  for (auto it = m_handlers.cbegin(); it != m_handlers.cend(); ++it) {
    connection->on(it.key(), [self = QPointer<const HubEvents>(this),
                              handler = it.value()](const QJsonArray& arguments) {
      if (self)
        handler(arguments.at(0).toObject());
    });
  }
}

void HubEvents::dispatch(const QString& event, const QJsonObject& payload) {
  const auto it = m_handlers.constFind(event);
  if (it != m_handlers.constEnd())
    (*it)(payload);
}

void HubEvents::typingStarted(const QJsonObject& p) {
  m_parts.hub->receiveTyping(text(p, "channelId"), {text(p, "channelId"), text(p, "userId"),
                                                    text(p, "username"), text(p, "displayName")});
}

void HubEvents::conversationTypingStarted(const QJsonObject& p) {
  m_parts.hub->receiveTyping(text(p, "conversationId"), {text(p, "conversationId"), text(p, "userId"),
                                                         text(p, "username"), text(p, "displayName")});
}

} // namespace murmela
