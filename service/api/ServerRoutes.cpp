/*
 * Serves the endpoints for servers themselves: listing, creation, settings, icon and background,
 * deletion, leaving, read states and bot commands. Handlers for a given server start with
 * requireMember, which yields the ServerScope that later permission or ownership checks use.
 * Changes to settings are then written, announced with ServerUpdated and answered with a freshly
 * loaded server record. The functions outside the unnamed namespace build a new server with its
 * default role, first member and starting channels.
 */
#include "Events.h"
#include "Records.h"
#include "Routes.h"
#include "Servers.h"
#include "Uploads.h"
#include "Voice.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"
#include "hub/ChatHub.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("moderation.request_invalid");

// Shared by creation and renaming, so both follow the same limit. size() counts UTF-16 units,
// which means that many emoji use up two of the 100.
QString validName(const JsonBody& body) {
  const QString name = body.requiredString("name", "moderation.server_name_required");
  if (name.size() > 100)
    body.invalid("name");
  return name;
}

// Loads the scope anew instead of taking the caller's, so a reply sent after an update shows the
// new values. As membership is checked again here, it also serves the plain GET route without
// further checks.
HttpResponse serverResponse(ServiceContext& ctx, const QString& serverId, const QString& userId) {
  return HttpResponse::json(serverJson(ctx, requireMember(ctx, serverId, userId)));
}

// The query supplies only the ids, in the order the user joined. Each record is then built from
// its own scope, because serverJson needs the caller's access to that server.
HttpResponse listServers(ServiceContext& ctx, HttpRequest& req) {
  QJsonArray out;
  for (const Row& r :
       ctx.db.rows("SELECT s.id FROM servers s JOIN members m ON m.server_id = s.id WHERE m.user_id = ? "
                   "ORDER BY m.joined_at",
                   {req.userId}))
    out.append(serverJson(ctx, requireMember(ctx, r["id"].toString(), req.userId)));
  return HttpResponse::json(out);
}

HttpResponse updateServer(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::ManageServerSettings);
  const JsonBody body(req, kInvalid);
  // validName runs while the arguments are being built, so a rejected name stops the request
  // before the UPDATE is executed.
  ctx.db.exec("UPDATE servers SET name = ? WHERE id = ?", {validName(body), scope.serverId});
  publishServerEvent(ctx, scope.serverId, "ServerUpdated");
  return serverResponse(ctx, scope.serverId, req.userId);
}

HttpResponse setVanity(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::ManageServerSettings);
  const JsonBody body(req, kInvalid);
  const auto raw = body.optionalString("code");
  // Stays null unless a code passes the checks below, so a missing, null or blank code removes the
  // current one.
  QVariant stored;
  if (raw && !raw->trimmed().isEmpty()) {
    // Normalising comes before the checks, so " My-Server " is tested and stored as "my-server".
    const QString code = raw->trimmed().toLower();
    // Dashes may only stand singly between letters or digits: "my-server" matches, while "-abc",
    // "abc-" and "a--b" do not.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9]+(-[a-z0-9]+)*$"));
    if (code.size() < 3 || code.size() > 32)
      throw badRequest("server.vanity_invalid_length", "Vanity code must be 3-32 characters.");
    if (!pattern.match(code).hasMatch())
      throw badRequest("server.vanity_invalid_format", "Vanity code may hold letters, digits and dashes.");
    static const QStringList reserved{"admin",   "api",     "help", "invite",
                                      "murmela", "support", "www",  "settings"};
    if (reserved.contains(code))
      throw badRequest("server.vanity_reserved", "This vanity code is reserved.");
    // The server's own row is left out, so sending its current code again is no conflict. Invite
    // codes are checked as well, so that one code does not stand for both an invite and a server.
    if (ctx.db.exists("SELECT 1 FROM servers WHERE vanity_code = ? AND id <> ?", {code, scope.serverId}) ||
        ctx.db.exists("SELECT 1 FROM invites WHERE code = ?", {code}))
      throw conflict("server.vanity_taken", "This vanity code is taken.");
    stored = code;
  }
  ctx.db.exec("UPDATE servers SET vanity_code = ? WHERE id = ?", {stored, scope.serverId});
  publishServerEvent(ctx, scope.serverId, "ServerUpdated");
  return serverResponse(ctx, scope.serverId, req.userId);
}

