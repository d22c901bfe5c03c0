#pragma once

#include "core/ServiceContext.h"

#include <QJsonArray>

namespace murmela::service {

// Roster entries {userId, displayName, avatarUrl} of one room, in joining order.
QJsonArray voiceParticipantsJson(ServiceContext& ctx, const QString& scope, const QString& roomId);
// Puts the user in the room (leaving any other) from that sign-in and announces both moves.
void enterVoice(ServiceContext& ctx, const QString& userId, const QString& scope, const QString& roomId,
                const QString& serverId, const QString& sessionId);
// Takes the user out of whatever room and announces it; false when the user was in none.
bool leaveVoice(ServiceContext& ctx, const QString& userId);
// Only when the user sits in a voice channel of that server (kick, ban, timeout, leaving).
void leaveServerVoice(ServiceContext& ctx, const QString& serverId, const QString& userId);
// Only when the user is in that conversation's call (leaving the group).
void leaveConversationVoice(ServiceContext& ctx, const QString& conversationId, const QString& userId);

} // namespace murmela::service
