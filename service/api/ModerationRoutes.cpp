/*
 * Serves the moderation endpoints of a server: mutes, timeouts, bans, kicks, voice moves, and the
 * ban and log listings. Handlers that act on a member first call requireTarget, which settles who
 * asks, who is meant and whether the one may act on the other; lifting a ban checks a plain
 * permission instead. They then change the database, write a moderation_logs row and push hub
 * events so that clients update. Refusals are thrown, so a handler that reaches its end answers
 * 204, or JSON for the two listings.
 */
#include "Conversations.h"
#include "Events.h"
#include "Records.h"
#include "Routes.h"
#include "Voice.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"
#include "hub/ChatHub.h"
#include "media/MediaGateway.h"

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("moderation.request_invalid");
// 28 days, which is 40320 minutes.
constexpr qint64 kMaxTimeoutMinutes = 28 * 24 * 60;

using Check = bool (*)(const ServerAccess*, const QString&, const MemberRecord*, const MemberRecord&,
                       const QList<RoleRecord>&);

// The moderator's scope and the target, after the role-hierarchy check of the shared module.
struct Target {
  ServerScope scope;
  QString userId;
};

// Checks run in a fixed order: the requester's membership, the target's existence, then the check
// passed in. With mustBeMember false the target needs only a user account, which lets a ban reach
// someone who has left or never joined.
Target requireTarget(ServiceContext& ctx, const HttpRequest& req, Check check, bool mustBeMember = true) {
  Target t{requireMember(ctx, req.param("id"), req.userId), req.param("userId")};
  if (mustBeMember && !isMember(ctx.db, t.scope.serverId, t.userId))
    throw notFound("moderation.member_not_found", "Member not found.");
  if (!mustBeMember && !ctx.db.exists("SELECT 1 FROM users WHERE id = ?", {t.userId}))
    throw notFound("moderation.member_not_found", "Member not found.");
  const ServerAccess access = t.scope.access();
  // In the ban case the target may have no member row, so loadMember has to cope with that.
  const MemberRecord target = loadMember(ctx.db, t.scope.serverId, t.userId);
  if (!check(&access, req.userId, &t.scope.member, target, t.scope.roles))
    throw forbidden("common.forbidden", "You cannot do this to that member.");
  return t;
}

