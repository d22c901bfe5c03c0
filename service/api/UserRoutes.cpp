/*
 * Lets users read and edit their own account, change their avatar, list usable emojis, view other
 * people's profiles and keep private notes on them. Changes are written to the database first, and
 * the affected people are then told through the hub and profile events. Handlers that change the
 * account finish by reading the row again, so the reply shows what was stored. An avatar change
 * takes two calls, one for an upload session and one to complete it after the file was posted.
 */
#include "Events.h"
#include "Records.h"
#include "Routes.h"
#include "Social.h"
#include "Uploads.h"
#include "http/JsonBody.h"
#include "http/Router.h"
#include "hub/ChatHub.h"

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("users.request_invalid");

// The row is dereferenced directly, so userId must belong to an existing user; the callers pass
// the id of the signed-in one.
HttpResponse me(ServiceContext& ctx, const QString& userId) {
  return HttpResponse::json(userJson(ctx, *ctx.db.row("SELECT * FROM users WHERE id = ?", {userId})));
}

// A partial update: the values start from the stored row, the fields that were sent replace them,
// and one UPDATE writes the whole set. A field left out therefore keeps its value.
HttpResponse updateMe(ServiceContext& ctx, HttpRequest& req) {
  const JsonBody body(req, kInvalid);
  const Row user = *ctx.db.row("SELECT * FROM users WHERE id = ?", {req.userId});
  QString displayName = user["display_name"].toString();
  QVariant aboutMe = user["about_me"], pronouns = user["pronouns"];
  QString status = user["status"].toString();
  bool allowDms = user["allow_dms"].toBool();
  // Testing for the key first lets a request leave the name out, while a name that is sent has to
  // satisfy requiredString.
  if (body.has("displayName")) {
    displayName = body.requiredString("displayName", kInvalid);
    if (displayName.size() > 64)
      body.invalid("displayName");
  }
  if (const auto s = body.optionalString("aboutMe")) {
    // The length limits here count UTF-16 units, so many emojis count as two.
    if (s->size() > 190)
      body.invalid("aboutMe");
    aboutMe = *s;
  }
  // An absent aboutMe means no change, so clearing needs its own flag. It is applied after the
  // text and wins when both are sent.
  if (body.optionalBool("clearAboutMe").value_or(false))
    aboutMe = QVariant();
  if (const auto s = body.optionalString("pronouns")) {
    if (s->size() > 40)
      body.invalid("pronouns");
    pronouns = *s;
  }
  if (body.optionalBool("clearPronouns").value_or(false))
    pronouns = QVariant();
  if (const auto s = body.optionalString("status")) {
    if (!QStringList{"online", "idle", "dnd", "offline"}.contains(*s))
      body.invalid("status");
    status = *s;
  }
  allowDms = body.optionalBool("allowDirectMessagesFromNonFriends").value_or(allowDms);
  ctx.db.exec(
      "UPDATE users SET display_name = ?, about_me = ?, pronouns = ?, status = ?, allow_dms = ? WHERE id = ?",
      {displayName, aboutMe, pronouns, status, allowDms, req.userId});
  // The old row is still in user, so this compares the new status with the one before the update.
  // Someone with no live connection has the choice stored but not announced.
  if (status != user["status"].toString() && ctx.hub.isOnline(req.userId)) {
    // Two events go out for one change: PresenceChanged to the user's audience and
    // FriendPresenceChanged to the accepted friends.
    ctx.hub.sendToAudienceOf(req.userId, "PresenceChanged", {{"userId", req.userId}, {"status", status}});
    publishFriendPresence(ctx, req.userId, status);
  }
  // Only a new display name publishes the profile here; edits to the about text or pronouns alone
  // do not.
  if (displayName != user["display_name"].toString())
    publishProfile(ctx, req.userId);
  return me(ctx, req.userId);
}

// The session and complete routes both build their rules here. takeUpload compares kind and scope,
// so a difference between the two would make each finished avatar upload unfindable.
UploadRules avatarRules(const QString& userId) {
  return {"avatar", userId, "users.avatar_invalid", true};
}

