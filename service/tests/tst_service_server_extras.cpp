/*
 * Runs one service process and checks bot commands, server emojis and reaction roles through its
 * REST API, its database and its hub socket. initTestCase registers an owner and a member and puts
 * both in one server, and the test functions then act on those shared accounts. Nothing is reset
 * in between, so messages, bots and commands of one test are still there for the next. Qt Test
 * runs the slots in order of declaration, and the refusal rows need this because they name
 * commands that commandsRunAsTheirBot inserted.
 */
#include "HubTestClient.h"
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QTest>
#include <QUuid>

using namespace murmela::testing;

// Bot command execution, custom emoji and reaction roles.
class ServiceServerExtrasTest : public QObject {
  Q_OBJECT
private slots:
  // A failed check here keeps Qt Test from running the test functions, and the output of the
  // service is printed as the reason.
  void initTestCase() {
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    m_api = std::make_unique<ServiceClient>(m_service.baseUrl());
    m_owner = m_api->registerUser("owner");
    m_member = m_api->registerUser("member");
    Scenario world(*m_api);
    m_server = world.createServer(m_owner);
    QCOMPARE(world.join(m_server, m_owner, m_member), 200);
  }

  // Sets up a bot user, its membership and two commands by SQL, then runs both commands as the
  // member. The first is judged by the message it leaves in the channel, the second by the
  // arguments stored for it.
  void commandsRunAsTheirBot() {
    // Bots and their commands come from outside the REST API.
    const QString bot = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_service.sql(
        "INSERT INTO users (id, username, email, display_name, password_hash, is_bot, created_at) VALUES "
        "(?, 'dice', 'dice@bots.test', 'Dice', 'x', 1, '2024-01-01T00:00:00.000Z')",
        {bot});
    m_service.sql(
        "INSERT INTO members (server_id, user_id, joined_at) VALUES (?, ?, '2024-01-01T00:00:00.000Z')",
        {m_server.serverId, bot});
    // The placeholders are filled from left to right, so server and bot are bound twice, once for
    // each command row. The options are JSON text: sides may be left out, while who is required,
    // which the "missing required" row relies on.
    m_service.sql(
        "INSERT INTO bot_commands (id, server_id, bot_user_id, name, description, options) VALUES "
        "('cmd-roll', "
        "?, ?, 'roll', 'Roll', '[{\"name\":\"sides\",\"required\":false}]'), ('cmd-greet', ?, ?, 'greet', "
        "'Greet', '[{\"name\":\"who\",\"required\":true}]')",
        {m_server.serverId, bot, m_server.serverId, bot});
    const QString path = "/api/channels/" + m_server.textChannelId + "/interactions/commands";
    QCOMPARE(m_api
                 ->post(path, QJsonObject{{"commandId", "cmd-roll"}, {"rawInput", "/roll 20"}},
                        m_member.accessToken)
                 .status,
             204);
    // The command is answered with 204, so its result is read back from the channel. Taking the
    // last array element relies on the newest message being listed at the end.
    const QJsonObject last =
        m_api->get("/api/channels/" + m_server.textChannelId + "/messages", m_member.accessToken)
            .object()
            .value("messages")
            .toArray()
            .last()
            .toObject();
    // The member sent the request, yet the message must belong to the bot.
    QCOMPARE(last.value("authorId").toString(), bot);
    // The rolled number itself isn't compared, only the text around it: "/roll 20" has to come
    // back with the range (1-20).
    QVERIFY(last.value("content").toString().startsWith("🎲 member rolled "));
    QVERIFY(last.value("content").toString().endsWith("(1-20)"));

    QCOMPARE(m_api
                 ->post(path, QJsonObject{{"commandId", "cmd-greet"}, {"rawInput", "/greet Ada Lovelace"}},
                        m_member.accessToken)
                 .status,
             204);
    // The command has one option but two words follow its name, so the whole rest of the line must
    // become the value of who. The stored JSON is compared as exact text, spacing included.
    QCOMPARE(
        m_service.sql("SELECT arguments FROM command_interactions WHERE command_id = 'cmd-greet'").toString(),
        QString("{\"who\":\"Ada Lovelace\"}"));
  }

