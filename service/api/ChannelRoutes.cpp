/*
 * Serves the HTTP calls that list, create, change, delete and reorder a server's channels and
 * categories, and that read or replace the permission overwrites on either. Handlers first turn
 * the caller into a ServerScope through requireMember; those that write then check a permission
 * before they look up their target by id and server id together. A successful write ends by
 * publishing ChannelLayoutChanged, after the commit where there is a transaction. The listings
 * leave out channels the caller has no ViewChannel for. replaceOverwrites has the strictest rules,
 * because it also weighs what the editor holds and whom the editor outranks.
 */
#include "Events.h"
#include "Records.h"
#include "Routes.h"
#include "Voice.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("channels.request_invalid");

// Categories use this too, so both kinds of name share one limit and one pair of errors. The size
// is counted in UTF-16 units: 100 pass, 101 fail. The name is returned as sent, without trimming.
QString channelName(const JsonBody& body) {
  const QString name = body.requiredString("name", "channels.name_required");
  if (name.size() > 100)
    body.invalid("name");
  return name;
}

// An absent topic and a blank one both come back as nullopt, which the callers store as NULL. A
// caller that must tell "not sent" from "cleared" has to ask body.has("topic") first, as
// updateChannel does.
std::optional<QString> topicOf(const JsonBody& body) {
  const auto topic = body.optionalString("topic");
  // The limit applies to the text before trimming, so 1020 characters with 10 spaces around them
  // are refused.
  if (topic && topic->size() > 1024)
    body.invalid("topic");
  if (!topic || topic->trimmed().isEmpty())
    return std::nullopt;
  return topic->trimmed();
}

// The SQL must have exactly two placeholders, the id first and the server id second. An id that
// belongs to another server finds no row and gets the same answer as an id that does not exist.
Row requireRow(ServiceContext& ctx, const QString& sql, const QString& id, const QString& serverId,
               const QString& code) {
  const auto row = ctx.db.row(sql, {id, serverId});
  if (!row)
    throw notFound(code, "Not found.");
  return *row;
}

Row channelIn(ServiceContext& ctx, const ServerScope& s, const QString& id) {
  return requireRow(ctx, "SELECT * FROM channels WHERE id = ? AND server_id = ?", id, s.serverId,
                    "voice.channel_not_found");
}

Row categoryIn(ServiceContext& ctx, const ServerScope& s, const QString& id) {
  return requireRow(ctx, "SELECT * FROM categories WHERE id = ? AND server_id = ?", id, s.serverId,
                    "channels.category_not_found");
}

// A channel its viewer cannot see does not exist for them.
Row visibleChannelIn(ServiceContext& ctx, const ServerScope& s, const QString& id) {
  const Row channel = channelIn(ctx, s, id);
  // The error repeats the one from channelIn word for word, so the answer does not reveal that a
  // hidden channel exists.
  if (!channelPermissions(ctx.db, s, channel).has(Permission::ViewChannel))
    throw notFound("voice.channel_not_found", "Not found.");
  return channel;
}

// A category is hidden when it holds channels and the viewer can see none of them; an empty one gives
// nothing away. One pass over the server's channels answers for every category.
QSet<QString> hiddenCategoryIds(ServiceContext& ctx, const ServerScope& s) {
  // holding collects categories with at least one channel, seen those with at least one visible
  // channel. With holding {A, B} and seen {A} the result is {B}; an empty category C is in neither
  // set and so is never hidden.
  QSet<QString> holding, seen;
  for (const Row& c :
       ctx.db.rows("SELECT * FROM channels WHERE server_id = ? AND category_id IS NOT NULL", {s.serverId})) {
    const QString categoryId = c["category_id"].toString();
    holding.insert(categoryId);
    // Once a category has a visible channel its result is settled, so the permission lookup is
    // skipped for the rest of its channels.
    if (!seen.contains(categoryId) && channelPermissions(ctx.db, s, c).has(Permission::ViewChannel))
      seen.insert(categoryId);
  }
  return holding - seen;
}

Row visibleCategoryIn(ServiceContext& ctx, const ServerScope& s, const QString& id) {
  const Row category = categoryIn(ctx, s, id);
  // Same code and text as the error in categoryIn, so hidden and unknown categories look alike.
  if (hiddenCategoryIds(ctx, s).contains(id))
    throw notFound("channels.category_not_found", "Not found.");
  return category;
}

