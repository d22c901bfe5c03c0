/*
 * Turns authenticated HTTP requests into changes to conversations and their membership, and
 * answers with summaries, or with no content after a leave. registerConversationRoutes binds the
 * handlers to their paths. A handler that changes something settles its checks first, then writes,
 * and publishes the update once the write is done. That order matters because publishing reads its
 * recipients from the database: people just added are reached, and someone who has left is not.
 * New groups, whether made outright or grown from a direct conversation, pass through
 * checkedNewMembers and then createGroup.
 */
#include "Conversations.h"
#include "Notifications.h"
#include "Routes.h"
#include "Social.h"
#include "Voice.h"
#include "core/Clock.h"
#include "http/JsonBody.h"
#include "http/Router.h"
#include "hub/ChatHub.h"

#include <QDebug>

namespace murmela::service {

namespace {

const QString kInvalid = QStringLiteral("conversations.request_invalid");
// Counts the owner too. The refusal text in checkedNewMembers spells out 10, so the two have to
// change together.
constexpr int kMaxGroupMembers = 10;

// A missing or blank name gives nullopt, which createGroup stores as NULL and addMembers takes as
// "keep the current name". Length is measured after trimming, in UTF-16 units, so 64 letters with
// spaces around them still pass.
std::optional<QString> readName(const JsonBody& body) {
  const auto name = body.optionalString("name");
  if (!name || name->trimmed().isEmpty())
    return std::nullopt;
  if (name->trimmed().size() > 64)
    body.invalid("name");
  return name->trimmed();
}

// Does no access check of its own. The id has to come from requireConversation or from a
// conversation found or created for the viewer, and it must exist, because conversationSummaryJson
// dereferences its row.
HttpResponse summary(ServiceContext& ctx, const QString& id, const QString& viewer, int status = 200) {
  return HttpResponse::json(conversationSummaryJson(ctx, id, viewer), status);
}

HttpResponse list(ServiceContext& ctx, HttpRequest& req) {
  QJsonArray out;
  // The join on the caller's membership is what limits the list to their own conversations.
  // Sorting by updated_at puts a conversation on top after a message, a rename or a membership
  // change.
  for (const Row& c : ctx.db.rows("SELECT c.id FROM conversations c JOIN conversation_members m ON "
                                  "m.conversation_id = c.id WHERE m.user_id = ? ORDER BY c.updated_at DESC",
                                  {req.userId}))
    out.append(conversationSummaryJson(ctx, c["id"].toString(), req.userId));
  return HttpResponse::json(out);
}

HttpResponse createDirect(ServiceContext& ctx, HttpRequest& req) {
  const QString targetId = req.param("userId");
  const Row target = requireUser(ctx, targetId, "messages.user_unavailable");
  if (targetId == req.userId || !target["platform_revoked_at"].isNull())
    throw badRequest("messages.user_unavailable", "You cannot message this user.");
  // Looked up before the permission check, so a conversation that already exists is returned with
  // 200 even if a block or a friends-only setting would now prevent starting one.
  const QString existing = directConversationId(ctx.db, req.userId, targetId);
  if (!existing.isEmpty())
    return summary(ctx, existing, req.userId);
  // Both refusals carry the same code here, so the code does not tell a block from a friends-only
  // setting.
  requireDirectMessageAllowed(ctx, req.userId, targetId, "messages.direct_message_blocked",
                              "messages.direct_message_blocked");
  const QString id = ensureDirectConversation(ctx, req.userId, targetId);
  publishConversationUpdated(ctx, id);
  return summary(ctx, id, req.userId, 201);
}

// A block in either direction between a newcomer and anyone in the group to be keeps the newcomer out.
void requireNoBlocks(ServiceContext& ctx, const QStringList& newcomers, const QStringList& everyone) {
  // The lists may overlap, since checkedNewMembers puts the newcomers into everyone as well; that
  // is how two newcomers are checked against each other. The id comparison skips a person paired
  // with themselves.
  for (const QString& id : newcomers)
    for (const QString& other : everyone)
      if (other != id && isBlockedEither(ctx.db, id, other))
        throw forbidden("conversations.member_blocked",
                        "Someone you add has blocked, or is blocked by, someone in the group.");
}

// Only friends of the one adding them, and nobody either side blocks.
QStringList checkedNewMembers(ServiceContext& ctx, const JsonBody& body, const QString& key,
                              const QString& actorId, const QStringList& present) {
  // Strips repeats, the actor and people already present, so that the size check counts real
  // additions. With A acting and A and C present, [B, B, A, C] shrinks to [B], while [C] alone
  // becomes empty and is refused.
  QStringList ids = body.stringList(key);
  ids.removeDuplicates();
  ids.removeAll(actorId);
  for (const QString& id : present)
    ids.removeAll(id);
  if (ids.isEmpty())
    throw badRequest(kInvalid, "Choose at least one person to add.");
  // The actor takes a place even when not yet in present. A new group has present empty, so 9
  // others give 0 + 9 + 1 = 10 and pass, while 10 give 11 and fail. In a group of 7 that includes
  // the actor, 3 more give 7 + 3 + 0 = 10.
  if (present.size() + ids.size() + (present.contains(actorId) ? 0 : 1) > kMaxGroupMembers)
    throw badRequest("conversations.group_full", "A group holds at most 10 people.",
                     {{"max", kMaxGroupMembers}});
  for (const QString& id : ids)
    requireUser(ctx, id, "messages.user_unavailable");
  requireNoBlocks(ctx, ids, present + QStringList{actorId} + ids);
  for (const QString& id : ids) {
    if (!areFriends(ctx.db, actorId, id))
      throw forbidden("conversations.member_not_friend", "Only friends can be added to a group.");
  }
  return ids;
}

// memberIds must not contain ownerId, whose row is inserted separately; both callers remove it
// beforehand. The conversation and its members go into one transaction, so the group is not
// announced half filled.
QString createGroup(ServiceContext& ctx, const QString& ownerId, const QStringList& memberIds,
                    const std::optional<QString>& name) {
  const QString id = newId();
  const QString now = nowIso();
  Transaction tx(ctx.db);
  ctx.db.exec(
      "INSERT INTO conversations (id, type, name, owner_id, created_at, updated_at) VALUES (?, 'group', "
      "?, ?, ?, ?)",
      {id, name ? QVariant(*name) : QVariant(), ownerId, now, now});
  // The members share one joined_at, so their insertion order, owner first, is what leave falls
  // back on through rowid when it looks for the next owner.
  for (const QString& userId : QStringList{ownerId} + memberIds)
    ctx.db.exec("INSERT INTO conversation_members (conversation_id, user_id, joined_at) VALUES (?, ?, ?)",
                {id, userId, now});
  tx.commit();
  return id;
}

void notifyAdded(ServiceContext& ctx, const QString& conversationId, const QString& actorId,
                 const QStringList& added) {
  const QString actorName =
      ctx.db.scalar("SELECT display_name FROM users WHERE id = ?", {actorId}).toString();
  for (const QString& userId : added) {
    NotificationDraft d;
    d.userId = userId;
    d.type = QStringLiteral("conversation_member_added");
    d.actorId = actorId;
    // The two-argument arg() fills both places in one pass, so a display name that itself contains
    // "%2" is left as it is. For an unnamed group the title is made of member names, so the
    // members must be stored before this runs.
    d.title =
        QStringLiteral("%1 added you to %2").arg(actorName, conversationTitle(ctx, conversationId, userId));
    d.conversationId = conversationId;
    createNotification(ctx, d);
  }
}

HttpResponse createGroupRoute(ServiceContext& ctx, HttpRequest& req) {
  const JsonBody body(req, kInvalid);
  const QStringList members = checkedNewMembers(ctx, body, "memberUserIds", req.userId, {});
  // readName runs while the arguments are evaluated, so the name is checked before createGroup
  // opens its transaction.
  const QString id = createGroup(ctx, req.userId, members, readName(body));
  publishConversationUpdated(ctx, id);
  notifyAdded(ctx, id, req.userId, members);
  return summary(ctx, id, req.userId, 201);
}

// A direct conversation grows into a new group (the direct one stays); a group takes new members
// from its owner only.
HttpResponse addMembers(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  const JsonBody body(req, kInvalid);
  const QString id = c["id"].toString();
  const QStringList present = conversationMemberIds(ctx.db, id);
  if (c["type"].toString() == QLatin1String("direct")) {
    // present holds both people of the direct conversation, so at most 8 can be added: 2 + 8 = 10.
    // Naming just the other person leaves nobody to add and is refused.
    const QStringList added = checkedNewMembers(ctx, body, "userIds", req.userId, present);
    QStringList others = present;
    others.removeAll(req.userId);
    // checkedNewMembers compares the added people with those present, but not those present with
    // one another. This covers the remaining pair, the actor and the other person, who need not be
    // friends.
    requireNoBlocks(ctx, others, {req.userId});
    const QString group = createGroup(ctx, req.userId, others + added, readName(body));
    publishConversationUpdated(ctx, group);
    notifyAdded(ctx, group, req.userId, others + added);
    return summary(ctx, group, req.userId, 201);
  }
  if (c["owner_id"].toString() != req.userId)
    throw forbidden("conversations.owner_required", "Only the group owner can add people.");
  const QStringList added = checkedNewMembers(ctx, body, "userIds", req.userId, present);
  const auto name = readName(body);
  Transaction tx(ctx.db);
  // These rows get a later joined_at than the founders, which places them behind in the succession
  // that leave follows.
  for (const QString& userId : added)
    ctx.db.exec("INSERT INTO conversation_members (conversation_id, user_id, joined_at) VALUES (?, ?, ?)",
                {id, userId, nowIso()});
  if (name)
    ctx.db.exec("UPDATE conversations SET name = ? WHERE id = ?", {*name, id});
  ctx.db.exec("UPDATE conversations SET updated_at = ? WHERE id = ?", {nowIso(), id});
  tx.commit();
  publishConversationUpdated(ctx, id);
  notifyAdded(ctx, id, req.userId, added);
  return summary(ctx, id, req.userId);
}

HttpResponse rename(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  if (c["type"].toString() != QLatin1String("group"))
    throw badRequest(kInvalid, "Only groups have names.");
  if (c["owner_id"].toString() != req.userId)
    throw forbidden("conversations.owner_required", "Only the group owner can rename it.");
  const JsonBody body(req, kInvalid);
  const QString name = body.requiredString("name", kInvalid);
  if (name.size() > 64)
    body.invalid("name");
  ctx.db.exec("UPDATE conversations SET name = ?, updated_at = ? WHERE id = ?", {name, nowIso(), c["id"]});
  publishConversationUpdated(ctx, c["id"].toString());
  return summary(ctx, c["id"].toString(), req.userId);
}

// The owner's place passes to the member who has been in the group longest, so a group always has
// someone who can add people and rename it. The last one out leaves the group empty: its history
// stays for any open report, and nobody can reach it.
HttpResponse leave(ServiceContext& ctx, HttpRequest& req) {
  const Row c = requireConversation(ctx, req.param("id"), req.userId);
  if (c["type"].toString() != QLatin1String("group"))
    throw badRequest(kInvalid, "Only a group can be left.");
  const QString id = c["id"].toString();
  // Runs while the membership row still exists; the row is deleted in the transaction below.
  leaveConversationVoice(ctx, id, req.userId);
  QVariant heir;
  {
    Transaction tx(ctx.db);
    ctx.db.exec("DELETE FROM conversation_members WHERE conversation_id = ? AND user_id = ?",
                {id, req.userId});
    // Read after the delete, so the leaver cannot be chosen. If A created the group with B and C,
    // their joined_at values are equal and rowid decides: when A leaves, B takes over. With nobody
    // left the result is null, and owner_id becomes NULL.
    heir = ctx.db.scalar("SELECT user_id FROM conversation_members WHERE conversation_id = ? ORDER BY "
                         "joined_at, rowid LIMIT 1",
                         {id});
    // c was read before the delete and still shows who owned the group. When someone other than
    // the owner leaves, heir is found but not stored.
    if (c["owner_id"].toString() == req.userId)
      ctx.db.exec("UPDATE conversations SET owner_id = ? WHERE id = ?", {heir, id});
    ctx.db.exec("UPDATE conversations SET updated_at = ? WHERE id = ?", {nowIso(), id});
    tx.commit();
  }
  ctx.hub.leaveGroup(req.userId, QStringLiteral("conversation:") + id);
  publishConversationUpdated(ctx, id);
  // The user's other sessions learn it too; reading the conversation now answers 404.
  ctx.hub.sendToUser(req.userId, "ConversationUpdated", {{"conversationId", id}});
  if (heir.isNull())
    qInfo().noquote() << "[service] the last member left conversation" << id;
  return HttpResponse::noContent();
}

} // namespace

void registerConversationRoutes(Router& router, ServiceContext& ctx) {
  using A = Router::Access;
  // The stored handler keeps a reference to ctx, so ctx has to outlive the router. fn is a plain
  // pointer and is copied.
  auto route = [&](const char* method, const char* path, HttpResponse (*fn)(ServiceContext&, HttpRequest&)) {
    router.add(method, path, A::Authenticated, [&ctx, fn](HttpRequest& r) { return fn(ctx, r); });
  };
  route("GET", "/api/conversations", list);
  // Registered by hand because it has no handler function of its own. requireConversation does the
  // membership check that summary leaves out.
  router.add("GET", "/api/conversations/{id}", A::Authenticated, [&ctx](HttpRequest& r) {
    return summary(ctx, requireConversation(ctx, r.param("id"), r.userId)["id"].toString(), r.userId);
  });
  route("POST", "/api/conversations/direct/{userId}", createDirect);
  route("POST", "/api/conversations/group", createGroupRoute);
  route("POST", "/api/conversations/{id}/members", addMembers);
  route("PATCH", "/api/conversations/{id}", rename);
  route("DELETE", "/api/conversations/{id}/members/me", leave);
}

} // namespace murmela::service
