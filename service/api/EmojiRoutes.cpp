/*
 * Serves the custom emojis of a server: listing, image upload, creation, renaming and deletion. A
 * new emoji takes two requests, first uploadSession and then create with the object key of the
 * uploaded image, and both pass the same rules() to the upload code. Listing needs membership,
 * while each change goes through manager() first. Changes are written to the database before
 * ServerUpdated is published.
 */
#include "Events.h"
#include "Records.h"
#include "Routes.h"
#include "Uploads.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

#include <QRegularExpression>

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("emojis.request_invalid");
constexpr int kMaxEmojis = 100;
constexpr qint64 kMaxEmojiBytes = 512 * 1024;

UploadRules rules(const QString& serverId) {
  return {"emoji", serverId, "emojis.image_invalid", true};
}

// Shared by create and rename so that both hold names to one rule: "ok" passes, "a" is too short
// and "my-emoji" fails on the hyphen.
QString validName(const JsonBody& body) {
  const QString name = body.requiredString("name", "emojis.name_invalid");
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_]{2,32}$"));
  if (!pattern.match(name).hasMatch())
    throw badRequest("emojis.name_invalid", "Emoji names have 2 to 32 letters, digits or underscores.");
  return name;
}

// Callers append their own JOIN or WHERE directly, so the trailing space is needed.
const QString kSelect =
    QStringLiteral("SELECT e.*, s.name AS server_name FROM emojis e JOIN servers s ON s.id = e.server_id ");

HttpResponse list(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  QJsonArray out;
  for (const Row& e : ctx.db.rows(kSelect + "WHERE e.server_id = ? ORDER BY e.name", {scope.serverId}))
    out.append(emojiJson(ctx, e, false));
  // Emojis of the user's other servers, usable here with UseExternalEmoji.
  if (scope.permissions.has(Permission::UseExternalEmoji))
    for (const Row& e :
         ctx.db.rows(kSelect + "JOIN members m ON m.server_id = e.server_id WHERE m.user_id = ? AND "
                               "e.server_id <> ? ORDER BY s.name, e.name",
                     {req.userId, scope.serverId}))
      out.append(emojiJson(ctx, e, true));
  return HttpResponse::json(out);
}

ServerScope manager(ServiceContext& ctx, const HttpRequest& req) {
  ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::ManageCustomEmoji);
  return scope;
}

HttpResponse uploadSession(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = manager(ctx, req);
  const JsonBody body(req, kInvalid);
  // A missing content type becomes an empty string, which is not in the list below and is refused.
  const QString type = body.optionalString("contentType").value_or(QString()).trimmed().toLower();
  if (!QStringList{"image/png", "image/gif", "image/webp"}.contains(type))
    throw badRequest("emojis.image_invalid", "Emojis are PNG, GIF or WebP images.");
  // Exactly 524288 bytes passes; one more gets 413 with the limit in maxBytes.
  if (body.optionalNumber("size").value_or(0) > kMaxEmojiBytes)
    throw ApiError(413, "emojis.image_invalid", "The emoji image is too large.",
                   {{"maxBytes", double(kMaxEmojiBytes)}});
  return HttpResponse::json(createUploadSession(ctx, req.userId, rules(scope.serverId), body));
}

HttpResponse create(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = manager(ctx, req);
  const JsonBody body(req, kInvalid);
  const QString name = validName(body);
  // A server with 99 emojis can add one more; at 100 this refuses.
  if (ctx.db.scalar("SELECT COUNT(*) FROM emojis WHERE server_id = ?", {scope.serverId}).toInt() >=
      kMaxEmojis)
    throw badRequest("emojis.limit_reached", "This server has no room for more emojis.",
                     {{"max", kMaxEmojis}});
  // One transaction covers taking the upload and inserting the emoji; an exception in between
  // leaves before the commit.
  Transaction tx(ctx.db);
  const Row upload = takeUpload(ctx, req.userId, rules(scope.serverId),
                                body.requiredString("objectKey", "emojis.image_invalid"));
  const QString id = newId();
  // The client's flag wins. Without one, a GIF counts as animated and a PNG or WebP does not, so
  // an animated WebP needs isAnimated.
  const bool animated =
      body.optionalBool("isAnimated").value_or(upload["content_type"].toString() == "image/gif");
  ctx.db.exec("INSERT INTO emojis (id, server_id, name, object_key, is_animated, created_at) VALUES (?, ?, "
              "?, ?, ?, ?)",
              {id, scope.serverId, name, upload["object_key"], animated, nowIso()});
  tx.commit();
  publishServerEvent(ctx, scope.serverId, "ServerUpdated");
  return HttpResponse::json(emojiJson(ctx, *ctx.db.row(kSelect + "WHERE e.id = ?", {id}), false), 201);
}

HttpResponse rename(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = manager(ctx, req);
  const JsonBody body(req, kInvalid);
  const QString name = validName(body);
  // The server_id condition stops a manager of one server from renaming another server's emoji;
  // such an id gets the same error as an unknown one.
  if (ctx.db
          .exec("UPDATE emojis SET name = ? WHERE id = ? AND server_id = ?",
                {name, req.param("emojiId"), scope.serverId})
          .numRowsAffected() == 0)
    throw notFound("emojis.not_found", "Emoji not found.");
  publishServerEvent(ctx, scope.serverId, "ServerUpdated");
  return HttpResponse::json(
      emojiJson(ctx, *ctx.db.row(kSelect + "WHERE e.id = ?", {req.param("emojiId")}), false));
}

HttpResponse remove(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = manager(ctx, req);
  Transaction tx(ctx.db);
  if (ctx.db.exec("DELETE FROM emojis WHERE id = ? AND server_id = ?", {req.param("emojiId"), scope.serverId})
          .numRowsAffected() == 0)
    throw notFound("emojis.not_found", "Emoji not found.");
  // Bindings refer to a custom emoji by the text "custom:" plus its id. They go in the same
  // transaction as the emoji, so none is left pointing at a deleted one.
  ctx.db.exec("DELETE FROM reaction_role_bindings WHERE emoji_key = ?", {"custom:" + req.param("emojiId")});
  tx.commit();
  publishServerEvent(ctx, scope.serverId, "ServerUpdated");
  return HttpResponse::noContent();
}

} // namespace

void registerEmojiRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  // Handlers keep a reference to ctx, so it must outlive the router; fn is copied.
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("GET", "/api/servers/{id}/emojis", list);
  route("POST", "/api/servers/{id}/emojis/upload-session", uploadSession);
  route("POST", "/api/servers/{id}/emojis", create);
  route("PATCH", "/api/servers/{id}/emojis/{emojiId}", rename);
  route("DELETE", "/api/servers/{id}/emojis/{emojiId}", remove);
}

} // namespace murmela::service