  // The command id and the typed text are sent separately and can contradict each other, so the
  // rows cover a bad id, bad text and a pair that doesn't match.
  void commandRefusals_data() {
    QTest::addColumn<QString>("commandId");
    QTest::addColumn<QString>("rawInput");
    QTest::addColumn<QString>("code");
    QTest::newRow("no command") << ""
                                << "/roll"
                                << "messages.command_selection_required";
    QTest::newRow("unknown command") << "cmd-none"
                                     << "/none"
                                     << "messages.command_target_not_found";
    QTest::newRow("no slash") << "cmd-roll"
                              << "roll 6"
                              << "messages.command_format_invalid";
    QTest::newRow("other name") << "cmd-roll"
                                << "/dice 6"
                                << "messages.command_name_mismatch";
    // The same command accepted "/roll 20" before, so it is the value 1 that gets turned down
    // here, not the form of the text.
    QTest::newRow("bad value") << "cmd-roll"
                               << "/roll 1"
                               << "messages.command_validation_failed";
    QTest::newRow("missing required") << "cmd-greet"
                                      << "/greet"
                                      << "messages.command_validation_failed";
  }
  // A refusal must give the expected code and also leave the channel as it was, which is shown by
  // counting its messages before and after.
  void commandRefusals() {
    QFETCH(QString, commandId);
    QFETCH(QString, rawInput);
    QFETCH(QString, code);
    const QString messages = "/api/channels/" + m_server.textChannelId + "/messages";
    // Counted anew for each row, because earlier tests have already left messages in this channel.
    const int before = m_api->get(messages, m_member.accessToken).object().value("messages").toArray().size();
    const Reply r =
        m_api->post("/api/channels/" + m_server.textChannelId + "/interactions/commands",
                    QJsonObject{{"commandId", commandId}, {"rawInput", rawInput}}, m_member.accessToken);
    QCOMPARE(r.code(), code);
    QCOMPARE(m_api->get(messages, m_member.accessToken).object().value("messages").toArray().size(), before);
  }