HttpResponse listChannels(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  QJsonArray out;
  for (const Row& c :
       ctx.db.rows("SELECT * FROM channels WHERE server_id = ? ORDER BY position, name", {scope.serverId})) {
    // Worked out once per channel and used twice: to filter the list and to fill the JSON for this
    // viewer.
    const PermissionSet perms = channelPermissions(ctx.db, scope, c);
    if (perms.has(Permission::ViewChannel))
      out.append(channelJson(c, perms));
  }
  return HttpResponse::json(out);
}

// All input is checked before the INSERT, so a refused request leaves no row behind. The type
// defaults to text when it is not sent.
HttpResponse createChannel(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::CreateChannels);
  const JsonBody body(req, kInvalid);
  const QString name = channelName(body);
  const QString type = body.optionalString("type").value_or("text");
  if (type != QLatin1String("text") && type != QLatin1String("voice"))
    throw badRequest("voice.channel_type_invalid", "The channel type must be text or voice.");
  const auto categoryId = body.optionalString("categoryId");
  // Looked up for its error alone: the category must exist in this same server, or a channel could
  // be filed under another server's category.
  if (categoryId)
    categoryIn(ctx, scope, *categoryId);
  const QString id = newId();
  // A new channel goes to the end of the server's list, counted across all categories. With
  // positions 0, 1 and 4 it gets 5; with no channels MAX is NULL, NULL + 1 stays NULL, and
  // COALESCE gives 0.
  const int position =
      ctx.db
          .scalar("SELECT COALESCE(MAX(position) + 1, 0) FROM channels WHERE server_id = ?", {scope.serverId})
          .toInt();
  const auto topic = topicOf(body);
  ctx.db.exec(
      "INSERT INTO channels (id, server_id, category_id, name, type, topic, position, created_at) VALUES "
      "(?, ?, ?, ?, ?, ?, ?, ?)",
      {id, scope.serverId, categoryId ? QVariant(*categoryId) : QVariant(), name, type,
       topic ? QVariant(*topic) : QVariant(), position, nowIso()});
  publishServerEvent(ctx, scope.serverId, "ChannelLayoutChanged");
  // Read back so that the answer also carries columns the INSERT does not name, such as
  // slowmode_seconds.
  const Row row = channelIn(ctx, scope, id);
  return HttpResponse::json(channelJson(row, channelPermissions(ctx.db, scope, row)), 201);
}

// A partial update: a field that is not sent keeps its stored value, and the UPDATE then writes
// all three columns.
HttpResponse updateChannel(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::EditChannels);
  const Row channel = channelIn(ctx, scope, req.param("channelId"));
  const JsonBody body(req, kInvalid);
  const QString name = body.has("name") ? channelName(body) : channel["name"].toString();
  // A stored NULL topic turns into an empty string here. The isEmpty test at the UPDATE turns it
  // back into NULL, so an untouched topic stays as it was.
  const auto topic = body.has("topic") ? topicOf(body) : std::optional<QString>(channel["topic"].toString());
  int slowmode = channel["slowmode_seconds"].toInt();
  if (const auto s = body.optionalNumber("slowmodeSeconds")) {
    // The range tests come first, so int(*s) converts a value that fits. The comparison then
    // rejects fractions: 2.5 differs from 2, while 30 equals 30. On a channel that is not text
    // even 0 is refused.
    if (*s < 0 || *s > 21600 || *s != int(*s) || channel["type"].toString() != QLatin1String("text"))
      throw badRequest("messages.slowmode_invalid", "Slowmode must be 0 to 21600 seconds on a text channel.");
    slowmode = int(*s);
  }
  ctx.db.exec("UPDATE channels SET name = ?, topic = ?, slowmode_seconds = ? WHERE id = ?",
              {name, topic && !topic->isEmpty() ? QVariant(*topic) : QVariant(), slowmode, channel["id"]});
  publishServerEvent(ctx, scope.serverId, "ChannelLayoutChanged");
  const Row row = channelIn(ctx, scope, channel["id"].toString());
  return HttpResponse::json(channelJson(row, channelPermissions(ctx.db, scope, row)));
}