// Icon and background share one flow; `column` is fixed by the route, never taken from input.
void registerMediaRoutes(Router& router, ServiceContext& ctx, const QString& segment, const QString& kind,
                         const QString& column) {
  using A = Router::Access;
  // The segment "icon" gives /api/servers/{id}/icon, with /upload-session and /complete below it.
  const QString base = "/api/servers/{id}/" + segment;
  // Holds its own copy of kind, and the handlers copy this lambda and column in turn, because they
  // run long after the references passed to this function are gone.
  auto rules = [kind](const QString& serverId) {
    return UploadRules{kind, serverId, "moderation.server_media_invalid", true};
  };
  router.add("POST", base + "/upload-session", A::Authenticated, [&ctx, rules](HttpRequest& req) {
    const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
    requireServerPermission(scope, Permission::ManageServerSettings);
    return HttpResponse::json(
        createUploadSession(ctx, req.userId, rules(scope.serverId), JsonBody(req, kInvalid)));
  });
  // Second step of the flow: the client names the object from its upload session, takeUpload
  // claims it under the same rules, and the server row then points to it. Rights are checked again
  // since they may have changed since the session was created.
  router.add("POST", base + "/complete", A::Authenticated, [&ctx, rules, column](HttpRequest& req) {
    const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
    requireServerPermission(scope, Permission::ManageServerSettings);
    const JsonBody body(req, kInvalid);
    // Claiming the upload and storing its key share one transaction, so a failure between them
    // does not commit a claimed upload that no server uses.
    Transaction tx(ctx.db);
    const Row upload = takeUpload(ctx, req.userId, rules(scope.serverId),
                                  body.requiredString("objectKey", "moderation.server_media_invalid"));
    // SQL placeholders stand for values, not for column names, so the column has to be joined into
    // the text.
    ctx.db.exec("UPDATE servers SET " + column + " = ? WHERE id = ?", {upload["object_key"], scope.serverId});
    tx.commit();
    publishServerEvent(ctx, scope.serverId, "ServerUpdated");
    return serverResponse(ctx, scope.serverId, req.userId);
  });
  router.add("DELETE", base, A::Authenticated, [&ctx, column](HttpRequest& req) {
    const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
    requireServerPermission(scope, Permission::ManageServerSettings);
    ctx.db.exec("UPDATE servers SET " + column + " = NULL WHERE id = ?", {scope.serverId});
    publishServerEvent(ctx, scope.serverId, "ServerUpdated");
    return serverResponse(ctx, scope.serverId, req.userId);
  });
}

// Ownership decides here, not a permission, so a role with wide rights is not enough to delete the
// server.
HttpResponse deleteServer(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  if (scope.ownerId != req.userId)
    throw forbidden("common.forbidden", "Only the owner can delete the server.");
  // The list is fetched up front because it is needed for the notices sent after the server row is
  // gone. Voice participants are likewise taken out while the server still exists.
  const QList<Row> members = ctx.db.rows("SELECT user_id FROM members WHERE server_id = ?", {scope.serverId});
  for (const VoicePresence& p : ctx.voice.inServer(scope.serverId))
    leaveVoice(ctx, p.userId);
  ctx.db.exec("DELETE FROM servers WHERE id = ?", {scope.serverId});
  // Cached access is dropped after the DELETE; doing it earlier would allow it to be filled again
  // from rows that are about to go.
  ctx.hub.invalidateAccess();
  for (const Row& m : members)
    ctx.hub.sendToUser(m["user_id"].toString(), "ServerRemoved", {{"serverId", scope.serverId}});
  qInfo().noquote() << "[service] server" << scope.serverId << "deleted";
  return HttpResponse::noContent();
}

// The owner is turned away, since leaving would keep owner_id pointing to someone who is no longer
// a member. For others the membership row goes first, then their voice presence in this server,
// and only then are the notices sent.
HttpResponse leaveServer(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  if (scope.ownerId == req.userId)
    throw badRequest("moderation.owner_cannot_leave", "The owner cannot leave the server.");
  ctx.db.exec("DELETE FROM members WHERE server_id = ? AND user_id = ?", {scope.serverId, req.userId});
  leaveServerVoice(ctx, scope.serverId, req.userId);
  publishServerEvent(ctx, scope.serverId, "ServerMembersChanged");
  // The user's other sessions drop the server too.
  ctx.hub.sendToUser(req.userId, "ServerRemoved", {{"serverId", scope.serverId}});
  return HttpResponse::noContent();
}