  // Follows one emoji from upload to deletion. Each step feeds the next: the session gives the
  // upload address and the object key, the key creates the emoji, and the id of the emoji is used
  // for listing, renaming, reacting and deleting.
  void customEmojiLifecycle() {
    const QString base = "/api/servers/" + m_server.serverId + "/emojis";
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==");
    // The size is taken from the bytes that are uploaded later, so the announced and the real
    // length agree.
    const QJsonObject file{{"fileName", "party.png"}, {"contentType", "image/png"}, {"size", png.size()}};
    // The owner sends the same description below and gets a session, so this 403 depends on who
    // asks and not on the file.
    QCOMPARE(m_api->post(base + "/upload-session", file, m_member.accessToken).status, 403);
    QCOMPARE(m_api
                 ->post(base + "/upload-session",
                        QJsonObject{{"fileName", "x.svg"}, {"contentType", "image/svg+xml"}, {"size", 10}},
                        m_owner.accessToken)
                 .status,
             400);
    const QJsonObject session = m_api->post(base + "/upload-session", file, m_owner.accessToken).object();
    // The upload goes to the address named by the session, and the form fields are handed back
    // just as they were received.
    QCOMPARE(m_api
                 ->uploadForm(QUrl(session.value("uploadUrl").toString()), session.value("fields").toObject(),
                              "party.png", png, "image/png")
                 .status,
             204);
    const QString key = session.value("objectKey").toString();
    // A refused name must not use up the upload: the next request succeeds with the same key.
    QCOMPARE(
        m_api->post(base, QJsonObject{{"name", "not ok"}, {"objectKey", key}}, m_owner.accessToken).status,
        400);
    const Reply created = m_api->post(
        base, QJsonObject{{"name", "party"}, {"objectKey", key}, {"isAnimated", false}}, m_owner.accessToken);
    QCOMPARE(created.status, 201);
    const QString emojiId = created.object().value("id").toString();
    // The image is fetched from the address in the reply and must equal the uploaded bytes.
    QCOMPARE(m_api->getUrl(QUrl(created.object().value("imageUrl").toString())).body, png);
    QCOMPARE(
        m_api->post(base, QJsonObject{{"name", "again"}, {"objectKey", key}}, m_owner.accessToken).status,
        400); // an upload is taken once

    // In another server of the member it is listed as external.
    const ServerSetup other = Scenario(*m_api).createServer(m_member, "Elsewhere");
    // The flag is gathered over the whole list, so the position of the emoji doesn't matter, but
    // one single entry has to meet all three conditions.
    bool external = false;
    for (const QJsonValue& e :
         m_api->get("/api/servers/" + other.serverId + "/emojis", m_member.accessToken).array())
      external |= e.toObject().value("id").toString() == emojiId &&
                  e.toObject().value("isExternal").toBool() &&
                  e.toObject().value("sourceServerName").toString() == "Test Server";
    QVERIFY(external);
    // The member's own list of usable emojis carries it the same way.
    bool usable = false;
    for (const QJsonValue& e : m_api->get("/api/users/me/emojis", m_member.accessToken).array())
      usable |= e.toObject().value("id").toString() == emojiId && e.toObject().value("name") == "party" &&
                e.toObject().value("isExternal").toBool() &&
                e.toObject().value("imageUrl") == created.object().value("imageUrl");
    QVERIFY(usable);

    // Renaming comes before the reaction, so the reaction below can show that it carries the
    // current name and not the one given at creation.
    QCOMPARE(
        m_api->request("PATCH", base + "/" + emojiId, QJsonObject{{"name", "fiesta"}}, m_owner.accessToken)
            .object()
            .value("name")
            .toString(),
        QString("fiesta"));
    const QString message = Scenario(*m_api).sendMessage(m_server.textChannelId, m_owner, "emoji time");
    const QJsonArray reactions =
        m_api
            ->request("PUT",
                      "/api/channels/" + m_server.textChannelId + "/messages/" + message + "/reactions/me",
                      QJsonObject{{"customEmojiId", emojiId}}, m_member.accessToken)
            .object()
            .value("reactions")
            .toArray();
    // The message was sent just above and has this one reaction, so the first entry is the one to
    // look at.
    QCOMPARE(reactions.at(0).toObject().value("customEmoji").toObject().value("name").toString(),
             QString("fiesta"));
    QCOMPARE(
        m_api->request("DELETE", base + "/" + emojiId, QJsonValue::Undefined, m_owner.accessToken).status,
        204);
    // An empty list also shows that the refused creations above left no emoji behind.
    QVERIFY(m_api->get(base, m_owner.accessToken).array().isEmpty());
  }