// Overwrites point at the channel through scope_type and scope_id, and voice users through their
// room, so both are dealt with before the row goes.
HttpResponse deleteChannel(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::DeleteChannels);
  const Row channel = channelIn(ctx, scope, req.param("channelId"));
  Transaction tx(ctx.db);
  ctx.db.exec("DELETE FROM overwrites WHERE scope_type = 'channel' AND scope_id = ?", {channel["id"]});
  for (const VoicePresence& p : ctx.voice.inRoom("channel", channel["id"].toString()))
    leaveVoice(ctx, p.userId);
  ctx.db.exec("DELETE FROM channels WHERE id = ?", {channel["id"]});
  tx.commit();
  // Sent after the commit, so a client that reloads on this event finds the channel gone.
  publishServerEvent(ctx, scope.serverId, "ChannelLayoutChanged");
  return HttpResponse::noContent();
}

HttpResponse listCategories(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  // Computed once for the whole list rather than once per category, since each call walks all the
  // server's categorised channels.
  const QSet<QString> hidden = hiddenCategoryIds(ctx, scope);
  QJsonArray out;
  for (const Row& c :
       ctx.db.rows("SELECT * FROM categories WHERE server_id = ? ORDER BY position", {scope.serverId}))
    if (!hidden.contains(c["id"].toString()))
      out.append(categoryJson(c));
  return HttpResponse::json(out);
}

HttpResponse createCategory(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::CreateChannels);
  const JsonBody body(req, kInvalid);
  const QString id = newId();
  // The position comes from a subquery inside the INSERT, which places the category last, or at 0
  // when it is the first. channelName runs while the arguments are built, so a bad name throws
  // before the statement is executed.
  ctx.db.exec("INSERT INTO categories (id, server_id, name, position) VALUES (?, ?, ?, (SELECT "
              "COALESCE(MAX(position) "
              "+ 1, 0) FROM categories WHERE server_id = ?))",
              {id, scope.serverId, channelName(body), scope.serverId});
  publishServerEvent(ctx, scope.serverId, "ChannelLayoutChanged");
  return HttpResponse::json(categoryJson(categoryIn(ctx, scope, id)), 201);
}

HttpResponse updateCategory(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::EditChannels);
  const Row category = categoryIn(ctx, scope, req.param("categoryId"));
  const JsonBody body(req, kInvalid);
  ctx.db.exec("UPDATE categories SET name = ? WHERE id = ?", {channelName(body), category["id"]});
  publishServerEvent(ctx, scope.serverId, "ChannelLayoutChanged");
  return HttpResponse::json(categoryJson(categoryIn(ctx, scope, category["id"].toString())));
}

// Deleting a category keeps its channels. They are detached first, so no channel is left with a
// category_id that points nowhere.
HttpResponse deleteCategory(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::DeleteChannels);
  const Row category = categoryIn(ctx, scope, req.param("categoryId"));
  Transaction tx(ctx.db);
  ctx.db.exec("DELETE FROM overwrites WHERE scope_type = 'category' AND scope_id = ?", {category["id"]});
  ctx.db.exec("UPDATE channels SET category_id = NULL WHERE category_id = ?", {category["id"]});
  ctx.db.exec("DELETE FROM categories WHERE id = ?", {category["id"]});
  tx.commit();
  publishServerEvent(ctx, scope.serverId, "ChannelLayoutChanged");
  return HttpResponse::noContent();
}

