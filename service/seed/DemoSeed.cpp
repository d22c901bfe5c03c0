#include "DemoSeed.h"

#include "api/Access.h"
#include "api/LegalDocuments.h"
#include "api/MessageWrite.h"
#include "api/Servers.h"
#include "auth/Crypto.h"
#include "core/Clock.h"
#include "core/ServiceContext.h"

#include <QDebug>

namespace murmela::service {

namespace {

// The demo password is a setting with this default, so a shared machine can choose its own.
QString demoPassword() {
  const QString fromEnv = qEnvironmentVariable("MURMELA_DEMO_PASSWORD");
  return fromEnv.isEmpty() ? QStringLiteral("murmela-demo") : fromEnv;
}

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

QString addRole(ServiceContext& ctx, const QString& serverId, const QString& name,
                const QStringList& permissions, int position, const QString& color, bool separate) {
  const QString id = newId();
  ctx.db.exec("INSERT INTO roles (id, server_id, name, color_hex, permissions, position, display_separately, "
              "mentionable, "
              "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, ?)",
              {id, serverId, name, color, joinNames(permissions), position, separate, nowIso()});
  return id;
}

QString channelNamed(ServiceContext& ctx, const QString& serverId, const QString& name) {
  return ctx.db.scalar("SELECT id FROM channels WHERE server_id = ? AND name = ?", {serverId, name})
      .toString();
}

QString addChannel(ServiceContext& ctx, const QString& serverId, const QString& categoryName,
                   const QString& name, const QString& type, const QString& topic, int position) {
  const QString id = newId();
  const QVariant category =
      ctx.db.scalar("SELECT id FROM categories WHERE server_id = ? AND name = ?", {serverId, categoryName});
  ctx.db.exec(
      "INSERT INTO channels (id, server_id, category_id, name, type, topic, position, created_at) VALUES "
      "(?, ?, ?, ?, ?, ?, ?, ?)",
      {id, serverId, category, name, type, topic.isEmpty() ? QVariant() : topic, position, nowIso()});
  return id;
}

QString say(ServiceContext& ctx, const QString& channelId, const QString& authorId, const QString& content,
            const QString& replyTo = {}) {
  NewMessage m;
  m.content = content;
  m.replyToId = replyTo;
  return postMessage(ctx, requireChannel(ctx, channelId, authorId), authorId, m);
}

// A 2x2 PNG, so the demo history shows an image attachment.
const char* kImage = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP4z8DAwMDAxMDAwMDAAAANHQEDasK"
                     "b6QAAAABJRU5ErkJggg==";

} // namespace

void seedDemo(ServiceContext& ctx) {
  if (ctx.db.exists("SELECT 1 FROM users WHERE username = 'ada'")) {
    qInfo().noquote() << "[seed] demo data already present";
    return;
  }
  Transaction tx(ctx.db);
  const QString ada = addUser(ctx, "ada", "Ada Lovelace");
  const QString bruno = addUser(ctx, "bruno", "Bruno");
  const QString chen = addUser(ctx, "chen", "Chen Wei");
  const QString dana = addUser(ctx, "dana", "Dana");
  const QString bot = addUser(ctx, "dicebot", "Dice Bot", true);

  const QString lounge = createServer(ctx, ada, "Murmela Lounge");
  for (const QString& u : {bruno, chen, dana, bot})
    addMember(ctx, lounge, u);
  const QString mod = addRole(ctx, lounge, "Moderator",
                              {"ManageMessages", "KickMembers", "MuteMembers", "TimeoutMembers",
                               "ManageRoles", "ManageReactions", "EditChannels"},
                              2, "#f6c760", true);
  const QString crew = addRole(ctx, lounge, "Crew", {"CreateChannels"}, 1, "#7bd3ff", true);
  ctx.db.exec("INSERT INTO member_roles (server_id, user_id, role_id) VALUES (?, ?, ?), (?, ?, ?)",
              {lounge, bruno, mod, lounge, chen, crew});
  ctx.db.exec("INSERT INTO categories (id, server_id, name, position) VALUES (?, ?, 'Staff', 2)",
              {newId(), lounge});
  const QString general = channelNamed(ctx, lounge, "general");
  ctx.db.exec("UPDATE channels SET topic = 'Say hello!' WHERE id = ?", {general});
  const QString random = addChannel(ctx, lounge, "Text Channels", "random", "text", "Anything goes", 1);
  addChannel(ctx, lounge, "Voice Channels", "Quiet Room", "voice", {}, 1);
  const QString staff = addChannel(ctx, lounge, "Staff", "staff-only", "text", "Moderators only", 0);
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

  const QString hello = say(ctx, general, ada, "Welcome to the Murmela Lounge! Make yourselves at home.");
  say(ctx, general, bruno, "Thanks <@" + ada + ">, glad to be here.", hello);
  say(ctx, general, chen, "Hi all! <@&" + crew + "> is ready for tonight.");
  const QString question = say(ctx, random, dana, "Does anyone have a picture of the new office?");
  const QString key = "attachment/" + newId();
  const QByteArray image = QByteArray::fromBase64(kImage);
  ctx.objects.save(key, image);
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
}

} // namespace murmela::service