HttpResponse readStates(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  QJsonArray out;
  for (const Row& c :
       ctx.db.rows("SELECT * FROM channels WHERE server_id = ? AND type = 'text' ORDER BY position",
                   {scope.serverId})) {
    // Channels the caller cannot view are left out altogether, so the reply does not reveal their
    // ids or activity.
    if (!channelPermissions(ctx.db, scope, c).has(Permission::ViewChannel))
      continue;
    const QString channelId = c["id"].toString();
    // The LEFT JOIN keeps the read state even if the message it names no longer has a row;
    // lastReadAt is still reported then, but seq comes back as NULL.
    const auto state =
        ctx.db.row("SELECT r.last_read_message_id, r.last_read_at, m.seq FROM read_states r LEFT JOIN "
                   "messages m ON m.id = r.last_read_message_id WHERE r.user_id = ? AND r.channel_id = ?",
                   {req.userId, channelId});
    // Without a read state, or with a NULL seq, counting starts from 0. With the last read message
    // at seq 40, the caller's own at 41 and others' at 42 and 43, the unread count is 2 and the
    // first unread is 42.
    const qint64 afterSeq = state ? state->value("seq").toLongLong() : 0;
    // Sorted by seq so that the first row is the oldest unread message; the fields taken from it
    // below become null when the list is empty.
    const QList<Row> unread =
        ctx.db.rows("SELECT id, created_at FROM messages WHERE channel_id = ? AND seq > ? AND "
                    "author_id <> ? AND is_deleted = 0 ORDER BY seq",
                    {channelId, afterSeq, req.userId});
    out.append(QJsonObject{
        {"channelId", channelId},
        {"unreadCount", int(unread.size())},
        {"firstUnreadAt",
         unread.isEmpty() ? QJsonValue() : QJsonValue(unread.first()["created_at"].toString())},
        {"firstUnreadMessageId",
         unread.isEmpty() ? QJsonValue() : QJsonValue(unread.first()["id"].toString())},
        {"lastReadAt", state ? nullable(state->value("last_read_at")) : QJsonValue()},
        {"lastReadMessageId", state ? nullable(state->value("last_read_message_id")) : QJsonValue()}});
  }
  return HttpResponse::json(out);
}

// Options are kept as JSON text in the table. Text that does not parse gives an empty document,
// whose array() is empty, so one bad row still yields a command with no options.
HttpResponse commands(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  QJsonArray out;
  for (const Row& c :
       ctx.db.rows("SELECT c.*, u.display_name, u.avatar_key FROM bot_commands c JOIN users u ON u.id = "
                   "c.bot_user_id WHERE c.server_id = ? ORDER BY c.name",
                   {scope.serverId}))
    out.append(QJsonObject{{"id", c["id"].toString()},
                           {"name", c["name"].toString()},
                           {"description", c["description"].toString()},
                           {"botDisplayName", c["display_name"].toString()},
                           {"botAvatarUrl", c["avatar_key"].toString().isEmpty()
                                                ? QJsonValue()
                                                : QJsonValue(mediaUrl(ctx, c["avatar_key"].toString()))},
                           {"options", QJsonDocument::fromJson(c["options"].toString().toUtf8()).array()}});
  return HttpResponse::json(out);
}

HttpResponse mentionPreference(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  const JsonBody body(req, kInvalid);
  const auto enabled = body.optionalBool("mentionsEnabled");
  // optionalBool is used to read the field, yet it is required here; the dereference below relies
  // on body.invalid not returning.
  if (!enabled)
    body.invalid("mentionsEnabled");
  // Changes only the caller's own membership row, which is why being a member is enough.
  ctx.db.exec("UPDATE members SET mentions_enabled = ? WHERE server_id = ? AND user_id = ?",
              {*enabled, scope.serverId, req.userId});
  return HttpResponse::json(QJsonObject{{"userId", req.userId}, {"mentionsEnabled", *enabled}});
}

} // namespace

// createServer copies these names into the new role's row, so changing the list does not alter
// servers that already exist.
QStringList defaultEveryonePermissions() {
  return {"CreateInvites", "AddReactions", "UseExternalEmoji",
          "ViewChannel",   "SendMessages", "ReadMessageHistory",
          "Connect",       "Speak",        "Stream"};
}