// Accepts any part of the layout: rows that are not listed keep their position. Positions are
// stored as sent, with no check for gaps or duplicates, and a missing position becomes 0. The
// commit is reached only when every item has passed.
HttpResponse reorderLayout(ServiceContext& ctx, HttpRequest& req) {
  const ServerScope scope = requireMember(ctx, req.param("id"), req.userId);
  requireServerPermission(scope, Permission::ManageChannelOrder);
  const JsonBody body(req, kInvalid);
  Transaction tx(ctx.db);
  for (const QJsonValue& v : body.optionalArray("categories").value_or(QJsonArray())) {
    const JsonBody item(v.toObject(), kInvalid);
    const QString id = item.requiredString("id", kInvalid);
    // The UPDATE below filters by id alone, so this lookup is what keeps the change inside the
    // caller's server.
    categoryIn(ctx, scope, id);
    ctx.db.exec("UPDATE categories SET position = ? WHERE id = ?",
                {int(item.optionalNumber("position").value_or(0)), id});
  }
  for (const QJsonValue& v : body.optionalArray("channels").value_or(QJsonArray())) {
    const JsonBody item(v.toObject(), kInvalid);
    const QString id = item.requiredString("id", kInvalid);
    channelIn(ctx, scope, id);
    // Leaving out categoryId is not "unchanged": the UPDATE writes NULL and the channel leaves its
    // category. A client has to send the current category with each channel it merely moves.
    const auto categoryId = item.optionalString("categoryId");
    if (categoryId)
      categoryIn(ctx, scope, *categoryId);
    ctx.db.exec("UPDATE channels SET position = ?, category_id = ? WHERE id = ?",
                {int(item.optionalNumber("position").value_or(0)),
                 categoryId ? QVariant(*categoryId) : QVariant(), id});
  }
  tx.commit();
  publishServerEvent(ctx, scope.serverId, "ChannelLayoutChanged");
  return HttpResponse::noContent();
}

// An empty target id is sent as JSON null, so clients need not treat an empty string as a special
// id.
QJsonArray overwritesJson(ServiceContext& ctx, const QString& scopeType, const QString& scopeId) {
  QJsonArray out;
  for (const PermissionOverwrite& o : loadOverwrites(ctx.db, scopeType, scopeId))
    out.append(
        QJsonObject{{"id", o.id},
                    {"targetType", overwriteTargetName(o.targetType)},
                    {"targetRoleId", o.targetRoleId.isEmpty() ? QJsonValue() : QJsonValue(o.targetRoleId)},
                    {"targetUserId", o.targetUserId.isEmpty() ? QJsonValue() : QJsonValue(o.targetUserId)},
                    {"allowPermissions", QJsonArray::fromStringList(o.allowPermissions)},
                    {"denyPermissions", QJsonArray::fromStringList(o.denyPermissions)}});
  return out;
}

// Either of the two permissions is enough; the error is thrown when both are missing.
void requireOverwriteEditor(const ServerScope& scope) {
  const ServerAccess access = scope.access();
  if (!hasServerPermission(&access, "EditChannels", scope.userId) &&
      !hasServerPermission(&access, "ManageRoles", scope.userId))
    throw forbidden("common.forbidden", "Missing permission.");
}

