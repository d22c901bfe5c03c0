/*
 * Manages friendships and blocks between pairs of users. A pair shares one row in friendships,
 * found by pair_key whichever side asks, and its status moves from pending to accepted or
 * rejected; cancelling, unfriending and blocking delete the row. Handlers check, write and then
 * publish: hub events go to both people, and a sent or accepted request also creates a
 * notification for the other one. Accepting, rejecting or cancelling marks the request's
 * notification read. Blocks live in their own table and have a direction, from blocker to blocked.
 */
#include "Conversations.h"
#include "Notifications.h"
#include "Routes.h"
#include "Social.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"
#include "hub/ChatHub.h"

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("friends.request_invalid");

// directConversationId is present only when the two already share a direct conversation; the
// friends list in overview sends null in that place instead.
QJsonObject friendshipJson(ServiceContext& ctx, const Row& f) {
  QJsonObject o{{"id", f["id"].toString()},
                {"requesterId", f["requester_id"].toString()},
                {"addresseeId", f["addressee_id"].toString()},
                {"status", f["status"].toString()},
                {"createdAt", f["created_at"].toString()}};
  const QString direct =
      directConversationId(ctx.db, f["requester_id"].toString(), f["addressee_id"].toString());
  if (!direct.isEmpty())
    o.insert("directConversationId", direct);
  return o;
}

// The status is passed separately because reject and cancel hand in the row as it was before the
// change, still 'pending'. "cancelled" exists only in this event, as the row is already deleted by
// then.
void publishFriendship(ServiceContext& ctx, const Row& f, const QString& status) {
  QJsonObject payload = friendshipJson(ctx, f);
  payload.insert("status", status);
  for (const char* column : {"requester_id", "addressee_id"})
    ctx.hub.sendToUser(f[column].toString(), "FriendshipUpdated", payload);
}

// Handled requests stop counting as unread for the one who received them.
void settleRequestNotifications(ServiceContext& ctx, const QString& userId, const QString& friendshipId) {
  // The is_read = 0 condition keeps the read_at of notifications that were read earlier.
  ctx.db.exec("UPDATE notifications SET is_read = 1, read_at = ? WHERE user_id = ? AND friendship_id = ? AND "
              "is_read = 0",
              {nowIso(), userId, friendshipId});
  publishNotificationCounts(ctx, userId);
}

QString displayName(ServiceContext& ctx, const QString& userId) {
  return ctx.db.scalar("SELECT display_name FROM users WHERE id = ?", {userId}).toString();
}

HttpResponse overview(ServiceContext& ctx, HttpRequest& req) {
  const QString me = req.userId;
  QJsonArray friends, incoming, outgoing, blocked, blockedBy;
  // Rejected rows are left out, so neither side sees a rejected request here.
  for (const Row& f : ctx.db.rows("SELECT * FROM friendships WHERE (requester_id = ? OR addressee_id = ?) "
                                  "AND status IN ('accepted', 'pending') ORDER BY created_at",
                                  {me, me})) {
    const bool mine = f["requester_id"].toString() == me;
    // The caller can be on either side of the row. If A asked B and it is still pending, A gets B
    // under outgoing and B gets A under incoming.
    const QString otherId = mine ? f["addressee_id"].toString() : f["requester_id"].toString();
    const Row other = *ctx.db.row("SELECT * FROM users WHERE id = ?", {otherId});
    if (f["status"].toString() == QLatin1String("accepted")) {
      QJsonObject entry = userBrief(ctx, other);
      const QString direct = directConversationId(ctx.db, me, otherId);
      entry.insert("directConversationId", direct.isEmpty() ? QJsonValue() : QJsonValue(direct));
      // responded_at is the moment of acceptance, while created_at is that of the request.
      entry.insert("friendsSince", f["responded_at"].toString());
      friends.append(entry);
    } else {
      (mine ? outgoing : incoming)
          .append(QJsonObject{{"id", f["id"].toString()},
                              {"user", userBrief(ctx, other)},
                              {"createdAt", f["created_at"].toString()}});
    }
  }
  const auto blockList = [&](const char* sql, QJsonArray& out) {
    for (const Row& u : ctx.db.rows(sql, {me})) {
      QJsonObject entry = userBrief(ctx, u);
      // The status from userBrief is taken out, so neither side of a block gets the other's status
      // from these lists.
      entry.remove("status");
      entry.insert("blockedAt", u["blocked_at"].toString());
      out.append(entry);
    }
  };
  blockList("SELECT u.*, b.created_at AS blocked_at FROM blocks b JOIN users u ON u.id = b.blocked_id WHERE "
            "b.blocker_id = ? ORDER BY b.created_at",
            blocked);
  blockList("SELECT u.*, b.created_at AS blocked_at FROM blocks b JOIN users u ON u.id = b.blocker_id WHERE "
            "b.blocked_id = ? ORDER BY b.created_at",
            blockedBy);
  return HttpResponse::json(QJsonObject{{"friends", friends},
                                        {"incomingRequests", incoming},
                                        {"outgoingRequests", outgoing},
                                        {"blockedUsers", blocked},
                                        {"blockedByUsers", blockedBy}});
}

