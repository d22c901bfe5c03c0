/*
 * Runs one real service process through a whole conversation: accounts, a server with a channel,
 * an invite, an uploaded file, a message, its edit and its deletion. Requests go over HTTP while a
 * hub connection opened by the second user shows what is pushed live. The functions build on each
 * other in declaration order: the first leaves an access token and a channel behind, the second
 * fills that channel, and the third restarts the service and compares what it returns. None of the
 * later ones can pass alone, since they start from that stored state.
 */
#include "HubTestClient.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QTest>

using namespace murmela::testing;

// The road of one message through the real service, and that it survives a restart.
class ServiceFlowTest : public QObject {
  Q_OBJECT
private slots:
  // If this check fails, Qt Test runs none of the test functions, and the failure message carries
  // the service's own output.
  void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.output())); }

  // A failed check returns from the function at once, so the members set at its end stay empty and
  // the later functions fail as well.
  void registerLoginRefreshCreateSendReceive() {
    ServiceClient api(m_service.baseUrl());
    const Account alice = api.registerUser("alice");
    QVERIFY(!alice.accessToken.isEmpty());

    // This works only because registerUser gives "alice" this address and this password.
    Reply login = api.post("/api/auth/login",
                           QJsonObject{{"identifier", "alice@example.test"}, {"password", "password-123"}});
    QCOMPARE(login.status, 200);
    const QString refreshToken = login.object().value("refreshToken").toString();
    QCOMPARE(login.object().value("user").toObject().value("username").toString(), QString("alice"));

    // Refresh rotates: the new pair works (a rotated token used again is tst_service_sessions' case).
    const Reply refreshed = api.post("/api/auth/refresh", QJsonObject{{"token", refreshToken}});
    QCOMPARE(refreshed.status, 200);
    QVERIFY(refreshed.object().value("refreshToken").toString() != refreshToken);
    // The second refresh spends the token the first one returned, which proves that the new token
    // is usable and not merely different. The access token from this last reply serves all of
    // Alice's later requests.
    const Reply chained =
        api.post("/api/auth/refresh", QJsonObject{{"token", refreshed.object().value("refreshToken")}});
    QCOMPARE(chained.status, 200);
    const QString token = chained.object().value("accessToken").toString();

    // The name goes out with two blanks on each side and has to come back trimmed.
    const Reply server = api.post("/api/servers", QJsonObject{{"name", "  Book Club  "}}, token);
    QCOMPARE(server.status, 201);
    QCOMPARE(server.object().value("name").toString(), QString("Book Club"));
    const QString serverId = server.object().value("id").toString();
    const Reply channel = api.post("/api/servers/" + serverId + "/channels",
                                   QJsonObject{{"name", "reviews"}, {"type", "text"}, {"topic", ""}}, token);
    QCOMPARE(channel.status, 201);
    const QString channelId = channel.object().value("id").toString();
    // An empty topic is stored as null. isNull() is false for a missing key, so the field has to
    // be present in the reply.
    QVERIFY(channel.object().value("topic").isNull());

    // Bob joins by invite and listens on the hub.
    const Reply invite =
        api.post("/api/servers/" + serverId + "/invites", QJsonObject{{"expiresInHours", 24}}, token);
    QCOMPARE(invite.status, 201);
    const Account bob = api.registerUser("bob");
    const Reply joined = api.post("/api/invites/" + invite.object().value("code").toString() + "/join",
                                  QJsonObject{}, bob.accessToken);
    QCOMPARE(joined.status, 200);
    // Two members: Alice, who created the server, and Bob.
    QCOMPARE(joined.object().value("memberCount").toInt(), 2);
    QCOMPARE(api.post("/api/invites/" + invite.object().value("code").toString() + "/join", QJsonObject{},
                      bob.accessToken)
                 .code(),
             QString("invites.already_member"));

    // Bob's connection has to be in the server's group before Alice sends, because the events
    // awaited further down are caused by her requests.
    HubTestClient hub;
    QVERIFY(hub.open(m_service.baseUrl(), bob.accessToken));
    QVERIFY(hub.handshake());
    QVERIFY(!hub.invoke("JoinServer", {serverId}).contains("error"));

    // Alice uploads an attachment through the signed storage form and sends it with a mention.
    const QByteArray file = "not really a png";
    // Uploading takes three steps: the session returns a URL, form fields and an object key; the
    // file is posted with those fields; the message then names the key. The announced size is
    // taken from the same bytes that are posted.
    const Reply session = api.post(
        "/api/channels/" + channelId + "/messages/attachments/upload-session",
        QJsonObject{{"fileName", "notes.txt"}, {"contentType", "text/plain"}, {"size", file.size()}}, token);
    QCOMPARE(session.status, 200);
    const Reply stored = api.uploadForm(QUrl(session.object().value("uploadUrl").toString()),
                                        session.object().value("fields").toObject(), "notes.txt", file);
    QCOMPARE(stored.status, 204);
    const QString objectKey = session.object().value("objectKey").toString();
    const Reply sent =
        api.post("/api/channels/" + channelId + "/messages",
                 QJsonObject{{"content", "Read this <@" + bob.userId + ">"},
                             {"attachments",
                              QJsonArray{QJsonObject{{"objectKey", objectKey}, {"fileName", "notes.txt"}}}}},
                 token);
    QCOMPARE(sent.status, 201);
    const QString messageId = sent.object().value("id").toString();

    // The pushed event has to describe the message that the HTTP reply named; its payload is the
    // first entry of "arguments".
    const auto event = hub.waitFor(1, "NewMessage");
    QVERIFY(event.has_value());
    const QJsonObject message = event->value("arguments").toArray().at(0).toObject();
    QCOMPARE(message.value("id").toString(), messageId);
    QCOMPARE(message.value("channelId").toString(), channelId);
    const QJsonArray attachments = message.value("attachments").toArray();
    QCOMPARE(attachments.size(), 1);
    const QUrl fileUrl(attachments.at(0).toObject().value("url").toString());
    QCOMPARE(api.getUrl(fileUrl).body, file);

    // Bob is mentioned by his user id in the content, so besides the message itself he gets a
    // notification that points to it.
    const auto notification = hub.waitFor(1, "NotificationCreated");
    QVERIFY(notification.has_value());
    QCOMPARE(notification->value("arguments").toArray().at(0).toObject().value("messageId").toString(),
             messageId);
    QVERIFY(hub.waitFor(1, "NotificationCountsUpdated").has_value());

    // A tampered attachment URL is refused; access-url issues a fresh working one.
    QUrl tampered = fileUrl;
    // Puts one character in front of the signature, so "signature=abc" would become
    // "signature=xabc". If the query had no such parameter, the URL would stay intact and the 403
    // check would fail.
    tampered.setQuery(fileUrl.query().replace("signature=", "signature=x"));
    QCOMPARE(api.getUrl(tampered).status, 403);
    const Reply fresh = api.get("/api/channels/" + channelId + "/messages/" + messageId + "/attachments/" +
                                    attachments.at(0).toObject().value("id").toString() + "/access-url",
                                bob.accessToken);
    QCOMPARE(api.getUrl(QUrl(fresh.object().value("url").toString())).body, file);
    // The same upload cannot be attached a second time.
    const Reply again = api.post(
        "/api/channels/" + channelId + "/messages",
        QJsonObject{{"content", "again"}, {"attachments", QJsonArray{QJsonObject{{"objectKey", objectKey}}}}},
        token);
    QCOMPARE(again.code(), QString("messages.attachment_upload_invalid"));

    // Edits keep revisions and reach the hub; deletion leaves a tombstone.
    QCOMPARE(api.request("PATCH", "/api/channels/" + channelId + "/messages/" + messageId,
                         QJsonObject{{"content", "Edited"}}, token)
                 .status,
             200);
    QVERIFY(hub.waitFor(1, "MessageUpdated").has_value());
    // One edit so far, hence exactly one revision.
    QCOMPARE(
        api.get("/api/channels/" + channelId + "/messages/" + messageId + "/revisions", token).array().size(),
        1);
    // Bob can read the message but did not write it. His attempt comes before Alice's, while the
    // message is still there to be deleted.
    QCOMPARE(
        api.request("DELETE", "/api/channels/" + channelId + "/messages/" + messageId, {}, bob.accessToken)
            .status,
        403);
    QCOMPARE(api.request("DELETE", "/api/channels/" + channelId + "/messages/" + messageId, {}, token).status,
             204);
    QVERIFY(hub.waitFor(1, "MessageDeleted").has_value());
    const QJsonArray page =
        api.get("/api/channels/" + channelId + "/messages", token).object().value("messages").toArray();
    // The deleted message still takes a place in the page. Its content may be empty, null or
    // absent, since toString() gives an equal empty string for each.
    QCOMPARE(page.size(), 1);
    QVERIFY(page.at(0).toObject().value("isDeleted").toBool());
    QCOMPARE(page.at(0).toObject().value("content").toString(), QString());

    // Set last, after every check has passed, for the two functions below.
    m_token = token;
    m_channelId = channelId;
  }

  // The channel already holds the deleted message, so seven new ones make eight. The newest three
  // come back oldest first, m4 to m6. Asking for five before m4 gives m3, m2, m1, m0 and the
  // deleted one: the page is exactly full, yet hasMore has to be false.
  void pagingWalksBackwards() {
    ServiceClient api(m_service.baseUrl());
    for (int i = 0; i < 7; ++i)
      QCOMPARE(api.post("/api/channels/" + m_channelId + "/messages",
                        QJsonObject{{"content", QString("m%1").arg(i)}}, m_token)
                   .status,
               201);
    QJsonObject first = api.get("/api/channels/" + m_channelId + "/messages?limit=3", m_token).object();
    QStringList seen;
    for (const QJsonValue& m : first.value("messages").toArray())
      seen << m.toObject().value("content").toString();
    QCOMPARE(seen, (QStringList{"m4", "m5", "m6"}));
    QVERIFY(first.value("hasMore").toBool());
    const QJsonObject second = api.get("/api/channels/" + m_channelId +
                                           "/messages?limit=5&before=" + first.value("oldestId").toString(),
                                       m_token)
                                   .object();
    QCOMPARE(second.value("messages").toArray().size(), 5);
    QVERIFY(!second.value("hasMore").toBool());
  }

  void restartKeepsEverything() {
    ServiceClient before(m_service.baseUrl());
    // Taken before the restart; a limit of 100 covers all eight messages in one page.
    const QByteArray messages =
        before.get("/api/channels/" + m_channelId + "/messages?limit=100", m_token).body;
    QVERIFY(m_service.restart());
    // The base URL is read anew because it may differ after a restart.
    ServiceClient after(m_service.baseUrl());
    // Tokens survive too: the signing secret lives in the data dir.
    Reply page = after.get("/api/channels/" + m_channelId + "/messages?limit=100", m_token);
    QCOMPARE(page.status, 200);
    // Each body is stripped of its own base URL, so only the stored data is compared, byte by
    // byte. The first replace() changes the reply in place, which is why page is not const; the
    // second works on a copy.
    QCOMPARE(page.body.replace(after.baseUrl().toString().toUtf8(), ""),
             QByteArray(messages).replace(before.baseUrl().toString().toUtf8(), ""));
    QCOMPARE(after.post("/api/auth/login", QJsonObject{{"identifier", "bob"}, {"password", "password-123"}})
                 .status,
             200);
  }

private:
  ServiceProcess m_service;
  // Alice's access token, handed from the first function to the other two.
  QString m_token;
  QString m_channelId;
};

// No window system is needed, so the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(ServiceFlowTest)
#include "tst_service_flow.moc"
