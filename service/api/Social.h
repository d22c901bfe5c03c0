#pragma once

#include "core/ServiceContext.h"

#include <QJsonObject>

namespace murmela::service {

// Friendships, blocks and the small user records the social endpoints share.
QString pairKey(const QString& a, const QString& b);
bool areFriends(Database& db, const QString& a, const QString& b);
bool hasBlocked(Database& db, const QString& blocker, const QString& blocked);
bool isBlockedEither(Database& db, const QString& a, const QString& b);
// The user row, or 404 `code` (also for ids that are not users).
Row requireUser(ServiceContext& ctx, const QString& userId, const QString& code);
// {userId, username, displayName, avatarUrl, status}
QJsonObject userBrief(const ServiceContext& ctx, const Row& user);
QJsonValue avatarUrlOf(const ServiceContext& ctx, const QVariant& avatarKey);
QStringList friendIds(Database& db, const QString& userId);
// The direct conversation of the two, or empty.
QString directConversationId(Database& db, const QString& a, const QString& b);
// Presence of the user to the friends' connections ("FriendPresenceChanged").
void publishFriendPresence(ServiceContext& ctx, const QString& userId, const QString& status);

} // namespace murmela::service
