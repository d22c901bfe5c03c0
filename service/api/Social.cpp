/*
 * Answers how two users relate (friends, blocked, sharing a direct conversation) and builds the
 * small user records that other endpoints embed. Friendships and direct conversations are looked
 * up by one key per pair, so the argument order does not matter there, while a block is a directed
 * row and the blocker must be passed first. Presence changes go out to the accepted friends found
 * in the same friendships table.
 */
#include "Social.h"

#include "Records.h"
#include "http/ApiError.h"
#include "hub/ChatHub.h"

namespace murmela::service {

// The smaller id goes first, so ("u2", "u1") and ("u1", "u2") both give "u1|u2". The lookups on
// pair_key and direct_key match this exact text, so rows must be written with the same key.
QString pairKey(const QString& a, const QString& b) {
  return a < b ? a + QLatin1Char('|') + b : b + QLatin1Char('|') + a;
}

bool areFriends(Database& db, const QString& a, const QString& b) {
  return db.exists("SELECT 1 FROM friendships WHERE pair_key = ? AND status = 'accepted'", {pairKey(a, b)});
}

bool hasBlocked(Database& db, const QString& blocker, const QString& blocked) {
  return db.exists("SELECT 1 FROM blocks WHERE blocker_id = ? AND blocked_id = ?", {blocker, blocked});
}

bool isBlockedEither(Database& db, const QString& a, const QString& b) {
  return hasBlocked(db, a, b) || hasBlocked(db, b, a);
}

Row requireUser(ServiceContext& ctx, const QString& userId, const QString& code) {
  const auto user = ctx.db.row("SELECT * FROM users WHERE id = ?", {userId});
  if (!user)
    throw notFound(code, "User not found.");
  return *user;
}

// A NULL key and an empty one both read as an empty string and become JSON null.
QJsonValue avatarUrlOf(const ServiceContext& ctx, const QVariant& avatarKey) {
  const QString key = avatarKey.toString();
  return key.isEmpty() ? QJsonValue() : QJsonValue(mediaUrl(ctx, key));
}

// The row must carry id, username, display_name, avatar_key and status. The stored status is
// passed through presenceOf, not sent as it stands.
QJsonObject userBrief(const ServiceContext& ctx, const Row& u) {
  return {{"userId", u["id"].toString()},
          {"username", u["username"].toString()},
          {"displayName", u["display_name"].toString()},
          {"avatarUrl", avatarUrlOf(ctx, u["avatar_key"])},
          {"status", presenceOf(ctx, u["id"].toString(), u["status"].toString())}};
}

// A friendship is a single row with the user on either side, so the CASE picks the other side and
// the id is bound three times. Pending requests are left out.
QStringList friendIds(Database& db, const QString& userId) {
  QStringList out;
  for (const Row& r : db.rows("SELECT CASE WHEN requester_id = ? THEN addressee_id ELSE requester_id END AS "
                              "other FROM friendships WHERE status = 'accepted' AND (requester_id = ? OR "
                              "addressee_id = ?)",
                              {userId, userId, userId}))
    out.append(r["other"].toString());
  return out;
}

QString directConversationId(Database& db, const QString& a, const QString& b) {
  return db.scalar("SELECT id FROM conversations WHERE direct_key = ?", {pairKey(a, b)}).toString();
}

void publishFriendPresence(ServiceContext& ctx, const QString& userId, const QString& status) {
  const QJsonObject payload{{"userId", userId}, {"status", status}};
  for (const QString& friendId : friendIds(ctx.db, userId))
    ctx.hub.sendToUser(friendId, "FriendPresenceChanged", payload);
}

} // namespace murmela::service