// OR IGNORE skips a row that would break a uniqueness constraint instead of failing, and the
// membership already there then keeps its joined_at. Access is invalidated in either case.
void addMember(ServiceContext& ctx, const QString& serverId, const QString& userId) {
  ctx.db.exec("INSERT OR IGNORE INTO members (server_id, user_id, joined_at) VALUES (?, ?, ?)",
              {serverId, userId, nowIso()});
  ctx.hub.invalidateAccess();
}

// One transaction covers all the rows, so a failure on the way does not commit a server without
// its default role, owner membership or channels. The caller checks the name beforehand and gets
// the id after the commit.
QString createServer(ServiceContext& ctx, const QString& ownerId, const QString& name) {
  Transaction tx(ctx.db);
  const QString id = newId();
  const QString now = nowIso();
  ctx.db.exec("INSERT INTO servers (id, name, owner_id, created_at) VALUES (?, ?, ?, ?)",
              {id, name, ownerId, now});
  // Position 0 with is_default = 1 puts @everyone below the roles made later, which start at
  // position 1.
  ctx.db.exec("INSERT INTO roles (id, server_id, name, permissions, position, is_default, created_at) VALUES "
              "(?, ?, '@everyone', ?, 0, 1, ?)",
              {newId(), id, joinNames(defaultEveryonePermissions()), now});
  addMember(ctx, id, ownerId);
  // Both ids are made ahead of the INSERT because the channels below refer to them: "general" goes
  // into the text category and "General" into the voice one.
  const QString textCategory = newId();
  const QString voiceCategory = newId();
  ctx.db.exec("INSERT INTO categories (id, server_id, name, position) VALUES (?, ?, 'Text Channels', 0), "
              "(?, ?, 'Voice Channels', 1)",
              {textCategory, id, voiceCategory, id});
  ctx.db.exec("INSERT INTO channels (id, server_id, category_id, name, type, position, created_at) VALUES "
              "(?, ?, ?, 'general', 'text', 0, ?), (?, ?, ?, 'General', 'voice', 0, ?)",
              {newId(), id, textCategory, now, newId(), id, voiceCategory, now});
  tx.commit();
  return id;
}

void registerServerRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  router.add("GET", "/api/servers", A::Authenticated, [&ctx](HttpRequest& r) { return listServers(ctx, r); });
  router.add("POST", "/api/servers", A::Authenticated, [&ctx](HttpRequest& r) {
    const JsonBody body(r, kInvalid);
    // The name is validated before createServer opens its transaction. The requireMember call that
    // follows succeeds because the creator has just been added as a member.
    const QString id = createServer(ctx, r.userId, validName(body));
    return HttpResponse::json(serverJson(ctx, requireMember(ctx, id, r.userId)), 201);
  });
  router.add("GET", "/api/servers/{id}", A::Authenticated,
             [&ctx](HttpRequest& r) { return serverResponse(ctx, r.param("id"), r.userId); });
  router.add("PATCH", "/api/servers/{id}", A::Authenticated,
             [&ctx](HttpRequest& r) { return updateServer(ctx, r); });
  router.add("DELETE", "/api/servers/{id}", A::Authenticated,
             [&ctx](HttpRequest& r) { return deleteServer(ctx, r); });
  router.add("PUT", "/api/servers/{id}/vanity", A::Authenticated,
             [&ctx](HttpRequest& r) { return setVanity(ctx, r); });
  registerMediaRoutes(router, ctx, "icon", "icon", "icon_key");
  registerMediaRoutes(router, ctx, "background", "background", "background_key");
  router.add("DELETE", "/api/servers/{id}/membership", A::Authenticated,
             [&ctx](HttpRequest& r) { return leaveServer(ctx, r); });
  router.add("PUT", "/api/servers/{id}/membership/mentions", A::Authenticated,
             [&ctx](HttpRequest& r) { return mentionPreference(ctx, r); });
  router.add("GET", "/api/servers/{id}/read-states", A::Authenticated,
             [&ctx](HttpRequest& r) { return readStates(ctx, r); });
  router.add("GET", "/api/servers/{id}/commands", A::Authenticated,
             [&ctx](HttpRequest& r) { return commands(ctx, r); });
}

} // namespace murmela::service