// Replaces the whole set of overwrites on one channel or category with the list in the body. An
// absent list counts as empty and so removes every row, subject to the same checks. It runs in
// three stages: parse and validate, compare with the stored rows to see whether the editor may
// make each change, then write. Nothing is written before the last stage, so a refusal leaves the
// stored rows as they were.
void replaceOverwrites(ServiceContext& ctx, const ServerScope& scope, const QString& scopeType,
                       const QString& scopeId, const JsonBody& body) {
  struct Entry {
    QString type, roleId, userId;
    QStringList allow, deny;
  };
  QList<Entry> entries;
  QSet<QString> seen;
  for (const QJsonValue& v : body.optionalArray("overrides").value_or(QJsonArray())) {
    if (!v.isObject())
      body.invalid("overrides");
    const JsonBody item(v.toObject(), kInvalid);
    OverwriteTarget target;
    // target has no value until this call fills it, so the lines after it depend on invalid() not
    // returning.
    if (!overwriteTargetFromName(item.optionalString("targetType").value_or(QString()), &target))
      item.invalid("targetType");
    Entry e{overwriteTargetName(target),
            {},
            {},
            item.stringList("allowPermissions"),
            item.stringList("denyPermissions")};
    for (const QString& name : e.allow + e.deny)
      if (!allPermissionNames().contains(name))
        item.invalid("allowPermissions");
    // A permission may be allowed or denied for one target, not both at once.
    for (const QString& name : e.allow)
      if (e.deny.contains(name))
        item.invalid("denyPermissions");
    // The target must belong to this server. For Everyone neither branch runs and both ids stay
    // empty.
    if (target == OverwriteTarget::Role) {
      e.roleId = item.requiredString("targetRoleId", kInvalid);
      if (!ctx.db.exists("SELECT 1 FROM roles WHERE id = ? AND server_id = ?", {e.roleId, scope.serverId}))
        throw notFound("roles.role_not_found", "Role not found.");
    } else if (target == OverwriteTarget::Member) {
      e.userId = item.requiredString("targetUserId", kInvalid);
      if (!isMember(ctx.db, scope.serverId, e.userId))
        throw notFound("moderation.member_not_found", "Member not found.");
    }
    // This is the same string that keys the before map, so the two must be built alike. For
    // Everyone it is just the type name, which limits the list to one such entry.
    const QString identity = e.type + e.roleId + e.userId;
    if (seen.contains(identity))
      item.invalid("overrides");
    seen.insert(identity);
    // An entry with nothing allowed and nothing denied is not stored. If a row exists for its
    // target, that row stays in before and is then judged as a removal.
    if (!e.allow.isEmpty() || !e.deny.isEmpty())
      entries.append(e);
  }
  // Every change, added or taken away, follows the rule roles follow: only permissions the editor holds,
  // and only for roles and members below the editor's top role. Rows sent back unchanged stay allowed.
  QHash<QString, PermissionOverwrite> before;
  for (const PermissionOverwrite& o : loadOverwrites(ctx.db, scopeType, scopeId))
    before.insert(overwriteTargetName(o.targetType) + o.targetRoleId + o.targetUserId, o);
  // Throws unless the editor may make this change to this target. Two tests must pass: the editor
  // holds every changed permission, and the target does not rank at or above the editor.
  const auto requireMayChange = [&](const QString& type, const QString& roleId, const QString& userId,
                                    const PermissionSet& changed) {
    if (changed.isEmpty() || scope.userId == scope.ownerId)
      return;
    // Taking the editor's own permissions out of the changed set must leave nothing. Lifting a
    // deny counts as a change too, so it needs the permission just as granting does.
    if (!(changed & ~scope.permissions).isEmpty())
      throw forbidden("common.forbidden", "You cannot grant or deny permissions you do not have.");
    // Rank alone decides here: editing channels does not need the right to manage roles.
    const int own = memberRank(scope.member, scope.roles);
    bool outranked = false;
    // An equal position already counts as above: an editor of rank 5 may change a role at 4 but
    // not one at 5. The default role is judged by rank instead, so an editor whose rank is 0 may
    // not touch it.
    if (!roleId.isEmpty()) {
      for (const RoleRecord& role : scope.roles)
        if (role.id == roleId)
          outranked = role.isSystemDefault ? own == 0 : role.position >= own;
    } else if (!userId.isEmpty()) {
      // Editors may change their own row whatever their rank. The owner is refused as a target
      // without comparing ranks.
      outranked = userId != scope.userId &&
                  (userId == scope.ownerId ||
                   memberRank(loadMember(ctx.db, scope.serverId, userId), scope.roles) >= own);
    } else if (type == overwriteTargetName(OverwriteTarget::Everyone)) {
      outranked = own == 0;
    }
    if (outranked)
      throw forbidden("common.forbidden", "You cannot change overrides above your own role.");
  };
  // Gives the permissions that differ on either side. Going from allow {A, B} to allow {B, C}
  // yields {A, C}; moving A from allow to deny yields {A}, found by both halves. Equal lists yield
  // an empty set, in whatever order the names come.
  const auto changedBetween = [](const QStringList& allowA, const QStringList& denyA,
                                 const QStringList& allowB, const QStringList& denyB) {
    const PermissionSet a = PermissionSet::fromNames(allowA), b = PermissionSet::fromNames(allowB);
    const PermissionSet da = PermissionSet::fromNames(denyA), db = PermissionSet::fromNames(denyB);
    return ((a & ~b) | (b & ~a)) | ((da & ~db) | (db & ~da));
  };
  for (const Entry& e : entries) {
    // take() removes the row from the map, so what is left after this loop is exactly the rows the
    // new list drops. For a new target it returns a default-constructed value, and the whole entry
    // counts as changed.
    const PermissionOverwrite old = before.take(e.type + e.roleId + e.userId);
    requireMayChange(e.type, e.roleId, e.userId,
                     changedBetween(old.allowPermissions, old.denyPermissions, e.allow, e.deny));
  }
  // A dropped row is compared with empty lists, so removing it needs the same rights as setting
  // it.
  for (const PermissionOverwrite& removed : std::as_const(before))
    requireMayChange(overwriteTargetName(removed.targetType), removed.targetRoleId, removed.targetUserId,
                     changedBetween(removed.allowPermissions, removed.denyPermissions, {}, {}));

  Transaction tx(ctx.db);
  // Rows are rewritten rather than updated, so even an unchanged overwrite gets a new id with each
  // save.
  ctx.db.exec("DELETE FROM overwrites WHERE scope_type = ? AND scope_id = ?", {scopeType, scopeId});
  for (const Entry& e : entries)
    ctx.db.exec("INSERT INTO overwrites (id, server_id, scope_type, scope_id, target_type, target_role_id, "
                "target_user_id, allow_permissions, deny_permissions) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {newId(), scope.serverId, scopeType, scopeId, e.type,
                 e.roleId.isEmpty() ? QVariant() : e.roleId, e.userId.isEmpty() ? QVariant() : e.userId,
                 joinNames(e.allow), joinNames(e.deny)});
  tx.commit();
  publishServerEvent(ctx, scope.serverId, "ChannelLayoutChanged");
}

} // namespace

