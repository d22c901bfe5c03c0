/*
 * Turns database rows into the JSON objects that clients receive, and builds the links to media
 * and attachments. The small helpers at the top decide when a column becomes null, and the record
 * builders lean on them. Messages are the largest case: one row is joined with its author and then
 * extended with the quoted message, attachments, poll and reactions through further queries.
 * Several results depend on who is looking or on the current time, so they are built per viewer
 * and not meant to be kept.
 */
#include "Records.h"

#include "core/Clock.h"
#include "hub/ChatHub.h"

#include <QJsonDocument>

namespace murmela::service {

// Only SQL NULL becomes null here; an empty string stays an empty string, and numbers keep their
// type.
QJsonValue nullable(const QVariant& v) {
  return v.isNull() ? QJsonValue() : QJsonValue::fromVariant(v);
}

// Stricter than nullable: an empty string becomes null as well, and other values are turned into
// text. It suits ids and names, where empty means not set.
QJsonValue nullableText(const QVariant& v) {
  return v.isNull() || v.toString().isEmpty() ? QJsonValue() : QJsonValue(v.toString());
}

// An empty key gives an empty string, not a bare "/media/" link. Where the client should see null
// instead, use mediaOrNull.
QString mediaUrl(const ServiceContext& ctx, const QString& objectKey) {
  return objectKey.isEmpty() ? QString() : ctx.publicUrl + QStringLiteral("/media/") + objectKey;
}

// The link is signed and runs out: with attachmentUrlSeconds at 600 and the clock at 1000, it
// expires at 1600. Each call signs anew, so the link belongs in an answer and not in the database.
QString attachmentUrl(const ServiceContext& ctx, const QString& objectKey) {
  const qint64 expires = nowSeconds() + ctx.config.attachmentUrlSeconds;
  return ctx.publicUrl + QStringLiteral("/files/") + objectKey + QLatin1Char('?') +
         ctx.signer.readQuery(objectKey, expires);
}

// The stored status is what the user chose, and it counts only while the hub sees them online.
// Without a connection the result is "offline", whatever is stored.
QString presenceOf(const ServiceContext& ctx, const QString& userId, const QString& storedStatus) {
  return ctx.hub.isOnline(userId) ? storedStatus : QStringLiteral("offline");
}

static QJsonValue mediaOrNull(const ServiceContext& ctx, const QVariant& key) {
  return key.toString().isEmpty() ? QJsonValue() : QJsonValue(mediaUrl(ctx, key.toString()));
}

// Carries the email address, the admin flag and the direct message setting, which memberJson
// leaves out. Keep that difference in mind when choosing what to send to other users.
QJsonObject userJson(const ServiceContext& ctx, const Row& u) {
  return {{"id", u["id"].toString()},
          {"username", u["username"].toString()},
          {"displayName", u["display_name"].toString()},
          {"email", u["email"].toString()},
          {"avatarUrl", mediaOrNull(ctx, u["avatar_key"])},
          {"bannerUrl", mediaOrNull(ctx, u["banner_key"])},
          {"aboutMe", nullable(u["about_me"])},
          {"pronouns", nullable(u["pronouns"])},
          {"status", presenceOf(ctx, u["id"].toString(), u["status"].toString())},
          {"isPlatformAdmin", u["is_platform_admin"].toBool()},
          {"allowDirectMessagesFromNonFriends", u["allow_dms"].toBool()}};
}

// currentUserPermissions comes from the scope, so the object is right only for the member that
// scope was built for. The member count is queried on each call.
QJsonObject serverJson(ServiceContext& ctx, const ServerScope& scope) {
  const Row& s = scope.server;
  return {{"id", scope.serverId},
          {"name", s["name"].toString()},
          {"iconUrl", mediaOrNull(ctx, s["icon_key"])},
          {"backgroundUrl", mediaOrNull(ctx, s["background_key"])},
          {"ownerId", scope.ownerId},
          {"createdAt", s["created_at"].toString()},
          {"memberCount",
           ctx.db.scalar("SELECT COUNT(*) FROM members WHERE server_id = ?", {scope.serverId}).toInt()},
          {"vanityCode", nullable(s["vanity_code"])},
          {"currentUserPermissions", QJsonArray::fromStringList(scope.permissions.names())}};
}

QJsonObject categoryJson(const Row& c) {
  return {{"id", c["id"].toString()},
          {"serverId", c["server_id"].toString()},
          {"name", c["name"].toString()},
          {"position", c["position"].toInt()}};
}

// Both permission fields hold the same list, computed by the caller for one user. slowmodeSeconds
// is present only on text channels; for other types the field is missing, not null.
QJsonObject channelJson(const Row& c, const PermissionSet& permissions) {
  const QJsonArray perms = QJsonArray::fromStringList(permissions.names());
  QJsonObject o{{"id", c["id"].toString()},
                {"serverId", c["server_id"].toString()},
                {"categoryId", nullableText(c["category_id"])},
                {"name", c["name"].toString()},
                {"type", c["type"].toString()},
                {"topic", nullable(c["topic"])},
                {"position", c["position"].toInt()},
                {"effectivePermissions", perms},
                {"currentUserPermissions", perms}};
  if (c["type"].toString() == QLatin1String("text"))
    o.insert("slowmodeSeconds", c["slowmode_seconds"].toInt());
  return o;
}

// The default role is counted from the members table, since it applies to the whole server; other
// roles are counted by their rows in member_roles.
QJsonObject roleJson(Database& db, const Row& r) {
  return {{"id", r["id"].toString()},
          {"name", r["name"].toString()},
          {"colorHex", nullableText(r["color_hex"])},
          {"permissions", QJsonArray::fromStringList(splitNames(r["permissions"].toString()))},
          {"position", r["position"].toInt()},
          {"isSystemDefault", r["is_default"].toBool()},
          {"displaySeparately", r["display_separately"].toBool()},
          {"mentionable", r["mentionable"].toBool()},
          {"memberCount",
           r["is_default"].toBool()
               ? db.scalar("SELECT COUNT(*) FROM members WHERE server_id = ?", {r["server_id"]}).toInt()
               : db.scalar("SELECT COUNT(*) FROM member_roles WHERE role_id = ?", {r["id"]}).toInt()}};
}

// The row must join members with users, as in the query of membersJson: nickname and mute flags
// come from the first table, while username, avatar, status and is_bot come from the second.
QJsonObject memberJson(const ServiceContext& ctx, const Row& m, const QStringList& roleIds) {
  return {{"userId", m["user_id"].toString()},
          {"username", m["username"].toString()},
          {"displayName", m["display_name"].toString()},
          {"nickname", nullable(m["nickname"])},
          {"avatarUrl", mediaOrNull(ctx, m["avatar_key"])},
          {"status", presenceOf(ctx, m["user_id"].toString(), m["status"].toString())},
          {"roleIds", QJsonArray::fromStringList(roleIds)},
          {"isMuted", m["is_muted"].toBool()},
          {"isTextMuted", m["is_text_muted"].toBool()},
          {"timedOutUntil", nullable(m["timed_out_until"])},
          {"mentionsEnabled", m["mentions_enabled"].toBool()},
          {"isBot", m["is_bot"].toBool()},
          {"joinedAt", m["joined_at"].toString()}};
}

// Pages through members in the order of joining. To get the next page, pass the last user id of
// the previous one as after; an empty after starts at the beginning.
QJsonArray membersJson(ServiceContext& ctx, const QString& serverId, int limit, const QString& after) {
  QString sql = QStringLiteral(
      "SELECT m.*, u.username, u.display_name, u.avatar_key, u.status, u.is_bot FROM members m "
      "JOIN users u ON u.id = m.user_id WHERE m.server_id = ?");
  // The binds must be added in the order of the placeholders: server, then server and after, then
  // limit.
  QVariantList binds{serverId};
  if (!after.isEmpty()) {
    // Comparing the pair lets user_id settle equal join times. If "b" is the last user seen, then
    // "c" with the same joined_at still follows and "a" does not. The position is read from that
    // user's row, so after has to name a current member.
    sql += QStringLiteral(
        " AND (m.joined_at, m.user_id) > (SELECT joined_at, user_id FROM members WHERE server_id = ? "
        "AND user_id = ?)");
    binds << serverId << after;
  }
  sql += QStringLiteral(" ORDER BY m.joined_at, m.user_id");
  // A limit of 0 or less means no limit.
  if (limit > 0) {
    sql += QStringLiteral(" LIMIT ?");
    binds << limit;
  }
  // Loads the roles of the whole server in one query and groups them by user, which avoids a query
  // per member. A member without roles gets an empty list from value() below.
  QHash<QString, QStringList> roleIds;
  for (const Row& r :
       ctx.db.rows("SELECT user_id, role_id FROM member_roles WHERE server_id = ?", {serverId}))
    roleIds[r["user_id"].toString()].append(r["role_id"].toString());
  QJsonArray out;
  for (const Row& m : ctx.db.rows(sql, binds))
    out.append(memberJson(ctx, m, roleIds.value(m["user_id"].toString())));
  return out;
}

// Ends with a space so that a WHERE clause can be appended directly. messageJson reads the author_
// aliases, so rows meant for it should come from this select.
QString messageSelect() {
  return QStringLiteral(
      "SELECT m.*, u.username AS author_username, u.display_name AS author_display_name, "
      "u.avatar_key AS author_avatar_key FROM messages m JOIN users u ON u.id = m.author_id ");
}

std::optional<Row> loadMessageRow(Database& db, const QString& messageId) {
  return db.row(messageSelect() + QStringLiteral("WHERE m.id = ?"), {messageId});
}

// Reverses the split done in reactionsJson, giving back the key as it is stored in the table.
QString storedReactionKey(const QJsonObject& reaction) {
  const bool custom = reaction.value("kind").toString() == QLatin1String("custom");
  return (custom ? QStringLiteral("custom:") : QStringLiteral("unicode:")) + reaction.value("key").toString();
}

// An emoji that no longer exists still gives an object with the same fields, with name and image
// left empty, so old reactions to it can be shown.
QJsonObject customEmojiJson(ServiceContext& ctx, const QString& emojiId) {
  const auto e = ctx.db.row("SELECT id, name, object_key FROM emojis WHERE id = ?", {emojiId});
  return e ? QJsonObject{{"id", emojiId},
                         {"name", e->value("name").toString()},
                         {"imageUrl", mediaUrl(ctx, e->value("object_key").toString())}}
           : QJsonObject{{"id", emojiId}, {"name", ""}, {"imageUrl", ""}};
}

QJsonObject emojiJson(ServiceContext& ctx, const Row& e, bool external) {
  return {{"id", e["id"].toString()},
          {"name", e["name"].toString()},
          {"imageUrl", mediaUrl(ctx, e["object_key"].toString())},
          {"isAnimated", e["is_animated"].toBool()},
          {"isExternal", external},
          {"sourceServerName", e["server_name"].toString()}};
}

QJsonArray reactionsJson(ServiceContext& ctx, const QString& messageId, const QString& viewerId,
                         ReactionTable table) {
  // The table name is fixed by the caller's enum, never taken from input.
  const QString from = table == ReactionTable::Channel ? QStringLiteral("reactions")
                                                       : QStringLiteral("conversation_reactions");
  QJsonArray out;
  // MAX(user_id = ?) is 1 if one of the grouped rows is the viewer's: for reactions by "a" and "b"
  // seen by "b", the comparisons give 0 and 1, so mine is 1 and n is 2. Sorting by the earliest
  // reaction keeps emojis in place as their counts grow. The viewer is bound first because its
  // placeholder comes first.
  for (const Row& r : ctx.db.rows("SELECT emoji_key, COUNT(*) AS n, MAX(user_id = ?) AS mine, "
                                  "MIN(created_at) AS first FROM " +
                                      from + " WHERE message_id = ? GROUP BY emoji_key ORDER BY first",
                                  {viewerId, messageId})) {
    const QString key = r["emoji_key"].toString();
    const bool custom = key.startsWith(QLatin1String("custom:"));
    // Stored as "unicode:<emoji>" or "custom:<id>"; the record's key is the emoji or the id alone.
    QJsonObject o{{"key", custom ? key.mid(7) : key.mid(8)},
                  {"kind", custom ? "custom" : "unicode"},
                  {"count", r["n"].toInt()},
                  {"reactedByCurrentUser", r["mine"].toBool()}};
    // Exactly one of these two fields is set for each reaction, and the other is null.
    o.insert("unicodeEmoji", custom ? QJsonValue() : QJsonValue(key.mid(8)));
    o.insert("customEmoji", custom ? QJsonValue(customEmojiJson(ctx, key.mid(7))) : QJsonValue());
    out.append(o);
  }
  return out;
}

// Returns null for a message without a poll. Vote counts are open to any viewer, and
// votedByCurrentUser is worked out for the given one.
static QJsonValue pollJson(ServiceContext& ctx, const QString& messageId, const QString& viewerId) {
  const auto poll = ctx.db.row("SELECT * FROM polls WHERE message_id = ?", {messageId});
  if (!poll)
    return QJsonValue();
  const QString pollId = poll->value("id").toString();
  const QString closesAt = poll->value("closes_at").toString();
  QJsonArray options;
  for (const Row& o :
       ctx.db.rows("SELECT o.id, o.label, (SELECT COUNT(*) FROM poll_votes v WHERE v.option_id = o.id) AS n, "
                   "EXISTS(SELECT 1 FROM poll_votes v WHERE v.option_id = o.id AND v.user_id = ?) AS mine "
                   "FROM poll_options o WHERE o.poll_id = ? ORDER BY o.position",
                   {viewerId, pollId}))
    options.append(QJsonObject{{"id", o["id"].toString()},
                               {"label", o["label"].toString()},
                               {"voteCount", o["n"].toInt()},
                               {"votedByCurrentUser", o["mine"].toBool()}});
  // isClosed is worked out from the clock at each call by comparing ISO text; a poll without
  // closes_at never closes. totalVoters counts people, not votes: one user who picks two options
  // adds 1 to each voteCount but only 1 here.
  return QJsonObject{
      {"question", poll->value("question").toString()},
      {"multipleChoice", poll->value("multiple_choice").toBool()},
      {"closesAt", closesAt.isEmpty() ? QJsonValue() : QJsonValue(closesAt)},
      {"isClosed", !closesAt.isEmpty() && closesAt <= nowIso()},
      {"totalVoters",
       ctx.db.scalar("SELECT COUNT(DISTINCT user_id) FROM poll_votes WHERE poll_id = ?", {pollId}).toInt()},
      {"options", options}};
}

// Expects a row from messageSelect. A deleted message keeps its id, author, times and reply quote,
// but its content is blank and its attachments, preview, poll and reactions are left out.
QJsonObject messageJson(ServiceContext& ctx, const Row& m, const QString& viewerId) {
  const QString id = m["id"].toString();
  const bool deleted = m["is_deleted"].toBool();
  QJsonObject o{{"id", id},
                {"channelId", m["channel_id"].toString()},
                {"authorId", m["author_id"].toString()},
                {"authorDisplayName", m["author_display_name"].toString()},
                {"authorAvatarUrl", mediaOrNull(ctx, m["author_avatar_key"])},
                {"authorUsername", m["author_username"].toString()},
                {"content", deleted ? QString() : m["content"].toString()},
                {"createdAt", m["created_at"].toString()},
                {"editedAt", nullable(m["edited_at"])},
                {"pinnedAt", nullable(m["pinned_at"])},
                {"isDeleted", deleted}};
  QJsonValue replyTo;
  if (!m["reply_to_id"].toString().isEmpty()) {
    // The quoted message is loaded as a plain row and not through messageJson, so a chain of
    // replies stops after one level. If it was deleted, its author is still shown with blank
    // content; if its row is gone, replyTo is null.
    if (const auto r = loadMessageRow(ctx.db, m["reply_to_id"].toString())) {
      const bool rDeleted = r->value("is_deleted").toBool();
      replyTo = QJsonObject{{"authorId", r->value("author_id").toString()},
                            {"authorDisplayName", r->value("author_display_name").toString()},
                            {"authorAvatarUrl", mediaOrNull(ctx, r->value("author_avatar_key"))},
                            {"content", rDeleted ? QString() : r->value("content").toString()},
                            {"isDeleted", rDeleted}};
    }
  }
  o.insert("replyTo", replyTo);
  // These names are read from the message row itself and not looked up, so later renames do not
  // change them.
  o.insert("forwardedFrom",
           m["forwarded_channel_name"].isNull()
               ? QJsonValue()
               : QJsonValue(QJsonObject{{"channelName", m["forwarded_channel_name"].toString()},
                                        {"authorDisplayName", m["forwarded_author_name"].toString()}}));
  QJsonArray attachments;
  QJsonValue preview;
  if (!deleted) {
    for (const Row& a : ctx.db.rows("SELECT * FROM attachments WHERE message_id = ? ORDER BY position", {id}))
      attachments.append(
          QJsonObject{{"id", a["id"].toString()},
                      {"fileName", a["file_name"].toString()},
                      {"contentType", a["content_type"].toString()},
                      {"sizeBytes", a["size_bytes"].toLongLong()},
                      {"isImage", a["content_type"].toString().startsWith(QLatin1String("image/"))},
                      {"url", attachmentUrl(ctx, a["object_key"].toString())}});
    // The preview is stored as JSON text. Text that does not parse gives an empty object, not
    // null.
    if (!m["link_preview"].toString().isEmpty() && !m["suppress_link_preview"].toBool())
      preview = QJsonDocument::fromJson(m["link_preview"].toString().toUtf8()).object();
  }
  o.insert("attachments", attachments);
  o.insert("linkPreview", preview);
  o.insert("poll", deleted ? QJsonValue() : pollJson(ctx, id, viewerId));
  o.insert("reactions", deleted ? QJsonArray() : reactionsJson(ctx, id, viewerId));
  return o;
}

} // namespace murmela::service