// Builds the profile of another user, or of the caller, with what the two have in common: servers,
// friends and their direct conversation.
HttpResponse profile(ServiceContext& ctx, HttpRequest& req) {
  const QString targetId = req.param("id");
  const auto user = ctx.db.row("SELECT * FROM users WHERE id = ?", {targetId});
  // Only people with some tie (a shared server or conversation, a friendship or request) can look each
  // other up.
  const bool self = targetId == req.userId;
  // The checks run in order and stop at the first tie, so a viewer looking at themselves needs no
  // query. A pending friend request counts in both directions, which lets the person who received
  // it see who is asking.
  const bool tied =
      self ||
      ctx.db.exists("SELECT 1 FROM members a JOIN members b ON a.server_id = b.server_id WHERE a.user_id = ? "
                    "AND b.user_id = ?",
                    {req.userId, targetId}) ||
      ctx.db.exists("SELECT 1 FROM conversation_members a JOIN conversation_members b ON a.conversation_id = "
                    "b.conversation_id WHERE a.user_id = ? AND b.user_id = ?",
                    {req.userId, targetId}) ||
      ctx.db.exists("SELECT 1 FROM friendships WHERE pair_key = ? AND status IN ('accepted', 'pending')",
                    {pairKey(req.userId, targetId)});
  // An unknown id and a user without a tie get the same answer, so the caller cannot find out
  // which ids exist.
  if (!user || !tied)
    throw notFound("users.user_not_found", "User not found.");
  QJsonArray servers;
  // Both queries take two placeholders so that one argument list fits either. For the caller's own
  // profile the ids are equal and the repeated condition changes nothing; the list then holds all
  // their servers.
  const QString sql =
      self ? "SELECT s.id, s.name, s.icon_key FROM servers s JOIN members a ON a.server_id = s.id "
             "WHERE a.user_id = ? AND a.user_id = ?"
           : "SELECT s.id, s.name, s.icon_key FROM servers s JOIN members a ON a.server_id = s.id "
             "JOIN members b ON b.server_id = s.id WHERE a.user_id = ? AND b.user_id = ?";
  // The member count is a separate query for each server in the list.
  for (const Row& s : ctx.db.rows(sql, {req.userId, targetId}))
    servers.append(QJsonObject{
        {"serverId", s["id"].toString()},
        {"name", s["name"].toString()},
        {"iconUrl", s["icon_key"].toString().isEmpty() ? QJsonValue()
                                                       : QJsonValue(mediaUrl(ctx, s["icon_key"].toString()))},
        {"memberCount",
         ctx.db.scalar("SELECT COUNT(*) FROM members WHERE server_id = ?", {s["id"]}).toInt()}});
  // Only the fields picked below are copied out of this object; whatever else userJson puts in it
  // is not sent to the viewer.
  const QJsonObject u = userJson(ctx, *user);
  const bool friends = !self && areFriends(ctx.db, req.userId, targetId);
  // Read only for accepted friends, so a pending or answered request does not show up as a
  // friendship date.
  const QVariant since = friends ? ctx.db.scalar("SELECT responded_at FROM friendships WHERE pair_key = ?",
                                                 {pairKey(req.userId, targetId)})
                                 : QVariant();
  const QJsonValue friendsSince = nullable(since);
  const QString direct = self ? QString() : directConversationId(ctx.db, req.userId, targetId);
  QJsonArray mutualFriends;
  if (!self) {
    // The target's list is fetched once and the viewer's list is filtered by it. With viewer
    // friends A, B, C and target friends B, C, D, the result is B and C in the viewer's order.
    const QStringList theirs = friendIds(ctx.db, targetId);
    for (const QString& id : friendIds(ctx.db, req.userId))
      if (theirs.contains(id)) {
        QJsonObject f = userBrief(ctx, *ctx.db.row("SELECT * FROM users WHERE id = ?", {id}));
        // The brief record carries presence; it is dropped so that a profile does not show the
        // viewer the status of mutual friends.
        f.remove("status");
        mutualFriends.append(f);
      }
  }
  return HttpResponse::json(
      QJsonObject{{"userId", targetId},
                  {"username", u.value("username")},
                  {"displayName", u.value("displayName")},
                  {"avatarUrl", u.value("avatarUrl")},
                  {"status", u.value("status")},
                  {"isBot", user->value("is_bot").toBool()},
                  {"isCurrentUser", self},
                  {"isFriend", friends},
                  {"friendsSince", friendsSince},
                  {"directConversationId", direct.isEmpty() ? QJsonValue() : QJsonValue(direct)},
                  {"mutualServers", servers},
                  {"mutualFriends", mutualFriends}});
}

} // namespace