// Writes through ctx.db, so inside an open transaction the row commits or falls with the change it
// records. The reason goes into the table but not into the process log.
void log(ServiceContext& ctx, const Target& t, const QString& actorId, const QString& action,
         const QVariant& reason = {}) {
  ctx.db.exec(
      "INSERT INTO moderation_logs (id, server_id, action_type, actor_id, target_id, reason, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {newId(), t.scope.serverId, action, actorId, t.userId, reason, nowIso()});
  qInfo().noquote() << "[moderation]" << action << "on" << t.userId << "in" << t.scope.serverId;
}

QVariant readReason(const JsonBody& body) {
  const QString reason = body.optionalString("reason").value_or(QString()).trimmed();
  // Measured after trimming: 500 characters pass, 501 do not. A blank reason becomes NULL, the
  // same as none.
  if (reason.size() > 500)
    body.invalid("reason");
  return reason.isEmpty() ? QVariant() : QVariant(reason);
}

// What differs between the voice mute and the text mute of a member.
struct MuteKind {
  // One name serves both directions, so the body key and the event key cannot drift apart.
  const char* field;  // in the body and in the pushed event
  const char* column; // of members; fixed here, never taken from input
  const char* onAction;
  const char* offAction;
  const char* event;
  bool voice; // our media gateway enforces it
};

constexpr MuteKind kVoiceMute{"isMuted", "is_muted", "mute", "unmute", "ServerMuteStateChanged", true};
// No gateway is involved here: the column takes effect when requireNotSilenced reads it before a
// message is written.
constexpr MuteKind kTextMute{
    "isTextMuted", "is_text_muted", "text_mute", "text_unmute", "ServerTextMuteStateChanged", false};

// Handles muting and unmuting alike; the body's flag picks the direction and the log action.
// Repeating the current state is not an error: it is logged and announced again.
HttpResponse setMuted(ServiceContext& ctx, HttpRequest& req, const MuteKind& kind) {
  const Target t = requireTarget(ctx, req, canMute);
  const JsonBody body(req, kInvalid);
  // There is no default: a body without the flag is refused, since guessing could mute or unmute
  // by accident.
  const auto muted = body.optionalBool(kind.field);
  if (!muted)
    body.invalid(kind.field);
  // A placeholder can bind values but not a column name, so the name is spliced in from the
  // MuteKind constant.
  ctx.db.exec(QStringLiteral("UPDATE members SET %1 = ? WHERE server_id = ? AND user_id = ?")
                  .arg(QLatin1String(kind.column)),
              {*muted, t.scope.serverId, t.userId});
  log(ctx, t, req.userId, *muted ? kind.onAction : kind.offAction);
  // The member's own client mutes itself on the event; the gateway does not rely on it.
  if (kind.voice && ctx.media)
    ctx.media->setServerMuted(t.scope.serverId, t.userId, *muted);
  // The exact flag goes to the target alone; the server event after it tells the others that the
  // member list changed.
  ctx.hub.sendToUser(t.userId, kind.event, {{"serverId", t.scope.serverId}, {kind.field, *muted}});
  publishServerEvent(ctx, t.scope.serverId, "ServerMembersChanged");
  return HttpResponse::noContent();
}

HttpResponse mute(ServiceContext& ctx, HttpRequest& req) {
  return setMuted(ctx, req, kVoiceMute);
}

HttpResponse textMute(ServiceContext& ctx, HttpRequest& req) {
  return setMuted(ctx, req, kTextMute);
}

// A null until means the timeout was cleared. A target who is in the server's group can receive
// the event twice, so it carries the full state rather than a change.
void publishTimeout(ServiceContext& ctx, const Target& t, const QVariant& until) {
  ctx.hub.sendToServer(
      t.scope.serverId, "ServerTimeoutStateChanged",
      {{"serverId", t.scope.serverId}, {"userId", t.userId}, {"timedOutUntil", nullable(until)}});
  // The member may not share a hub group with the server right now; the own client must still learn.
  ctx.hub.sendToUser(
      t.userId, "ServerTimeoutStateChanged",
      {{"serverId", t.scope.serverId}, {"userId", t.userId}, {"timedOutUntil", nullable(until)}});
}

HttpResponse applyTimeout(ServiceContext& ctx, HttpRequest& req) {
  const Target t = requireTarget(ctx, req, canTimeout);
  const JsonBody body(req, kInvalid);
  const auto minutes = body.optionalNumber("durationMinutes");
  const auto untilText = body.optionalString("untilUtc");
  const auto invalid = [] {
    return badRequest("moderation.timeout_duration_invalid", "The timeout duration is not valid.");
  };
  // The two sides are equal when both fields are present or both are missing, so exactly one of
  // them must be given.
  if (minutes.has_value() == untilText.has_value())
    throw invalid();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  QDateTime until;
  if (minutes) {
    // The range is tested first, so the cast to qint64 only sees values that fit. A fraction such
    // as 1.5 differs from its cast, 1, and is refused.
    if (*minutes < 1 || *minutes > kMaxTimeoutMinutes || *minutes != qint64(*minutes))
      throw invalid();
    until = now.addSecs(qint64(*minutes) * 60);
  } else {
    until = QDateTime::fromString(*untilText, Qt::ISODateWithMs);
    // The same limit in seconds: 40320 * 60 = 2419200. A time equal to now is refused too.
    if (!until.isValid() || until <= now || now.secsTo(until) > kMaxTimeoutMinutes * 60)
      throw invalid();
  }
  // Formatted with isoTime because requireNotSilenced compares this column as text with the
  // current time.
  const QString stored = isoTime(until);
  ctx.db.exec("UPDATE members SET timed_out_until = ? WHERE server_id = ? AND user_id = ?",
              {stored, t.scope.serverId, t.userId});
  log(ctx, t, req.userId, "timeout", readReason(body));
  // The stored column alone does not end a voice session that is already running.
  leaveServerVoice(ctx, t.scope.serverId, t.userId);
  publishTimeout(ctx, t, stored);
  return HttpResponse::noContent();
}

// Does not ask whether a timeout was set: clearing none still answers 204, with a log entry and an
// event.
HttpResponse clearTimeout(ServiceContext& ctx, HttpRequest& req) {
  const Target t = requireTarget(ctx, req, canTimeout);
  ctx.db.exec("UPDATE members SET timed_out_until = NULL WHERE server_id = ? AND user_id = ?",
              {t.scope.serverId, t.userId});
  log(ctx, t, req.userId, "timeout_cleared");
  publishTimeout(ctx, t, QVariant());
  return HttpResponse::noContent();
}

// Removes the member (roles go with the membership) and takes them out of the server's voice.
void removeMembership(ServiceContext& ctx, const Target& t) {
  // Matches no row when a ban hits someone who is not a member; the steps below run all the same.
  ctx.db.exec("DELETE FROM members WHERE server_id = ? AND user_id = ?", {t.scope.serverId, t.userId});
  // Must follow the delete, or access could be worked out again from a membership that is about to
  // go.
  ctx.hub.invalidateAccess();
  leaveServerVoice(ctx, t.scope.serverId, t.userId);
}

void publishBan(ServiceContext& ctx, const Target& t, bool active) {
  const QJsonObject payload{{"serverId", t.scope.serverId}, {"userId", t.userId}, {"isActive", active}};
  // Sent to the user directly because a ban has already removed the membership when this runs.
  ctx.hub.sendToUser(t.userId, "ServerBanStateChanged", payload);
  ctx.hub.sendToServer(t.scope.serverId, "ServerBanStateChanged", payload);
}

HttpResponse ban(ServiceContext& ctx, HttpRequest& req) {
  const Target t = requireTarget(ctx, req, canBan, false);
  const JsonBody body(req, kInvalid);
  // A missing flag counts as true. False is refused, because lifting a ban has its own DELETE
  // route.
  if (body.optionalBool("isActive").value_or(true) == false)
    body.invalid("isActive");
  // Read before the transaction opens, so a reason that is too long is refused before anything is
  // written.
  const QVariant reason = readReason(body);
  Transaction tx(ctx.db);
  // An active ban is left as it is, with its first actor and reason, so a repeated ban adds no
  // second active row. The log still records the new attempt with its own reason.
  if (!ctx.db.exists("SELECT 1 FROM bans WHERE server_id = ? AND user_id = ? AND is_active = 1",
                     {t.scope.serverId, t.userId}))
    ctx.db.exec(
        "INSERT INTO bans (id, server_id, user_id, actor_id, reason, is_active, created_at) VALUES (?, ?, ?, "
        "?, ?, 1, ?)",
        {newId(), t.scope.serverId, t.userId, req.userId, reason, nowIso()});
  // Has to be asked before removeMembership deletes the row; afterwards the answer would always be
  // no.
  const bool wasMember = isMember(ctx.db, t.scope.serverId, t.userId);
  removeMembership(ctx, t);
  log(ctx, t, req.userId, "ban", reason);
  tx.commit();
  // Events wait for the commit, so clients are not told of a ban that failed to be stored.
  publishBan(ctx, t, true);
  if (wasMember)
    publishServerEvent(ctx, t.scope.serverId, "ServerMembersChanged");
  return HttpResponse::noContent();
}

// Needs BanMembers but makes no role comparison with the target, unlike the handlers built on
// requireTarget. It does not restore the membership.
HttpResponse liftBan(ServiceContext& ctx, HttpRequest& req) {
  Target t{requireMember(ctx, req.param("id"), req.userId), req.param("userId")};
  requireServerPermission(t.scope, Permission::BanMembers);
  // The update doubles as the lookup: no row changed means there was no active ban. The row stays
  // with lifted_at set, so the ban listing can still show it.
  if (ctx.db
          .exec("UPDATE bans SET is_active = 0, lifted_at = ? WHERE server_id = ? AND user_id = ? AND "
                "is_active = 1",
                {nowIso(), t.scope.serverId, t.userId})
          .numRowsAffected() == 0)
    throw notFound("moderation.ban_not_found", "No active ban for this user.");
  log(ctx, t, req.userId, "ban_lifted");
  publishBan(ctx, t, false);
  return HttpResponse::noContent();
}

// Ends the membership without writing a ban row. The target gets ServerRemoved, while the
// remaining members are told that the list changed.
HttpResponse kick(ServiceContext& ctx, HttpRequest& req) {
  const Target t = requireTarget(ctx, req, canKick);
  removeMembership(ctx, t);
  log(ctx, t, req.userId, "kick");
  ctx.hub.sendToUser(t.userId, "ServerRemoved", {{"serverId", t.scope.serverId}});
  publishServerEvent(ctx, t.scope.serverId, "ServerMembersChanged");
  return HttpResponse::noContent();
}

HttpResponse move(ServiceContext& ctx, HttpRequest& req) {
  const Target t = requireTarget(ctx, req, canMove);
  const JsonBody body(req, kInvalid);
  const QString channelId = body.requiredString("channelId", "moderation.move_target_channel_not_found");
  // Matching on server_id as well makes a channel of another server answer 404, like one that does
  // not exist.
  const auto channel =
      ctx.db.row("SELECT * FROM channels WHERE id = ? AND server_id = ?", {channelId, t.scope.serverId});
  if (!channel)
    throw notFound("moderation.move_target_channel_not_found", "The target voice channel no longer exists.");
  if (channel->value("type").toString() != QLatin1String("voice"))
    throw badRequest("moderation.move_target_channel_invalid",
                     "Members can only be moved to a voice channel.");
  // The target must be in a channel of this very server; voice of another scope or on another
  // server is refused. The room found here becomes fromChannelId in the event.
  const auto presence = ctx.voice.presenceOf(t.userId);
  if (!presence || presence->scope != QLatin1String("channel") || presence->serverId != t.scope.serverId)
    throw badRequest("moderation.move_target_member_not_in_voice", "This member is not in a voice channel.");
  // Records the request, not its outcome: the rejoin that follows may still be refused.
  log(ctx, t, req.userId, "move");
  // The member's client rejoins; its join is checked like any other.
  ctx.hub.sendToUser(
      t.userId, "VoiceChannelMoveRequested",
      {{"serverId", t.scope.serverId}, {"fromChannelId", presence->roomId}, {"toChannelId", channelId}});
  return HttpResponse::noContent();
}

HttpResponse bans(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::BanMembers);
  QJsonArray out;
  // Returns lifted bans along with active ones, newest first; isActive and liftedAt tell them
  // apart.
  for (const Row& b :
       ctx.db.rows("SELECT b.*, u.username, u.display_name, a.display_name AS actor_display_name FROM "
                   "bans b JOIN users u ON u.id = b.user_id JOIN users a ON a.id = b.actor_id WHERE "
                   "b.server_id = ? ORDER BY b.created_at DESC",
                   {scope.serverId}))
    out.append(QJsonObject{{"id", b["id"].toString()},
                           {"userId", b["user_id"].toString()},
                           {"username", b["username"].toString()},
                           {"displayName", b["display_name"].toString()},
                           {"actorDisplayName", b["actor_display_name"].toString()},
                           {"reason", nullable(b["reason"])},
                           {"isActive", b["is_active"].toBool()},
                           {"createdAt", b["created_at"].toString()},
                           {"liftedAt", nullable(b["lifted_at"])}});
  return HttpResponse::json(out);
}

