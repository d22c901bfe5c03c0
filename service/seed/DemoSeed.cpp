/*
 * Fills a database with demo content in two stages. The first creates users, two servers with
 * roles and channels, messages and an image upload; the second adds friendships, conversations,
 * invites, a link preview and a reaction role. The second stage finds the rows of the first by
 * username and server name instead of being handed ids, so it can also extend a database seeded
 * earlier. Each stage has its own existence check and its own transaction, and the second starts
 * after the first has committed. Some rows are inserted with plain SQL, others come from service
 * functions such as createServer and postMessage.
 */
#include "DemoSeed.h"

#include "api/Access.h"
#include "api/Conversations.h"
#include "api/DemoPages.h"
#include "api/LegalDocuments.h"
#include "api/MessageWrite.h"
#include "api/Notifications.h"
#include "api/Servers.h"
#include "api/Social.h"
#include "auth/Crypto.h"
#include "core/Clock.h"
#include "core/ServiceContext.h"

#include <QDebug>

namespace murmela::service {

namespace {

// The demo password is a setting with this default, so a shared machine can choose its own.
QString demoPassword() {
  // A variable that is set but empty counts as unset, so the demo users do not end up with an
  // empty password.
  const QString fromEnv = qEnvironmentVariable("MURMELA_DEMO_PASSWORD");
  return fromEnv.isEmpty() ? QStringLiteral("murmela-demo") : fromEnv;
}

// Inserts the user and then one acceptance row per current legal document, with the version taken
// from legalDocuments(). The user row goes first because the acceptance rows refer to its id.
QString addUser(ServiceContext& ctx, const QString& username, const QString& displayName, bool bot = false) {
  const QString id = newId();
  ctx.db.exec(
      "INSERT INTO users (id, username, email, display_name, password_hash, is_bot, created_at) VALUES "
      "(?, ?, ?, ?, ?, ?, ?)",
      {id, username, username + "@demo.murmela.local", displayName,
       bot ? crypto::randomToken()
           : crypto::hashPassword(demoPassword(), ctx.config.argon2OpsLimit, ctx.config.argon2MemLimitBytes),
       bot, nowIso()});
  for (const QJsonValue& d : legalDocuments())
    ctx.db.exec(
        "INSERT INTO legal_acceptances (user_id, slug, version, accepted_at) VALUES (?, ?, ?, ?)",
        {id, d.toObject().value("slug").toString(), d.toObject().value("version").toString(), nowIso()});
  return id;
}

// Roles made here are mentionable, since that column is fixed to 1 in the statement. The caller
// picks the position, and nothing here checks that it is free within the server.
QString addRole(ServiceContext& ctx, const QString& serverId, const QString& name,
                const QStringList& permissions, int position, const QString& color, bool separate) {
  const QString id = newId();
  ctx.db.exec("INSERT INTO roles (id, server_id, name, color_hex, permissions, position, display_separately, "
              "mentionable, "
              "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)",
              {id, serverId, name, color, joinNames(permissions), position, separate, nowIso()});
  return id;
}

// Used for "general", which no statement here inserts: the seed relies on createServer having made
// it.
QString channelNamed(ServiceContext& ctx, const QString& serverId, const QString& name) {
  return ctx.db.scalar("SELECT id FROM channels WHERE server_id = ? AND name = ?", {serverId, name})
      .toString();
}

QString addChannel(ServiceContext& ctx, const QString& serverId, const QString& categoryName,
                   const QString& name, const QString& type, const QString& topic, int position) {
  const QString id = newId();
  // The category is found by its name within the server, so it must exist before the channel is
  // added. seedDemo inserts "Staff" itself for that reason, while "Text Channels" and "Voice
  // Channels" have to come from createServer.
  const QVariant category =
      ctx.db.scalar("SELECT id FROM categories WHERE server_id = ? AND name = ?", {serverId, categoryName});
  ctx.db.exec(
      "INSERT INTO channels (id, server_id, category_id, name, type, topic, position, created_at) VALUES "
      "(?, ?, ?, ?, ?, ?, ?, ?)",
      {id, serverId, category, name, type, topic.isEmpty() ? QVariant() : topic, position, nowIso()});
  return id;
}

// Posts through the service's own write path as the given author and returns the new message id.
// Callers keep that id to reply to the message or to bind a reaction role to it. The channel is
// resolved for the author, so memberships, roles and overwrites are set up before the first call.
QString say(ServiceContext& ctx, const QString& channelId, const QString& authorId, const QString& content,
            const QString& replyTo = {}) {
  NewMessage m;
  m.content = content;
  m.replyToId = replyTo;
  return postMessage(ctx, requireChannel(ctx, channelId, authorId), authorId, m);
}

// A small picture of an office (96x64 PNG), so the demo history shows an image attachment.
const char* kImage =
    "iVBORw0KGgoAAAANSUhEUgAAAGAAAABACAIAAABqVuVZAAABbUlEQVR42u3YN04DARSEYR+Mk9BQ+0JI5FyQc0H0rr0rHIXj"
    "FeYclNOZYpAlRiP99RRf915jfaOZltQIQYD+CGirBSXXHQJtF1By3SHQTgEl1x0C7ZZQct0h0F4JJdcdAu23oeS6Q6CDNpRc"
    "dwh02IGS6w6BjjpQct0h0HEFJdcdAp1UUHLdIdBpDSXXHQKd1VBy3ck1n3dHgFYEdP4FJdcdAl10oeS6Q6DLLpRcdwh01YOS"
    "6w6BrntQct0h0E0fSq47BLrtQ8l1h0B3Ayi57hDofgAl1x0CPQyh5LpDoMchlFx3CPQ0gpLrDoGeR1By3ck1n3dHgFYE9PIN"
    "JdcdAr2OoeS6Q6C3MZRcdwj0PoGS6w6BPiZQct0h0OcUSq47BGpNoeS6Q6BiBiXXHQKVMyi57hCoPYeS6w6BOnMoue4QqFpA"
    "yXWHQPUCSq47ueZ/u+Y3m2tpSQEKUIACFKAABShAAUoBClCAAhSg/9YPaNiatsvZuA8AAAAASUVORK5CYII=";

QString userNamed(ServiceContext& ctx, const QString& username) {
  return ctx.db.scalar("SELECT id FROM users WHERE username = ?", {username}).toString();
}

// Writes the friendship directly in its final state. An accepted one gets a response time; a
// pending one leaves that NULL and also creates the notification that the addressee would see. The
// order of the two users matters for who asked whom, while pairKey builds the key for the pair.
void befriend(ServiceContext& ctx, const QString& requester, const QString& addressee, bool accepted) {
  const QString id = newId();
  ctx.db.exec(
      "INSERT INTO friendships (id, pair_key, requester_id, addressee_id, status, created_at, responded_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?)",
      {id, pairKey(requester, addressee), requester, addressee, accepted ? "accepted" : "pending", nowIso(),
       accepted ? QVariant(nowIso()) : QVariant()});
  if (!accepted) {
    NotificationDraft d;
    d.userId = addressee;
    d.type = QStringLiteral("friend_request_received");
    d.actorId = requester;
    d.title = QStringLiteral("%1 sent you a friend request")
                  .arg(ctx.db.scalar("SELECT display_name FROM users WHERE id = ?", {requester}).toString());
    // Ties the notification to the friendship row, which is why the id is made up front instead of
    // inside the statement.
    d.friendshipId = id;
    createNotification(ctx, d);
  }
}

void write(ServiceContext& ctx, const QString& conversationId, const QString& authorId,
           const QString& content) {
  NewConversationMessage m;
  m.content = content;
  postConversationMessage(ctx, conversationId, authorId, m);
}

// The home space: friends, a pending request, a direct and a group conversation, a shareable invite,
// a link preview and a reaction role. Added once, also to data seeded by an older version.
void seedSocial(ServiceContext& ctx) {
  // The group conversation doubles as the marker for this whole stage. Renaming it here or in the
  // insert below, but not in both, would make the stage run again on the next start.
  if (ctx.db.exists("SELECT 1 FROM conversations WHERE name = 'Weekend Plans'"))
    return;
  const QString ada = userNamed(ctx, "ada"), bruno = userNamed(ctx, "bruno"), chen = userNamed(ctx, "chen"),
                dana = userNamed(ctx, "dana");
  const QString lounge = ctx.db.scalar("SELECT id FROM servers WHERE name = 'Murmela Lounge'").toString();
  // Looks for the people and the server by name and gives up quietly if one is gone, for instance
  // because someone renamed the Lounge. This happens before the transaction, so such a database
  // stays untouched.
  if (ada.isEmpty() || bruno.isEmpty() || chen.isEmpty() || dana.isEmpty() || lounge.isEmpty())
    return;
  Transaction tx(ctx.db);
  befriend(ctx, bruno, ada, true);
  befriend(ctx, ada, chen, true);
  // The one pending request: dana asks ada, so ada has a notification waiting.
  befriend(ctx, dana, ada, false);

  const QString direct = ensureDirectConversation(ctx, ada, bruno);
  write(ctx, direct, bruno, "Are you coming to game night on Friday?");
  write(ctx, direct, ada, "Wouldn't miss it. I'll bring the cards.");

  const QString group = newId();
  ctx.db.exec(
      "INSERT INTO conversations (id, type, name, owner_id, created_at, updated_at) VALUES (?, 'group', "
      "'Weekend Plans', ?, ?, ?)",
      {group, ada, nowIso(), nowIso()});
  // The members are added before the first message, so the authors below already belong to the
  // group. Dana is left out.
  for (const QString& u : {ada, bruno, chen})
    ctx.db.exec("INSERT INTO conversation_members (conversation_id, user_id, joined_at) VALUES (?, ?, ?)",
                {group, u, nowIso()});
  write(ctx, group, ada, "Hike on Saturday? The weather looks good.");
  write(ctx, group, chen, "I'm in! Meeting at the station at 9?");
  // A server invite as the service writes one when it is sent to a conversation.
  const QString games = ctx.db.scalar("SELECT id FROM servers WHERE name = 'Game Night'").toString();
  // Game Night is optional, unlike the Lounge: without it the invite and its message are skipped
  // and the conversation simply continues. The code in the message must equal the one in the row
  // above it.
  if (!games.isEmpty()) {
    ctx.db.exec(
        "INSERT INTO invites (id, server_id, code, creator_id, expires_at, max_uses, created_at) VALUES "
        "(?, ?, 'game-night-crew', ?, NULL, NULL, ?)",
        {newId(), games, bruno, nowIso()});
    write(ctx, group, bruno, "murmela-invite:game-night-crew");
  }
  write(ctx, group, bruno, "Works for me.");

  ctx.db.exec(
      "INSERT INTO invites (id, server_id, code, creator_id, expires_at, max_uses, created_at) VALUES "
      "(?, ?, 'lounge-demo', ?, NULL, NULL, ?)",
      {newId(), lounge, ada, nowIso()});

  const QString general = channelNamed(ctx, lounge, "general");
  NewMessage rules;
  rules.content = "New here? Start with the guide: " + demoPageUrl(ctx, "lounge-guide");
  // The preview is handed over ready-made, with the same page URL as in the text. imageUrl is an
  // explicit JSON null, so the key is present without an image.
  rules.linkPreview =
      QJsonObject{{"url", demoPageUrl(ctx, "lounge-guide")},
                  {"siteName", "Murmela Demo"},
                  {"title", "Murmela Lounge guide"},
                  {"description", "House rules, channel tour and how to reach the moderators of the Lounge."},
                  {"imageUrl", QJsonValue()}};
  postMessage(ctx, requireChannel(ctx, general, ada), ada, rules);
  // The role and the message must both exist before the binding, which stores their ids.
  const QString gamers = addRole(ctx, lounge, "Gamers", {}, 1, "#9b59b6", false);
  const QString pick =
      say(ctx, general, ada, "React with 🎮 to get the Gamers role and hear about game nights.");
  // The emoji in the key is the same one the message asks people to react with; change them
  // together.
  ctx.db.exec(
      "INSERT INTO reaction_role_bindings (id, server_id, channel_id, message_id, emoji_key, role_id, "
      "created_at) VALUES (?, ?, ?, ?, 'unicode:🎮', ?, ?)",
      {newId(), lounge, general, pick, gamers, nowIso()});
  // The marker conversation is committed together with the rest of the stage, so finding it means
  // that the stage was completed.
  tx.commit();
  qInfo().noquote() << "[seed] demo home space created (friends, conversations, invite lounge-demo)";
}

} // namespace

// Uses the user "ada" as the marker for the first stage. When she exists, that stage is skipped
// but seedSocial still runs, and it has its own check; an older demo database can therefore still
// gain the home space.
void seedDemo(ServiceContext& ctx) {
  if (ctx.db.exists("SELECT 1 FROM users WHERE username = 'ada'")) {
    qInfo().noquote() << "[seed] demo data already present";
    seedSocial(ctx);
    return;
  }
  Transaction tx(ctx.db);
  const QString ada = addUser(ctx, "ada", "Ada Lovelace");
  const QString bruno = addUser(ctx, "bruno", "Bruno");
  const QString chen = addUser(ctx, "chen", "Chen Wei");
  const QString dana = addUser(ctx, "dana", "Dana");
  const QString bot = addUser(ctx, "dicebot", "Dice Bot", true);

  const QString lounge = createServer(ctx, ada, "Murmela Lounge");
  // Ada is not in the list because she is passed to createServer as the one creating the server;
  // bruno is likewise absent from the Game Night list.
  for (const QString& u : {bruno, chen, dana, bot})
    addMember(ctx, lounge, u);
  const QString mod = addRole(ctx, lounge, "Moderator",
                              {"ManageMessages", "KickMembers", "MuteMembers", "TimeoutMembers",
                               "ManageRoles", "ManageReactions", "EditChannels"},
                              2, "#f6c760", true);
  const QString crew = addRole(ctx, lounge, "Crew", {"CreateChannels"}, 1, "#7bd3ff", true);
  // One statement inserts two rows, so the six values are read in threes: bruno becomes Moderator,
  // chen becomes Crew.
  ctx.db.exec("INSERT INTO member_roles (server_id, user_id, role_id) VALUES (?, ?, ?), (?, ?, ?)",
              {lounge, bruno, mod, lounge, chen, crew});
  ctx.db.exec("INSERT INTO categories (id, server_id, name, position) VALUES (?, ?, 'Staff', 2)",
              {newId(), lounge});
  const QString general = channelNamed(ctx, lounge, "general");
  ctx.db.exec("UPDATE channels SET topic = 'Say hello!' WHERE id = ?", {general});
  const QString random = addChannel(ctx, lounge, "Text Channels", "random", "text", "Anything goes", 1);
  addChannel(ctx, lounge, "Voice Channels", "Quiet Room", "voice", {}, 1);
  const QString staff = addChannel(ctx, lounge, "Staff", "staff-only", "text", "Moderators only", 0);
  // Together the two overwrites make the channel private: Everyone is denied ViewChannel, then the
  // Moderator role is allowed it. Bruno holds that role, so he is the one who posts there below.
  // The Everyone row names no role id.
  ctx.db.exec("INSERT INTO overwrites (id, server_id, scope_type, scope_id, target_type, allow_permissions, "
              "deny_permissions) "
              "VALUES (?, ?, 'channel', ?, 'Everyone', '', 'ViewChannel')",
              {newId(), lounge, staff});
  ctx.db.exec("INSERT INTO overwrites (id, server_id, scope_type, scope_id, target_type, target_role_id, "
              "allow_permissions, "
              "deny_permissions) VALUES (?, ?, 'channel', ?, 'Role', ?, 'ViewChannel', '')",
              {newId(), lounge, staff, mod});
  ctx.db.exec("INSERT INTO bot_commands (id, server_id, bot_user_id, name, description, options) VALUES (?, "
              "?, ?, 'roll', "
              "'Roll a die', '[{\"name\":\"sides\",\"required\":false}]')",
              {newId(), lounge, bot});

  // The ids of this message and of the question below are kept because later messages reply to
  // them. Mentions are written into the text as <@id> for a user and <@&id> for a role.
  const QString hello = say(ctx, general, ada, "Welcome to the Murmela Lounge! Make yourselves at home.");
  say(ctx, general, bruno, "Thanks <@" + ada + ">, glad to be here.", hello);
  say(ctx, general, chen, "Hi all! <@&" + crew + "> is ready for tonight.");
  const QString question = say(ctx, random, dana, "Does anyone have a picture of the new office?");
  // The key has the "kind/uuid" shape that the object store asks for.
  const QString key = "attachment/" + newId();
  const QByteArray image = QByteArray::fromBase64(kImage);
  ctx.objects.save(key, image);
  // Stands in for a finished client upload: the row is already marked consumed, and the maximum
  // and stored size are both the image's own size. It is owned by chen and scoped to the random
  // channel, matching the author and channel of the message that attaches it.
  ctx.db.exec("INSERT INTO uploads (object_key, owner_id, purpose, scope_id, file_name, content_type, "
              "max_size, stored_size, "
              "expires_at, consumed, created_at) VALUES (?, ?, 'attachment', ?, 'office.png', 'image/png', "
              "?, ?, ?, 1, ?)",
              {key, chen, random, image.size(), image.size(), nowIso(), nowIso()});
  NewMessage photo;
  photo.content = "Here you go <@" + dana + ">";
  photo.replyToId = question;
  photo.attachments.append({key, "office.png", "image/png", image.size()});
  postMessage(ctx, requireChannel(ctx, random, chen), chen, photo);
  say(ctx, staff, bruno, "Reminder: be gentle with newcomers.");

  const QString games = createServer(ctx, bruno, "Game Night");
  for (const QString& u : {ada, dana})
    addMember(ctx, games, u);
  addRole(ctx, games, "Host", {"ManageMessages", "MoveMembers", "MuteMembers"}, 1, "#ff8f8f", true);
  ctx.db.exec("UPDATE servers SET vanity_code = 'game-night' WHERE id = ?", {games});
  const QString lobby = channelNamed(ctx, games, "general");
  addChannel(ctx, games, "Voice Channels", "Table 2", "voice", {}, 1);
  say(ctx, lobby, bruno, "Friday 20:00, who is in?");
  say(ctx, lobby, ada, "Count me in!");
  tx.commit();
  qInfo().noquote() << "[seed] demo data created (users ada, bruno, chen, dana)";
  // Runs after the commit because seedSocial opens its own transaction and looks the new users and
  // servers up by name.
  seedSocial(ctx);
}

} // namespace murmela::service