// The handlers keep a reference to ctx, so it must outlive the router.
void registerUserRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  router.add("GET", "/api/users/me", A::Authenticated, [&ctx](HttpRequest& r) { return me(ctx, r.userId); });
  router.add("PATCH", "/api/users/me", A::Authenticated, [&ctx](HttpRequest& r) { return updateMe(ctx, r); });
  router.add("POST", "/api/users/me/avatar/upload-session", A::Authenticated, [&ctx](HttpRequest& r) {
    return HttpResponse::json(
        createUploadSession(ctx, r.userId, avatarRules(r.userId), JsonBody(r, kInvalid)));
  });
  router.add("POST", "/api/users/me/avatar/complete", A::Authenticated, [&ctx](HttpRequest& r) {
    const JsonBody body(r, kInvalid);
    // Taking the upload and setting avatar_key succeed or fail together; otherwise a failed update
    // would leave the upload consumed with no avatar to show for it. The profile is published
    // after the commit, so nobody is told of a change that could still be rolled back.
    Transaction tx(ctx.db);
    const Row upload = takeUpload(ctx, r.userId, avatarRules(r.userId),
                                  body.requiredString("objectKey", "users.avatar_invalid"));
    ctx.db.exec("UPDATE users SET avatar_key = ? WHERE id = ?", {upload["object_key"], r.userId});
    tx.commit();
    publishProfile(ctx, r.userId);
    return me(ctx, r.userId);
  });
  router.add("DELETE", "/api/users/me/avatar", A::Authenticated, [&ctx](HttpRequest& r) {
    // Only the reference is cleared; the stored object and its uploads row are not touched here.
    ctx.db.exec("UPDATE users SET avatar_key = NULL WHERE id = ?", {r.userId});
    publishProfile(ctx, r.userId);
    return me(ctx, r.userId);
  });
  router.add("GET", "/api/users/me/emojis", A::Authenticated, [&ctx](HttpRequest& r) {
    QJsonArray out;
    // The join on members limits the list to servers the user belongs to. Sorting by name mixes
    // the servers, and server_name tells equal names apart.
    for (const Row& e :
         ctx.db.rows("SELECT e.*, s.name AS server_name FROM emojis e JOIN servers s ON s.id = e.server_id "
                     "JOIN members m ON m.server_id = e.server_id WHERE m.user_id = ? ORDER BY e.name",
                     {r.userId}))
      out.append(emojiJson(ctx, e, true));
    return HttpResponse::json(out);
  });
  router.add("GET", "/api/users/{id}/profile", A::Authenticated,
             [&ctx](HttpRequest& r) { return profile(ctx, r); });
  router.add("GET", "/api/users/{id}/note", A::Authenticated, [&ctx](HttpRequest& r) {
    // Notes are keyed by the caller as owner, so this returns only what the caller wrote; without
    // a note the content is null.
    const QVariant content = ctx.db.scalar(
        "SELECT content FROM user_notes WHERE owner_id = ? AND target_id = ?", {r.userId, r.param("id")});
    return HttpResponse::json(QJsonObject{{"content", nullable(content)}});
  });
  router.add("PUT", "/api/users/{id}/note", A::Authenticated, [&ctx](HttpRequest& r) {
    const JsonBody body(r, kInvalid);
    // Trimmed before the length check, so surrounding spaces do not count towards the 256, and a
    // note of spaces only counts as empty.
    const QString content = body.optionalString("content").value_or(QString()).trimmed();
    if (content.size() > 256)
      body.invalid("content");
    if (!ctx.db.exists("SELECT 1 FROM users WHERE id = ?", {r.param("id")}))
      throw notFound("users.user_not_found", "User not found.");
    // An empty note is removed instead of being stored as an empty string, so reading it back
    // gives null, as if it was never written. Otherwise the insert turns into an update when this
    // owner already has a note on the target.
    if (content.isEmpty())
      ctx.db.exec("DELETE FROM user_notes WHERE owner_id = ? AND target_id = ?", {r.userId, r.param("id")});
    else
      ctx.db.exec(
          "INSERT INTO user_notes (owner_id, target_id, content) VALUES (?, ?, ?) ON CONFLICT (owner_id, "
          "target_id) DO UPDATE SET content = excluded.content",
          {r.userId, r.param("id"), content});
    return HttpResponse::json(
        QJsonObject{{"content", content.isEmpty() ? QJsonValue() : QJsonValue(content)}});
  });
}

} // namespace murmela::service