HttpResponse search(ServiceContext& ctx, HttpRequest& req) {
  // Lowered to match LOWER() in the query, and trimmed first so that blanks do not count towards
  // the minimum length: " a " is one character and is refused.
  const QString q = req.queryValue("q").trimmed().toLower();
  if (q.size() < 2)
    throw badRequest("friends.search_query_too_short", "Search needs at least 2 characters.",
                     {{"minLength", 2}});
  if (q.size() > 64)
    throw badRequest(kInvalid, "The search text is too long.");
  QString pattern = q;
  // The backslash has to be doubled first, otherwise the ones added for % and _ would be doubled
  // too. "a_b" becomes "%a\_b%", which finds a literal underscore.
  pattern.replace('\\', "\\\\").replace('%', "\\%").replace('_', "\\_");
  pattern = '%' + pattern + '%';
  // People who blocked the caller do not show up.
  QJsonArray out;
  for (const Row& u : ctx.db.rows(
           "SELECT * FROM users WHERE id <> ? AND is_bot = 0 AND platform_revoked_at IS NULL AND "
           "(LOWER(username) LIKE ? ESCAPE '\\' OR LOWER(display_name) LIKE ? ESCAPE '\\') AND NOT EXISTS "
           "(SELECT 1 FROM blocks WHERE blocker_id = users.id AND blocked_id = ?) ORDER BY username LIMIT 25",
           {req.userId, pattern, pattern, req.userId})) {
    const QString otherId = u["id"].toString();
    QString state = QStringLiteral("none");
    // Stays null except for pending requests, where the client needs the id to accept, reject or
    // cancel.
    QJsonValue friendshipId;
    // The caller's own block decides the state before any friendship is looked at. Blocks in the
    // other direction were already excluded by the query.
    if (hasBlocked(ctx.db, req.userId, otherId)) {
      state = QStringLiteral("blocked");
    } else if (const auto f = ctx.db.row("SELECT * FROM friendships WHERE pair_key = ?",
                                         {pairKey(req.userId, otherId)})) {
      const QString status = f->value("status").toString();
      const bool mine = f->value("requester_id").toString() == req.userId;
      if (status == QLatin1String("accepted")) {
        state = QStringLiteral("friends");
      } else if (status == QLatin1String("pending")) {
        state = mine ? QStringLiteral("outgoing") : QStringLiteral("incoming");
        friendshipId = f->value("id").toString();
      } else if (mine) {
        // Only the person whose request was rejected sees this state; the one who rejected it sees
        // "none".
        state = QStringLiteral("rejected");
      }
    }
    QJsonObject entry = userBrief(ctx, u);
    entry.insert("relationshipState", state);
    entry.insert("friendshipId", friendshipId);
    out.append(entry);
  }
  return HttpResponse::json(out);
}