HttpResponse logs(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  bool allowed = false;
  // Holding any one of these five permissions is enough to read the log.
  for (Permission p : {Permission::ManageRoles, Permission::KickMembers, Permission::MuteMembers,
                       Permission::BanMembers, Permission::TimeoutMembers})
    allowed |= scope.permissions.has(p);
  // KickMembers is among the five just found missing, so this call is sure to refuse and serves to
  // raise the usual permission error.
  if (!allowed)
    requireServerPermission(scope, Permission::KickMembers);
  QJsonArray out;
  // Entries with the same created_at are ordered by rowid, the later insert first, so their order
  // stays stable. The list stops at the newest 200.
  for (const Row& l :
       ctx.db.rows("SELECT l.*, a.display_name AS actor_name, t.display_name AS target_name FROM "
                   "moderation_logs l JOIN users a ON a.id = l.actor_id JOIN users t ON t.id = "
                   "l.target_id WHERE l.server_id = ? ORDER BY l.created_at DESC, l.rowid DESC LIMIT 200",
                   {scope.serverId}))
    out.append(QJsonObject{{"id", l["id"].toString()},
                           {"actionType", l["action_type"].toString()},
                           {"actorDisplayName", l["actor_name"].toString()},
                           {"targetDisplayName", l["target_name"].toString()},
                           {"reason", nullable(l["reason"])},
                           {"createdAt", l["created_at"].toString()}});
  return HttpResponse::json(out);
}

} // namespace

void registerModerationRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  // The lambda keeps a reference to ctx, so ctx must outlive the router. The names in braces in
  // each path must match what the handlers pass to req.param.
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("PUT", "/api/servers/{id}/members/{userId}/mute", mute);
  route("PUT", "/api/servers/{id}/members/{userId}/text-mute", textMute);
  route("PUT", "/api/servers/{id}/members/{userId}/timeout", applyTimeout);
  route("DELETE", "/api/servers/{id}/members/{userId}/timeout", clearTimeout);
  route("PUT", "/api/servers/{id}/members/{userId}/ban", ban);
  route("DELETE", "/api/servers/{id}/members/{userId}/ban", liftBan);
  route("DELETE", "/api/servers/{id}/members/{userId}", kick);
  route("PUT", "/api/servers/{id}/members/{userId}/voice-channel", move);
  route("GET", "/api/servers/{id}/bans", bans);
  route("GET", "/api/servers/{id}/moderation/logs", logs);
}

} // namespace murmela::service
