#include "HubEvents.h"

#include "HubConnection.h"
#include "HubEventHooks.h"
#include "RealtimeHub.h"
#include "core/api/JsonRead.h"
#include "core/session/AuthStore.h"
#include "core/session/Presence.h"
#include "core/state/HubStatusStore.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceRosterStore.h"
#include "i18n/Localization.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

namespace murmela {

using json::optStr;
using json::str;

namespace {

// A name the service may send blank: trimmed, or the fallback.
QString trimmedOr(const QJsonObject& p, const char* key, const QString& fallback) {
  const QString value = str(p, key).trimmed();
  return value.isEmpty() ? fallback : value;
}

} // namespace

HubEvents::HubEvents(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
  // Channel messages.
  add(QStringLiteral("TypingStarted"), [this](const QJsonObject& p) {
    const QString channelId = str(p, "channelId");
    m_parts.hub->receiveTyping(channelId,
                               {channelId, str(p, "userId"), str(p, "username"), str(p, "displayName")});
  });

  add(QStringLiteral("ConversationTypingStarted"), [this](const QJsonObject& p) {
    const QString conversationId = str(p, "conversationId");
    m_parts.hub->receiveTyping(conversationId,
                               {conversationId, str(p, "userId"), str(p, "username"), str(p, "displayName")});
  });

  // Presence.
  add(QStringLiteral("PresenceChanged"), [this](const QJsonObject& p) {
    m_parts.servers->updateMemberStatus(str(p, "userId"), presence::normalize(str(p, "status")));
  });
  // Servers.
  for (const char* event :
       {"ChannelLayoutChanged", "ServerRolesChanged", "ServerMembersChanged", "ServerUpdated"})
    add(QLatin1String(event),
        [this](const QJsonObject& p) { m_parts.structure->refreshServerStructure(str(p, "serverId")); });
  add(QStringLiteral("ServerRemoved"), [this](const QJsonObject& p) { serverDeparture(str(p, "serverId")); });
  add(QStringLiteral("ServerBanStateChanged"), [this](const QJsonObject& p) {
    const QString userId = str(p, "userId");
    if (!userId.isEmpty() && userId == me() && json::boolean(p, "isActive"))
      serverDeparture(str(p, "serverId"));
  });
  add(QStringLiteral("ServerMuteStateChanged"), [this](const QJsonObject& p) {
    const QString serverId = str(p, "serverId");
    const bool muted = json::boolean(p, "isMuted");
    m_parts.servers->updateMemberMute(serverId, me(), muted);
    if (m_parts.hooks->syncServerVoiceMuteState)
      m_parts.hooks->syncServerVoiceMuteState(serverId, muted);
  });
  add(QStringLiteral("ServerTextMuteStateChanged"), [this](const QJsonObject& p) {
    m_parts.servers->updateMemberTextMute(str(p, "serverId"), me(), json::boolean(p, "isTextMuted"));
  });
  add(QStringLiteral("ServerTimeoutStateChanged"), [this](const QJsonObject& p) {
    m_parts.servers->updateMemberTimeout(str(p, "serverId"), str(p, "userId"), optStr(p, "timedOutUntil"));
  });
  add(QStringLiteral("PlatformAccessRevoked"), [this](const QJsonObject&) {
    qInfo().noquote() << "[signalr] platform access revoked; signing out";
    m_parts.auth->logout();
  });

  // Voice.
  add(QStringLiteral("VoiceStateChanged"), [this](const QJsonObject& p) { voiceStateChanged(p); });
  add(QStringLiteral("ConversationVoiceStateChanged"),
      [this](const QJsonObject& p) { conversationVoiceStateChanged(p); });
  add(QStringLiteral("VoiceChannelMoveRequested"),
      [this](const QJsonObject& p) { voiceChannelMoveRequested(p); });
  add(QStringLiteral("ConversationVoicePingReceived"),
      [this](const QJsonObject& p) { conversationVoicePingReceived(p); });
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

QString HubEvents::me() const {
  return m_parts.auth->currentUserId().value_or(QString());
}

void HubEvents::serverDeparture(const QString& serverId) {
  if (serverId.isEmpty())
    return;
  QSet<QString> channelIds;
  for (const Channel& channel : m_parts.servers->channels(serverId))
    channelIds.insert(channel.id);
  const QString voiceChannelId = m_parts.hooks->voiceChannelId();
  if (!voiceChannelId.isEmpty() && channelIds.contains(voiceChannelId) && m_parts.hooks->leaveVoiceChannel)
    m_parts.hooks->leaveVoiceChannel();
  const QString activeChannelId = m_parts.servers->activeChannelId();
  if (!activeChannelId.isEmpty() && channelIds.contains(activeChannelId))
    m_parts.hub->leaveChannel(activeChannelId);
  m_parts.hub->leaveServer(serverId);
  m_parts.servers->removeServer(serverId);
}

void HubEvents::voiceStateChanged(const QJsonObject& p) {
  const QString channelId = str(p, "channelId");
  const QString userId = str(p, "userId");
  if (channelId.isEmpty() || userId.isEmpty())
    return;
  const bool active = m_parts.hooks->voiceChannelId() == channelId;
  if (str(p, "action") == QLatin1String("joined")) {
    const VoiceParticipant participant =
        VoiceParticipant::reported(userId, str(p, "displayName"), optStr(p, "avatarUrl"));
    m_parts.voiceRosters->upsertChannelParticipant(channelId, participant);
    if (active && m_parts.hooks->addVoiceParticipant)
      m_parts.hooks->addVoiceParticipant(participant);
    return;
  }
  m_parts.voiceRosters->removeChannelParticipant(channelId, userId);
  if (active && m_parts.hooks->removeVoiceParticipant)
    m_parts.hooks->removeVoiceParticipant(userId);
}

void HubEvents::conversationVoiceStateChanged(const QJsonObject& p) {
  const QString conversationId = str(p, "conversationId");
  const QString userId = str(p, "userId");
  if (conversationId.isEmpty() || userId.isEmpty())
    return;
  const bool active = m_parts.hooks->voiceConversationId() == conversationId;
  if (str(p, "action") == QLatin1String("joined")) {
    const VoiceParticipant participant =
        VoiceParticipant::reported(userId, str(p, "displayName"), optStr(p, "avatarUrl"));
    m_parts.voiceRosters->upsertConversationParticipant(conversationId, participant);
    if (active && m_parts.hooks->addVoiceParticipant)
      m_parts.hooks->addVoiceParticipant(participant);
    return;
  }
  m_parts.voiceRosters->removeConversationParticipant(conversationId, userId);
  if (active && m_parts.hooks->removeVoiceParticipant)
    m_parts.hooks->removeVoiceParticipant(userId);
}

void HubEvents::voiceChannelMoveRequested(const QJsonObject& p) {
  const QString from = str(p, "fromChannelId");
  const QString to = str(p, "toChannelId");
  if (from.isEmpty() || to.isEmpty() || m_parts.hooks->voiceChannelId() != from ||
      !m_parts.hooks->joinVoiceChannel)
    return;
  m_parts.hooks->joinVoiceChannel(to, [self = QPointer<HubEvents>(this)](bool ok) {
    if (ok || !self)
      return;
    qWarning().noquote() << "[signalr] forced voice move failed";
    self->m_parts.toasts->error(
        self->m_parts.localization->translate(QStringLiteral("signalr.voiceMoveFailed")));
  });
}

void HubEvents::conversationVoicePingReceived(const QJsonObject& p) {
  const QString actorId = str(p, "actorUserId");
  if (!actorId.isEmpty() && actorId == me())
    return;
  const QString conversationId = str(p, "conversationId");
  if (!conversationId.isEmpty()) {
    if (m_parts.hooks->refreshConversationVoiceParticipants)
      m_parts.hooks->refreshConversationVoiceParticipants(conversationId);
  }
  const Localization* l = m_parts.localization;
  m_parts.toasts->info(l->translate(
      QStringLiteral("signalr.voicePingInvite"),
      {{QStringLiteral("actor"),
        trimmedOr(p, "actorDisplayName", l->translate(QStringLiteral("common.unknown")))},
       {QStringLiteral("label"),
        trimmedOr(p, "conversationName", l->translate(QStringLiteral("signalr.voicePingDefaultLabel")))}}));
}

} // namespace murmela