HttpResponse sendRequest(ServiceContext& ctx, HttpRequest& req) {
  const JsonBody body(req, kInvalid);
  const QString targetId = body.requiredString("targetUserId", kInvalid);
  const Row target = requireUser(ctx, targetId, "friends.user_not_found");
  if (targetId == req.userId || target["is_bot"].toBool())
    throw badRequest("friends.target_invalid", "You cannot send this user a friend request.");
  if (isBlockedEither(ctx.db, req.userId, targetId))
    throw forbidden("friends.blocked", "One of you has blocked the other.");
  // Reading the pair's row and writing its new state share one transaction, because the branch
  // taken depends on what was read.
  Transaction tx(ctx.db);
  const auto existing =
      ctx.db.row("SELECT * FROM friendships WHERE pair_key = ?", {pairKey(req.userId, targetId)});
  QString id;
  bool accepted = false;
  if (existing && existing->value("status").toString() == QLatin1String("accepted"))
    throw conflict("friends.already_friends", "You are already friends.");
  if (existing && existing->value("status").toString() == QLatin1String("pending")) {
    if (existing->value("requester_id").toString() == req.userId)
      throw conflict("friends.request_exists", "The request is already pending.");
    // Both asked: that is an acceptance.
    id = existing->value("id").toString();
    // The row keeps its direction: if A asked first and B asks now, A stays the requester.
    ctx.db.exec("UPDATE friendships SET status = 'accepted', responded_at = ? WHERE id = ?", {nowIso(), id});
    accepted = true;
  } else if (existing) {
    id = existing->value("id").toString();
    // Accepted and pending are handled above, which leaves a rejected row. It is reused under the
    // same id. Both sides are rewritten because the new sender may be the one who rejected before,
    // and responded_at is cleared because the new request has no answer yet.
    ctx.db.exec(
        "UPDATE friendships SET requester_id = ?, addressee_id = ?, status = 'pending', created_at = ?, "
        "responded_at = NULL WHERE id = ?",
        {req.userId, targetId, nowIso(), id});
  } else {
    id = newId();
    ctx.db.exec(
        "INSERT INTO friendships (id, pair_key, requester_id, addressee_id, status, created_at) VALUES "
        "(?, ?, ?, ?, 'pending', ?)",
        {id, pairKey(req.userId, targetId), req.userId, targetId, nowIso()});
  }
  tx.commit();
  // Read back after the commit, so event and response show the stored state whichever branch ran.
  const Row f = *ctx.db.row("SELECT * FROM friendships WHERE id = ?", {id});
  publishFriendship(ctx, f, f["status"].toString());
  NotificationDraft d;
  d.actorId = req.userId;
  d.friendshipId = id;
  if (accepted) {
    // In this case the caller was the addressee, so the unread request notification is theirs.
    settleRequestNotifications(ctx, req.userId, id);
    d.userId = targetId;
    d.type = QStringLiteral("friend_request_accepted");
    d.title = QStringLiteral("%1 accepted your friend request").arg(displayName(ctx, req.userId));
  } else {
    d.userId = targetId;
    d.type = QStringLiteral("friend_request_received");
    d.title = QStringLiteral("%1 sent you a friend request").arg(displayName(ctx, req.userId));
  }
  createNotification(ctx, d);
  // A new or renewed request gives 201; completing the other side's request gives 200.
  return HttpResponse::json(friendshipJson(ctx, f), accepted ? 200 : 201);
}

// A pending request the caller received (`asAddressee`) or sent; 404 otherwise.
Row pendingRequest(ServiceContext& ctx, const HttpRequest& req, bool asAddressee) {
  // The user condition is part of the query, so a request that is unknown, already answered or
  // seen from the wrong side gives one and the same error.
  const auto f =
      ctx.db.row(QStringLiteral("SELECT * FROM friendships WHERE id = ? AND status = 'pending' AND ") +
                     (asAddressee ? "addressee_id = ?" : "requester_id = ?"),
                 {req.param("friendshipId"), req.userId});
  if (!f)
    throw notFound("friends.request_not_found", "Friend request not found.");
  return *f;
}

HttpResponse accept(ServiceContext& ctx, HttpRequest& req) {
  const Row pending = pendingRequest(ctx, req, true);
  const QString id = pending["id"].toString();
  ctx.db.exec("UPDATE friendships SET status = 'accepted', responded_at = ? WHERE id = ?", {nowIso(), id});
  // Read again because friendshipJson takes the status from the row, and the earlier copy would
  // still say 'pending' in the response.
  const Row f = *ctx.db.row("SELECT * FROM friendships WHERE id = ?", {id});
  publishFriendship(ctx, f, "accepted");
  settleRequestNotifications(ctx, req.userId, id);
  NotificationDraft d;
  d.userId = f["requester_id"].toString();
  d.type = QStringLiteral("friend_request_accepted");
  d.actorId = req.userId;
  d.friendshipId = id;
  d.title = QStringLiteral("%1 accepted your friend request").arg(displayName(ctx, req.userId));
  createNotification(ctx, d);
  return HttpResponse::json(friendshipJson(ctx, f));
}

HttpResponse reject(ServiceContext& ctx, HttpRequest& req) {
  const Row pending = pendingRequest(ctx, req, true);
  // The row is kept, not deleted: search shows the state to the requester, and sendRequest reuses
  // the row if either side asks again.
  ctx.db.exec("UPDATE friendships SET status = 'rejected', responded_at = ? WHERE id = ?",
              {nowIso(), pending["id"]});
  publishFriendship(ctx, pending, "rejected");
  settleRequestNotifications(ctx, req.userId, pending["id"].toString());
  return HttpResponse::noContent();
}