  // Binds a role to an emoji on one message, then adds and removes reactions as the member and
  // reads that member's roles after each change.
  void reactionRolesGrantAndTakeBack() {
    const QString base = "/api/servers/" + m_server.serverId + "/reaction-roles";
    const QString roleId =
        m_api->post("/api/servers/" + m_server.serverId + "/roles", QJsonObject{}, m_owner.accessToken)
            .object()
            .value("id")
            .toString();
    const QString message =
        Scenario(*m_api).sendMessage(m_server.textChannelId, m_owner, "React for the role");
    // The server's default role is found by its flag, to be used below as a role that can't be
    // bound.
    QString everyone;
    for (const QJsonValue& r :
         m_api->get("/api/servers/" + m_server.serverId + "/roles", m_owner.accessToken).array())
      if (r.toObject().value("isSystemDefault").toBool())
        everyone = r.toObject().value("id").toString();
    const QJsonObject good{{"channelId", m_server.textChannelId},
                           {"messageId", message},
                           {"emojiKey", "unicode:👍"},
                           {"roleId", roleId}};
    // Copies the valid request and replaces one field, since insert overwrites an existing key.
    // Each refusal below thus differs from the accepted request in exactly one value.
    const auto with = [&](const QString& key, const QString& value) {
      QJsonObject o = good;
      o.insert(key, value);
      return o;
    };
    QCOMPARE(m_api->post(base, good, m_member.accessToken).status, 403);
    QCOMPARE(m_api->post(base, with("channelId", m_server.voiceChannelId), m_owner.accessToken).code(),
             QString("reaction_roles.channel_invalid"));
    QCOMPARE(m_api
                 ->post(base, with("messageId", QUuid::createUuid().toString(QUuid::WithoutBraces)),
                        m_owner.accessToken)
                 .code(),
             QString("reaction_roles.message_invalid"));
    // The bare emoji is refused; the valid request has it with the "unicode:" prefix.
    QCOMPARE(m_api->post(base, with("emojiKey", "👍"), m_owner.accessToken).code(),
             QString("reaction_roles.emoji_key_invalid"));
    QCOMPARE(m_api->post(base, with("roleId", everyone), m_owner.accessToken).code(),
             QString("reaction_roles.role_invalid"));
    // Success with the unchanged request confirms that the refusals came from the altered fields.
    // Sending it again must not add a second binding, so the list stays at one.
    QCOMPARE(m_api->post(base, good, m_owner.accessToken).status, 201);
    QCOMPARE(m_api->post(base, good, m_owner.accessToken).code(), QString("reaction_roles.binding_exists"));
    QCOMPARE(m_api->get(base, m_owner.accessToken).array().size(), 1);

    // The owner's socket joins the server before the member reacts, so it is already listening
    // when the role change is announced.
    HubTestClient hub;
    QVERIFY(hub.open(m_service.baseUrl(), m_owner.accessToken));
    QVERIFY(hub.handshake());
    hub.invoke("JoinServer", {m_server.serverId});
    const QString reactions =
        "/api/channels/" + m_server.textChannelId + "/messages/" + message + "/reactions/me";
    m_api->request("PUT", reactions, QJsonObject{{"unicodeEmoji", "👍"}}, m_member.accessToken);
    QVERIFY(hub.waitFor(1, "ServerMembersChanged"));
    QVERIFY(memberRoles(m_member.userId).contains(roleId));
    m_api->request("PUT", reactions, QJsonObject{{"unicodeEmoji", "🎉"}},
                   m_member.accessToken); // unbound emoji
    QVERIFY(memberRoles(m_member.userId).contains(roleId));
    // The 🎉 reaction is still on the message at this point, and it must not keep the role alive.
    m_api->request("DELETE", reactions, QJsonObject{{"unicodeEmoji", "👍"}}, m_member.accessToken);
    QVERIFY(!memberRoles(m_member.userId).contains(roleId));

    // The author hears of the reactions.
    bool reacted = false;
    // Type and message id are both compared, because the emoji test also had the member react to a
    // message of the owner.
    for (const QJsonValue& n : m_api->get("/api/notifications", m_owner.accessToken).array())
      reacted |= n.toObject().value("type").toString() == "message_reacted" &&
                 n.toObject().value("messageId").toString() == message;
    QVERIFY(reacted);
  }

private:
  // Asks the service anew on each call, so it shows the roles at that moment. The list is empty
  // both for a user without roles and for one who isn't a member.
  QStringList memberRoles(const QString& userId) {
    for (const QJsonValue& m :
         m_api->get("/api/servers/" + m_server.serverId + "/members", m_owner.accessToken).array())
      if (m.toObject().value("userId").toString() == userId) {
        QStringList out;
        for (const QJsonValue& r : m.toObject().value("roleIds").toArray())
          out << r.toString();
        return out;
      }
    return {};
  }

  // Members are destroyed in reverse order, so the client goes before the service it talks to. The
  // client is a pointer because it is built from the address of the started service.
  ServiceProcess m_service;
  std::unique_ptr<ServiceClient> m_api;
  Account m_owner, m_member;
  ServerSetup m_server;
};

// Provides a main with an event loop but no GUI. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ServiceServerExtrasTest)
#include "tst_service_server_extras.moc"