// The handlers keep a reference to ctx, so ctx must outlive the router.
void registerChannelRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    // fn is copied into the handler because it is a parameter of route and is gone once route
    // returns.
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("GET", "/api/servers/{id}/channels", listChannels);
  route("POST", "/api/servers/{id}/channels", createChannel);
  route("PATCH", "/api/servers/{id}/channels/{channelId}", updateChannel);
  route("DELETE", "/api/servers/{id}/channels/{channelId}", deleteChannel);
  route("GET", "/api/servers/{id}/channels/categories", listCategories);
  route("POST", "/api/servers/{id}/channels/categories", createCategory);
  route("PATCH", "/api/servers/{id}/channels/categories/{categoryId}", updateCategory);
  route("DELETE", "/api/servers/{id}/channels/categories/{categoryId}", deleteCategory);
  route("PUT", "/api/servers/{id}/channels/layout", reorderLayout);

  router.add("GET", "/api/servers/{id}/channels/{channelId}/permissions", A::Authenticated,
             [&ctx](HttpRequest& r) {
               const ServerScope scope = requireMember(ctx, r.param("id"), r.userId);
               // Comes before the channel lookup: a member without editing rights gets forbidden
               // whether or not the channel exists, while an editor who cannot see it gets not
               // found.
               requireOverwriteEditor(scope);
               return HttpResponse::json(overwritesJson(
                   ctx, "channel", visibleChannelIn(ctx, scope, r.param("channelId"))["id"].toString()));
             });
  router.add("PUT", "/api/servers/{id}/channels/{channelId}/permissions", A::Authenticated,
             [&ctx](HttpRequest& r) {
               const ServerScope scope = requireMember(ctx, r.param("id"), r.userId);
               requireOverwriteEditor(scope);
               const QString id = visibleChannelIn(ctx, scope, r.param("channelId"))["id"].toString();
               replaceOverwrites(ctx, scope, "channel", id, JsonBody(r, kInvalid));
               return HttpResponse::noContent();
             });
  router.add("GET", "/api/servers/{id}/categories/{categoryId}/permissions", A::Authenticated,
             [&ctx](HttpRequest& r) {
               const ServerScope scope = requireMember(ctx, r.param("id"), r.userId);
               requireOverwriteEditor(scope);
               return HttpResponse::json(overwritesJson(
                   ctx, "category", visibleCategoryIn(ctx, scope, r.param("categoryId"))["id"].toString()));
             });
  router.add("PUT", "/api/servers/{id}/categories/{categoryId}/permissions", A::Authenticated,
             [&ctx](HttpRequest& r) {
               const ServerScope scope = requireMember(ctx, r.param("id"), r.userId);
               requireOverwriteEditor(scope);
               // The id for the write is taken from the row that was found and seen to be visible,
               // not straight from the path.
               const QString id = visibleCategoryIn(ctx, scope, r.param("categoryId"))["id"].toString();
               replaceOverwrites(ctx, scope, "category", id, JsonBody(r, kInvalid));
               return HttpResponse::noContent();
             });
}

} // namespace murmela::service
