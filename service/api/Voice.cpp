/*
 * Moves users in and out of voice rooms and tells the others about it. The presence store in
 * ctx.voice holds who sits where, and each change to it is followed by an event to the server or
 * to the conversation, depending on the scope. The enter and leave functions are the way to change
 * presence, because they pair the change with its announcement and, on leaving, with the end of
 * the media connection.
 */
#include "Voice.h"

#include "Conversations.h"
#include "Social.h"
#include "hub/ChatHub.h"
#include "media/MediaGateway.h"

#include <QDebug>

namespace murmela::service {

namespace {

// If the user row no longer exists, the id stands in for the name and the avatar is null, so a
// roster entry can still be built.
QJsonObject participantJson(ServiceContext& ctx, const QString& userId) {
  const auto u = ctx.db.row("SELECT display_name, avatar_key FROM users WHERE id = ?", {userId});
  return {{"userId", userId},
          {"displayName", u ? u->value("display_name").toString() : userId},
          {"avatarUrl", u ? avatarUrlOf(ctx, u->value("avatar_key")) : QJsonValue()}};
}

// p must describe the room the action is about; for a leave that is the presence from before the
// change.
void announce(ServiceContext& ctx, const VoicePresence& p, const QString& action) {
  QJsonObject payload = participantJson(ctx, p.userId);
  payload.insert("action", action);
  if (p.scope == QLatin1String("channel")) {
    payload.insert("channelId", p.roomId);
    payload.insert("serverId", p.serverId);
    ctx.hub.sendToServer(p.serverId, "VoiceStateChanged", payload, p.roomId);
  } else {
    payload.insert("conversationId", p.roomId);
    // The callback ignores its recipient, as the payload is the same for each member.
    sendToConversation(ctx, p.roomId, "ConversationVoiceStateChanged",
                       [&](const QString&) { return payload; });
  }
  // Out of the room means out of its media too (a kick, a ban, a move to another room).
  if (action == QLatin1String("left") && ctx.media)
    ctx.media->presenceEnded(p.userId, p.scope, p.roomId);
}

} // namespace

QJsonArray voiceParticipantsJson(ServiceContext& ctx, const QString& scope, const QString& roomId) {
  QJsonArray out;
  for (const VoicePresence& p : ctx.voice.inRoom(scope, roomId))
    out.append(participantJson(ctx, p.userId));
  return out;
}

void enterVoice(ServiceContext& ctx, const QString& userId, const QString& scope, const QString& roomId,
                const QString& serverId, const QString& sessionId) {
  // Must be worked out before join, which replaces the presence it looks at. Entering the room one
  // is already in then sends no second "joined".
  const bool already = [&] {
    const auto now = ctx.voice.presenceOf(userId);
    return now && now->scope == scope && now->roomId == roomId;
  }();
  // The old room hears "left" before the new one hears "joined", so a move from A to B does not
  // show the user in both.
  if (const auto previous = ctx.voice.join(userId, scope, roomId, serverId, sessionId))
    announce(ctx, *previous, QStringLiteral("left"));
  if (!already) {
    announce(ctx, *ctx.voice.presenceOf(userId), QStringLiteral("joined"));
    qInfo().noquote() << "[voice]" << userId << "joined" << scope << roomId;
  }
}

bool leaveVoice(ServiceContext& ctx, const QString& userId) {
  // The store hands back the presence it removed; without it the room to notify would be unknown
  // by now.
  const auto previous = ctx.voice.leave(userId);
  if (!previous)
    return false;
  announce(ctx, *previous, QStringLiteral("left"));
  qInfo().noquote() << "[voice]" << userId << "left" << previous->scope << previous->roomId;
  return true;
}

// The presence is checked first, so a user who sits in another server's channel or in a
// conversation call is not pulled out of it.
void leaveServerVoice(ServiceContext& ctx, const QString& serverId, const QString& userId) {
  const auto p = ctx.voice.presenceOf(userId);
  if (p && p->scope == QLatin1String("channel") && p->serverId == serverId)
    leaveVoice(ctx, userId);
}

void leaveConversationVoice(ServiceContext& ctx, const QString& conversationId, const QString& userId) {
  const auto p = ctx.voice.presenceOf(userId);
  if (p && p->scope == QLatin1String("conversation") && p->roomId == conversationId)
    leaveVoice(ctx, userId);
}

} // namespace murmela::service