HttpResponse cancel(ServiceContext& ctx, HttpRequest& req) {
  const Row pending = pendingRequest(ctx, req, false);
  ctx.db.exec("DELETE FROM friendships WHERE id = ?", {pending["id"]});
  publishFriendship(ctx, pending, "cancelled");
  // Unlike in accept and reject, the caller is the requester here, so the notification to settle
  // belongs to the addressee.
  settleRequestNotifications(ctx, pending["addressee_id"].toString(), pending["id"].toString());
  return HttpResponse::noContent();
}

// Each side gets the other's id, so a client can drop that entry directly. Both unfriending and
// blocking use it.
void publishRemoved(ServiceContext& ctx, const QString& a, const QString& b) {
  ctx.hub.sendToUser(a, "FriendshipRemoved", {{"userId", b}});
  ctx.hub.sendToUser(b, "FriendshipRemoved", {{"userId", a}});
}

HttpResponse removeFriend(ServiceContext& ctx, HttpRequest& req) {
  const QString otherId = req.param("userId");
  // The status condition keeps this route from deleting a pending or rejected row; those count as
  // not being friends.
  if (ctx.db
          .exec("DELETE FROM friendships WHERE pair_key = ? AND status = 'accepted'",
                {pairKey(req.userId, otherId)})
          .numRowsAffected() == 0)
    throw notFound("friends.not_friends", "You are not friends.");
  publishRemoved(ctx, req.userId, otherId);
  return HttpResponse::noContent();
}

// Both sides get the same payload. userId is the one who blocks, so a receiver compares it with
// their own id to learn which side they are on.
void publishBlock(ServiceContext& ctx, const QString& blocker, const QString& blocked, bool isBlocked) {
  const QJsonObject payload{{"userId", blocker}, {"targetUserId", blocked}, {"isBlocked", isBlocked}};
  ctx.hub.sendToUser(blocker, "UserBlockUpdated", payload);
  ctx.hub.sendToUser(blocked, "UserBlockUpdated", payload);
}

HttpResponse block(ServiceContext& ctx, HttpRequest& req) {
  const JsonBody body(req, kInvalid);
  const QString targetId = body.requiredString("targetUserId", kInvalid);
  requireUser(ctx, targetId, "friends.user_not_found");
  if (targetId == req.userId)
    throw badRequest("friends.target_invalid", "You cannot block yourself.");
  Transaction tx(ctx.db);
  // Has to be read before the delete below, which removes the row it depends on; it decides
  // whether FriendshipRemoved goes out.
  const bool wereFriends = areFriends(ctx.db, req.userId, targetId);
  // Blocking the same user again is ignored instead of failing, and the call still answers with
  // isBlocked true.
  ctx.db.exec("INSERT OR IGNORE INTO blocks (blocker_id, blocked_id, created_at) VALUES (?, ?, ?)",
              {req.userId, targetId, nowIso()});
  // A block ends the friendship and any open request.
  ctx.db.exec("DELETE FROM friendships WHERE pair_key = ?", {pairKey(req.userId, targetId)});
  tx.commit();
  if (wereFriends)
    publishRemoved(ctx, req.userId, targetId);
  publishBlock(ctx, req.userId, targetId, true);
  return HttpResponse::json(QJsonObject{{"userId", targetId}, {"isBlocked", true}});
}

HttpResponse unblock(ServiceContext& ctx, HttpRequest& req) {
  const QString targetId = req.param("userId");
  // Removes the caller's own block and nothing else: a block by the other person stays in force,
  // and a friendship that the block ended does not come back.
  if (ctx.db.exec("DELETE FROM blocks WHERE blocker_id = ? AND blocked_id = ?", {req.userId, targetId})
          .numRowsAffected() == 0)
    throw notFound("friends.block_not_found", "This user is not blocked.");
  publishBlock(ctx, req.userId, targetId, false);
  return HttpResponse::noContent();
}

} // namespace

void registerFriendRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  // The inner lambda copies fn and refers to ctx itself, so handlers stay valid after this helper
  // goes out of scope; ctx must live as long as the router.
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("GET", "/api/friends", overview);
  route("GET", "/api/friends/search", search);
  route("POST", "/api/friends/requests", sendRequest);
  route("POST", "/api/friends/requests/{friendshipId}/accept", accept);
  route("POST", "/api/friends/requests/{friendshipId}/reject", reject);
  route("DELETE", "/api/friends/requests/{friendshipId}", cancel);
  route("DELETE", "/api/friends/{userId}", removeFriend);
  route("POST", "/api/friends/blocks", block);
  route("DELETE", "/api/friends/blocks/{userId}", unblock);
}

} // namespace murmela::service
