/*
 * Turns the events the hub service sends to the client into changes of the client's stores. The
 * constructor fills a table from event name to handler; registerOn installs that table on a
 * connection, and dispatch runs one entry by name without a connection. A handler takes one JSON
 * object and either writes its contents straight into the stores or, when the event only tells
 * that something changed, asks a loader to fetch it again. Work for the voice session and desktop
 * notifications goes through the hooks, which are tested before each call because an entry may be
 * empty. The signed-in user's id decides whether an event concerns this user or was caused by
 * them.
 */
#include "HubEvents.h"

#include "HubConnection.h"
#include "HubEventHooks.h"
#include "RealtimeHub.h"
#include "core/api/JsonRead.h"
#include "core/api/MessageRecords.h"
#include "core/session/AuthStore.h"
#include "core/session/Presence.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/HubStatusStore.h"
#include "core/state/MessageStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/QuietReloaders.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceRosterStore.h"
#include "core/state/WorkspaceStore.h"
#include "i18n/Localization.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

namespace murmela {

using json::optStr;
using json::str;

namespace {

// Channel and conversation reaction events carry their list under the same key, so both read it
// here.
QList<Reaction> reactionsOf(const QJsonObject& p) {
  return json::listOf<Reaction>(p.value(QLatin1String("reactions")));
}

// A name the service may send blank: trimmed, or the fallback.
QString trimmedOr(const QJsonObject& p, const char* key, const QString& fallback) {
  // Trimming comes before the test, so a name made only of spaces also gives the fallback, while "
  // Ann " becomes "Ann".
  const QString value = str(p, key).trimmed();
  return value.isEmpty() ? fallback : value;
}

} // namespace

// The handlers reach the stores and hooks through m_parts when an event arrives, not while the
// table is built. A hook filled in after construction is therefore still used, and one emptied
// later is skipped.
HubEvents::HubEvents(Parts parts, QObject* parent) : QObject(parent), m_parts(parts) {
  // Channel messages.
  add(QStringLiteral("NewMessage"), [this](const QJsonObject& p) { newMessage(p); });
  add(QStringLiteral("MessageUpdated"),
      [this](const QJsonObject& p) { m_parts.messages->updateMessage(Message::fromJson(p)); });
  add(QStringLiteral("MessageReactionUpdated"), [this](const QJsonObject& p) {
    m_parts.messages->setMessageReactions(str(p, "channelId"), str(p, "messageId"), reactionsOf(p));
  });
  add(QStringLiteral("MessageDeleted"), [this](const QJsonObject& p) {
    m_parts.messages->deleteMessage(str(p, "channelId"), str(p, "messageId"));
  });
  add(QStringLiteral("TypingStarted"), [this](const QJsonObject& p) {
    const QString channelId = str(p, "channelId");
    // The id goes in twice: as the key of the place being typed in and inside the typing record.
    // Conversations use the same call with their own id in both places.
    m_parts.hub->receiveTyping(channelId,
                               {channelId, str(p, "userId"), str(p, "username"), str(p, "displayName")});
  });

  // Conversations.
  add(QStringLiteral("ConversationUpdated"),
      [this](const QJsonObject& p) { m_parts.reloaders->reloadConversation(str(p, "conversationId")); });
  add(QStringLiteral("ConversationMessageCreated"),
      [this](const QJsonObject& p) { m_parts.conversations->appendMessage(Message::fromJson(p)); });
  add(QStringLiteral("ConversationMessageUpdated"),
      [this](const QJsonObject& p) { m_parts.conversations->updateMessage(Message::fromJson(p)); });
  add(QStringLiteral("ConversationMessageReactionUpdated"), [this](const QJsonObject& p) {
    m_parts.conversations->setConversationMessageReactions(str(p, "conversationId"), str(p, "messageId"),
                                                           reactionsOf(p));
  });
  add(QStringLiteral("ConversationMessageDeleted"), [this](const QJsonObject& p) {
    m_parts.conversations->deleteMessage(str(p, "conversationId"), str(p, "messageId"));
  });
  add(QStringLiteral("ConversationTypingStarted"), [this](const QJsonObject& p) {
    const QString conversationId = str(p, "conversationId");
    m_parts.hub->receiveTyping(conversationId,
                               {conversationId, str(p, "userId"), str(p, "username"), str(p, "displayName")});
  });

  // Presence, profiles and friends.
  add(QStringLiteral("PresenceChanged"), [this](const QJsonObject& p) {
    m_parts.servers->updateMemberStatus(str(p, "userId"), presence::normalize(str(p, "status")));
  });
  add(QStringLiteral("FriendPresenceChanged"), [this](const QJsonObject& p) {
    // Normalized once, so that the friends list and the server member lists get the same status
    // for this user.
    const QString status = presence::normalize(str(p, "status"));
    m_parts.friends->updateFriendStatus(str(p, "userId"), status);
    m_parts.servers->updateMemberStatus(str(p, "userId"), status);
  });
  add(QStringLiteral("UserProfileUpdated"), [this](const QJsonObject& p) { userProfileUpdated(p); });
  add(QStringLiteral("FriendshipUpdated"), [this](const QJsonObject& p) {
    m_parts.reloaders->reloadFriendsOverview();
    // The direct conversation is optional in the payload. The friends overview is reloaded in
    // either case, the conversation only when a non-empty id came with the event.
    if (const auto conversationId = optStr(p, "directConversationId");
        conversationId && !conversationId->isEmpty())
      m_parts.reloaders->reloadConversation(*conversationId);
  });
  add(QStringLiteral("FriendshipRemoved"), [this](const QJsonObject& p) {
    // The friend leaves the local list by the payload's id alone, so the removal does not depend
    // on how the reload after it turns out.
    m_parts.friends->removeFriend(str(p, "userId"));
    m_parts.reloaders->reloadFriendsOverview();
  });
  add(QStringLiteral("UserBlockUpdated"),
      [this](const QJsonObject&) { m_parts.reloaders->reloadFriendsOverview(); });

  // Servers.
  for (const char* event :
       {"ChannelLayoutChanged", "ServerRolesChanged", "ServerMembersChanged", "ServerUpdated"})
    add(QLatin1String(event),
        [this](const QJsonObject& p) { m_parts.structure->refreshServerStructure(str(p, "serverId")); });
  add(QStringLiteral("ServerRemoved"), [this](const QJsonObject& p) { serverDeparture(str(p, "serverId")); });
  add(QStringLiteral("ServerBanStateChanged"), [this](const QJsonObject& p) {
    const QString userId = str(p, "userId");
    // The event may be about another member, and a lifted ban arrives with isActive false; neither
    // makes this user leave. The empty test matters because me() is empty when nobody is signed
    // in, and two empty ids would otherwise compare as equal.
    if (!userId.isEmpty() && userId == me() && json::boolean(p, "isActive"))
      serverDeparture(str(p, "serverId"));
  });
  add(QStringLiteral("ServerMuteStateChanged"), [this](const QJsonObject& p) {
    const QString serverId = str(p, "serverId");
    const bool muted = json::boolean(p, "isMuted");
    // The mute is applied to the signed-in user; no user id is read from the payload. The member
    // list and the running voice session each keep the state, so both are told.
    m_parts.servers->updateMemberMute(serverId, me(), muted);
    if (m_parts.hooks->syncServerVoiceMuteState)
      m_parts.hooks->syncServerVoiceMuteState(serverId, muted);
  });
  add(QStringLiteral("ServerTextMuteStateChanged"), [this](const QJsonObject& p) {
    m_parts.servers->updateMemberTextMute(str(p, "serverId"), me(), json::boolean(p, "isTextMuted"));
  });
  add(QStringLiteral("ServerTimeoutStateChanged"), [this](const QJsonObject& p) {
    // Unlike the two mute events, a timeout names its member in the payload, so it can change the
    // entry of someone other than the signed-in user.
    m_parts.servers->updateMemberTimeout(str(p, "serverId"), str(p, "userId"), optStr(p, "timedOutUntil"));
  });
  add(QStringLiteral("PlatformAccessRevoked"), [this](const QJsonObject&) {
    qInfo().noquote() << "[signalr] platform access revoked; signing out";
    m_parts.auth->logout();
  });

  // Notifications.
  add(QStringLiteral("NotificationCreated"), [this](const QJsonObject& p) { notificationCreated(p); });
  add(QStringLiteral("NotificationCountsUpdated"), [this](const QJsonObject& p) {
    // Both sets of counts come from the same payload and are applied in one call: the unread
    // counts are read from the object itself, the channel tag counts from a nested value.
    m_parts.notifications->applyCountsSnapshot(
        readUnreadCount(p), readChannelTagCounts(p.value(QLatin1String("channelTagCounts"))));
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

// Gives the connection its own copy of each handler in the table at this moment. The connection
// keeps one handler per method, so registering again on the same connection replaces the handlers
// instead of running them twice.
void HubEvents::registerOn(hub::HubConnection* connection) const {
  for (auto it = m_handlers.cbegin(); it != m_handlers.cend(); ++it) {
    // The connection may outlive this object, and the stored handlers capture a plain `this`. The
    // QPointer turns null on destruction, so a late event is dropped before such a handler is
    // entered.
    connection->on(it.key(), [self = QPointer<const HubEvents>(this),
                              handler = it.value()](const QJsonArray& arguments) {
      // Only the first argument is used. If it is missing or not an object, Qt yields an empty
      // object, so handlers must cope with absent fields.
      if (self)
        handler(arguments.at(0).toObject());
    });
  }
}

// Runs the handler before returning, on the same path as an event from the service except for
// unwrapping the arguments. An event name without a handler is ignored.
void HubEvents::dispatch(const QString& event, const QJsonObject& payload) {
  const auto it = m_handlers.constFind(event);
  if (it != m_handlers.constEnd())
    (*it)(payload);
}

// Empty when nobody is signed in. Callers that compare it with an id that may itself be empty have
// to test for that first.
QString HubEvents::me() const {
  return m_parts.auth->currentUserId().value_or(QString());
}

void HubEvents::newMessage(const QJsonObject& p) {
  const Message message = Message::fromJson(p);
  if (message.id.isEmpty() || message.channelId.isEmpty())
    return;
  // A message delivered twice is counted once.
  const bool known = m_parts.messages->message(message.channelId, message.id) != nullptr;
  // The look-up above has to come before this call: once the message is appended, a first delivery
  // could look like a repeat and go uncounted. A known message is still handed to the store, and
  // only the unread count is skipped.
  m_parts.messages->appendMessage(message);
  if (known || message.authorId == me())
    return;
  const ReadStateStore* reads = m_parts.readStates;
  // Both conditions are needed. With the channel on screen but scrolled up to older messages, the
  // new one still counts as unread.
  if (reads->viewportChannelId() == message.channelId && reads->viewportAtBottom())
    return; // on screen and scrolled to the newest message: read as it arrives
  m_parts.readStates->incrementFromMessage(message.channelId, message.id, message.createdAt);
}

// Names and pictures are copied into several stores, so one change has to be carried to each of
// them. The signed-in user's own record is touched only when the event is about that user.
void HubEvents::userProfileUpdated(const QJsonObject& p) {
  const QString userId = str(p, "userId");
  if (userId.isEmpty())
    return;
  const QString displayName = str(p, "displayName");
  const std::optional<QString> avatarUrl = optStr(p, "avatarUrl");
  std::optional<QString> username = optStr(p, "username");
  if (username && username->isEmpty())
    username.reset(); // a blank username is no username: the stored ones stay

  if (userId == me()) {
    // The avatar key is always present, as JSON null when there is no picture, whereas the
    // username key is added only when there is a name to set.
    QJsonObject partial{{QStringLiteral("displayName"), displayName},
                        {QStringLiteral("avatarUrl"), json::nullable(avatarUrl)}};
    if (username)
      partial.insert(QStringLiteral("username"), *username);
    m_parts.auth->updateUser(partial);
  }
  m_parts.servers->updateMemberProfile(userId, {displayName, avatarUrl, username});
  // The avatar is always given: a null one removes the picture.
  m_parts.messages->updateAuthorProfile(userId, {displayName, std::make_optional(avatarUrl), username});
  m_parts.friends->updateUserProfile(userId, {displayName, avatarUrl, username});
  m_parts.conversations->updateUserProfile(userId, {displayName, avatarUrl, username});
  m_parts.voiceRosters->updateUserProfile(userId, displayName, avatarUrl);
  if (m_parts.hooks->updateVoiceUserProfile)
    m_parts.hooks->updateVoiceUserProfile(userId, displayName, avatarUrl);
}

void HubEvents::serverDeparture(const QString& serverId) {
  if (serverId.isEmpty())
    return;
  // Gathered while the store still holds the server, because these ids are the only way here to
  // tell whether the voice room and the active channel belong to it. The removal therefore has to
  // stay the last step.
  QSet<QString> channelIds;
  for (const Channel& channel : m_parts.servers->channels(serverId))
    channelIds.insert(channel.id);
  const QString voiceChannelId = m_parts.hooks->voiceChannelId();
  // A user who sits in a voice channel of another server, or in a conversation's call, stays
  // connected.
  if (!voiceChannelId.isEmpty() && channelIds.contains(voiceChannelId) && m_parts.hooks->leaveVoiceChannel)
    m_parts.hooks->leaveVoiceChannel();
  const QString activeChannelId = m_parts.servers->activeChannelId();
  if (!activeChannelId.isEmpty() && channelIds.contains(activeChannelId))
    m_parts.hub->leaveChannel(activeChannelId);
  m_parts.hub->leaveServer(serverId);
  m_parts.servers->removeServer(serverId);
}

// What the workspace shows: the active channel, else the active text channel that a freshly opened server
// puts on stage without making it active; nothing while the home space is shown.
QString HubEvents::channelInView() const {
  // Without a workspace the home test is skipped and the server store alone decides.
  if (m_parts.workspace && m_parts.workspace->isHome())
    return {};
  const QString active = m_parts.servers->activeChannelId();
  return active.isEmpty() ? m_parts.servers->activeTextChannelId() : active;
}

// Ends in one of three ways: dropped when the user caused it, marked as read when its channel or
// conversation is already open, or stored and offered to the desktop. The order matters, since
// each earlier case returns before the store sees the notification.
void HubEvents::notificationCreated(const QJsonObject& p) {
  const Notification notification = Notification::fromJson(p);
  const QString userId = me();
  if (notification.actorId && !userId.isEmpty() && *notification.actorId == userId)
    return;
  const QJsonObject markThis{{QStringLiteral("notificationIds"), QJsonArray{notification.id}}};
  const QString activeChannelId = channelInView();
  // A notification that arrives already read fails this test and the one for conversations, so it
  // is stored even if its channel is in view.
  if (!notification.isRead && notification.channelId && !activeChannelId.isEmpty() &&
      *notification.channelId == activeChannelId) {
    m_parts.reloaders->markNotificationsReadQuietly(markThis);
    return;
  }
  const QString openConversationId = m_parts.conversations->activeConversationId();
  if (!notification.isRead && notification.conversationId && !openConversationId.isEmpty() &&
      *notification.conversationId == openConversationId) {
    // Opening a conversation covers its earlier notifications too, so the stored ones are marked
    // here, while the request below names only the new one.
    m_parts.notifications->markConversationNotificationsAsRead(openConversationId);
    m_parts.reloaders->markNotificationsReadQuietly(markThis);
    return;
  }
  m_parts.notifications->upsertNotification(notification);
  // A friendship id is enough to reload the friends, whatever the type says, so other kinds of
  // notification tied to a friendship are covered as well.
  if (notification.type == QLatin1String("friendRequest") ||
      notification.type == QLatin1String("friendAccepted") || notification.friendshipId)
    m_parts.reloaders->reloadFriendsOverview();
  if (m_parts.hooks->offerDesktopNotification)
    m_parts.hooks->offerDesktopNotification(notification);
}

void HubEvents::voiceStateChanged(const QJsonObject& p) {
  const QString channelId = str(p, "channelId");
  const QString userId = str(p, "userId");
  if (channelId.isEmpty() || userId.isEmpty())
    return;
  // An empty channel id was turned away above, so a user who is in no voice room, for whom the
  // hook answers with an empty text, can never match.
  const bool active = m_parts.hooks->voiceChannelId() == channelId;
  if (str(p, "action") == QLatin1String("joined")) {
    const VoiceParticipant participant =
        VoiceParticipant::reported(userId, str(p, "displayName"), optStr(p, "avatarUrl"));
    m_parts.voiceRosters->upsertChannelParticipant(channelId, participant);
    if (active && m_parts.hooks->addVoiceParticipant)
      m_parts.hooks->addVoiceParticipant(participant);
    return;
  }
  // Any action other than "joined" counts as leaving. The roster is updated for whichever channel
  // the event names, the live session only when the user is in that same room.
  m_parts.voiceRosters->removeChannelParticipant(channelId, userId);
  if (active && m_parts.hooks->removeVoiceParticipant)
    m_parts.hooks->removeVoiceParticipant(userId);
}

void HubEvents::conversationVoiceStateChanged(const QJsonObject& p) {
  const QString conversationId = str(p, "conversationId");
  const QString userId = str(p, "userId");
  if (conversationId.isEmpty() || userId.isEmpty())
    return;
  // Compared with the conversation the user is calling in, not with the voice channel; otherwise
  // the steps mirror voiceStateChanged on the conversation rosters.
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
  // The request holds only while the user is still in the room it names. After a move from "a" to
  // "b", a repeated request from "a" finds the user in "b" and does nothing.
  if (from.isEmpty() || to.isEmpty() || m_parts.hooks->voiceChannelId() != from ||
      !m_parts.hooks->joinVoiceChannel)
    return;
  // The answer may come after this object is gone, hence the guarded pointer. Success needs no
  // step here; a failure is logged and shown to the user.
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
  // Only the refresh depends on the conversation id. Without one the invitation is still shown,
  // using the default label if the conversation's name is blank too.
  if (!conversationId.isEmpty()) {
    m_parts.reloaders->reloadConversation(conversationId);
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
