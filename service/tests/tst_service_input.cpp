/*
 * Runs a real service process and checks over HTTP how it answers malformed, oversized or refused
 * requests. Most cases are rows of a data table: a row gives a request with the expected status
 * and error code, and the runner compares stored state before and after it. Separate slots cover
 * literal text in search, signed uploads, login limits and slow mode. They share one account, one
 * server and one text channel made at the start. Qt Test runs slots in declaration order, so
 * messages and settings left by one slot are seen by the next.
 */
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QTest>

using namespace murmela::testing;

// Bad input answers the documented error and changes nothing.
class ServiceInputTest : public QObject {
  Q_OBJECT
private slots:
  // Qt Test calls this once before the other slots and skips them if a check here fails, so they
  // can rely on the account, the server id and the channel id being set.
  void initTestCase() {
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    m_api = std::make_unique<ServiceClient>(m_service.baseUrl());
    m_user = m_api->registerUser("tester");
    m_serverId = m_api->post("/api/servers", QJsonObject{{"name", "Inputs"}}, m_user.accessToken)
                     .object()
                     .value("id")
                     .toString();
    // No slot creates a channel for this server, so the service has to supply a text channel along
    // with it. The loop has no break: with several text channels the last one listed is used.
    for (const QJsonValue& c :
         m_api->get("/api/servers/" + m_serverId + "/channels", m_user.accessToken).array())
      if (c.toObject().value("type").toString() == "text")
        m_channelId = c.toObject().value("id").toString();
  }

  // Values must follow the column order declared here, and their types must match. The method is
  // wrapped in QByteArray because Qt Test stores a bare string literal as a QString, which would
  // not fit that column; the path and code columns are QString and take literals directly.
  void rejectedRequests_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonValue>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    const QString msgs = "/api/channels/{c}/messages";
    // Well-formed as a UUID but belonging to nothing, so the rows using it as a server, channel or
    // message id expect a 404 for a missing object rather than a 400 for a malformed request.
    const QString unknown = "00000000-0000-0000-0000-000000000000";
    // The agreements are missing here too, yet the username error is expected. This fixes the
    // order of checks: the username is judged before the agreements.
    QTest::newRow("register without username")
        << QByteArray("POST") << "/api/auth/register"
        << QJsonValue(QJsonObject{{"email", "a@b.cd"}, {"password", "password-1"}}) << 400
        << "auth.username_invalid";
    // A number where a string belongs is a fault in the shape of the request, so it gets
    // request_invalid, while a missing or badly formed name gets username_invalid.
    QTest::newRow("register username of wrong type")
        << QByteArray("POST") << "/api/auth/register"
        << QJsonValue(QJsonObject{{"username", 5}, {"email", "a@b.cd"}, {"password", "password-1"}}) << 400
        << "auth.request_invalid";
    QTest::newRow("register a..b") << QByteArray("POST") << "/api/auth/register"
                                   << QJsonValue(QJsonObject{{"username", "a..b"},
                                                             {"email", "a@b.cd"},
                                                             {"password", "password-1"}})
                                   << 400 << "auth.username_invalid";
    // Username, email and password have an acceptable form here, which leaves the missing
    // agreements as the only reason to refuse.
    QTest::newRow("register without agreements")
        << QByteArray("POST") << "/api/auth/register"
        << QJsonValue(QJsonObject{{"username", "newbie"}, {"email", "n@b.cd"}, {"password", "password-1"}})
        << 400 << "auth.legal_documents_required";
    QTest::newRow("login wrong password")
        << QByteArray("POST") << "/api/auth/login"
        << QJsonValue(QJsonObject{{"identifier", "tester"}, {"password", "wrong-pass"}}) << 400
        << "auth.invalid_credentials";
    QTest::newRow("login missing fields") << QByteArray("POST") << "/api/auth/login"
                                          << QJsonValue(QJsonObject{}) << 400 << "auth.credential_required";
    QTest::newRow("handoff unknown") << QByteArray("POST") << "/api/auth/handoff/exchange"
                                     << QJsonValue(QJsonObject{{"code", "nope"}}) << 400
                                     << "auth.handoff_code_invalid";
    // The body is handed over as a plain string instead of an object, to test the answer for a
    // request that cannot be read as the expected JSON.
    QTest::newRow("body not json") << QByteArray("POST") << "/api/servers" << QJsonValue(QString("{oops"))
                                   << 400 << "moderation.request_invalid";
    // Three spaces must count as no name at all, so the name has to be judged by its content and
    // not by its length.
    QTest::newRow("server without name")
        << QByteArray("POST") << "/api/servers" << QJsonValue(QJsonObject{{"name", "   "}}) << 400
        << "moderation.server_name_required";
    // A length of 101 must already be refused. The code is the general request_invalid, unlike the
    // blank name above, which has a code of its own.
    QTest::newRow("server name too long")
        << QByteArray("POST") << "/api/servers" << QJsonValue(QJsonObject{{"name", QString(101, 'x')}}) << 400
        << "moderation.request_invalid";
    QTest::newRow("unknown server") << QByteArray("GET") << "/api/servers/" + unknown << QJsonValue() << 404
                                    << "moderation.server_not_found";
    QTest::newRow("unknown channel") << QByteArray("GET") << "/api/channels/" + unknown + "/messages"
                                     << QJsonValue() << 404 << "messages.channel_not_found";
    QTest::newRow("unknown before") << QByteArray("GET") << msgs + "?before=" + unknown << QJsonValue() << 404
                                    << "messages.message_not_found";
    QTest::newRow("limit out of range")
        << QByteArray("GET") << msgs + "?limit=0" << QJsonValue() << 400 << "messages.request_invalid";
    QTest::newRow("content of wrong type")
        << QByteArray("POST") << msgs << QJsonValue(QJsonObject{{"content", 7}}) << 400
        << "messages.request_invalid";
    // Blank text is of the right type but has nothing to send, so it gets content_required, where
    // the number 7 above gets request_invalid.
    QTest::newRow("empty message") << QByteArray("POST") << msgs << QJsonValue(QJsonObject{{"content", "  "}})
                                   << 400 << "messages.content_required";
    QTest::newRow("too long message")
        << QByteArray("POST") << msgs << QJsonValue(QJsonObject{{"content", QString(4001, 'a')}}) << 400
        << "messages.content_invalid";
    QTest::newRow("unknown reply target")
        << QByteArray("POST") << msgs
        << QJsonValue(QJsonObject{{"content", "hi"}, {"replyToMessageId", unknown}}) << 404
        << "messages.reply_target_not_found";
    // The object key has a plausible form but no upload session stands behind it, so a message
    // cannot claim a file merely by naming a key.
    QTest::newRow("foreign upload") << QByteArray("POST") << msgs
                                    << QJsonValue(QJsonObject{
                                           {"content", "hi"},
                                           {"attachments",
                                            QJsonArray{QJsonObject{{"objectKey", "attachment/" + unknown}}}}})
                                    << 400 << "messages.attachment_upload_invalid";
    // Empty content would normally be refused as content_required. Here a poll comes with it, so
    // the poll is what must be judged, and a single option is too few.
    QTest::newRow("poll with one option")
        << QByteArray("POST") << msgs
        << QJsonValue(QJsonObject{{"content", ""},
                                  {"poll", QJsonObject{{"question", "?"}, {"options", QJsonArray{"a"}}}}})
        << 400 << "messages.poll_invalid";
    QTest::newRow("search too short") << QByteArray("GET") << msgs + "/search?q=a" << QJsonValue() << 400
                                      << "messages.search_query_too_short";
    QTest::newRow("vanity too short")
        << QByteArray("PUT") << "/api/servers/{s}/vanity" << QJsonValue(QJsonObject{{"code", "ab"}}) << 400
        << "server.vanity_invalid_length";
    // Five characters are long enough to pass the length rule that refuses "ab", so the space and
    // the quote are what must cause this refusal.
    QTest::newRow("vanity bad format")
        << QByteArray("PUT") << "/api/servers/{s}/vanity" << QJsonValue(QJsonObject{{"code", "a b'c"}}) << 400
        << "server.vanity_invalid_format";
    QTest::newRow("slowmode on nonsense")
        << QByteArray("PATCH") << "/api/servers/{s}/channels/{c}"
        << QJsonValue(QJsonObject{{"slowmodeSeconds", -1}}) << 400 << "messages.slowmode_invalid";
    // This shares its error code with the "foreign upload" row and differs in status, 413 against
    // 400, which is why the runner compares both values.
    QTest::newRow("upload too large")
        << QByteArray("POST") << msgs + "/attachments/upload-session"
        << QJsonValue(QJsonObject{
               {"fileName", "big.bin"}, {"contentType", "application/octet-stream"}, {"size", 1e12}})
        << 413 << "messages.attachment_upload_invalid";
    QTest::newRow("upload file name with path")
        << QByteArray("POST") << msgs + "/attachments/upload-session"
        << QJsonValue(QJsonObject{{"fileName", "../x"}, {"contentType", "text/plain"}, {"size", 3}}) << 400
        << "messages.attachment_file_name_invalid";
  }
  // Runs once per row. QFETCH makes local copies, so replacing {s} and {c} in the path does not
  // alter the table.
  void rejectedRequests() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonValue, body);
    QFETCH(int, status);
    QFETCH(QString, code);
    path.replace("{s}", m_serverId).replace("{c}", m_channelId);
    // Taken after the placeholders are filled and right before the request, so that a difference
    // in the second snapshot can be put down to this row.
    const QByteArray before = snapshot();
    const Reply r = m_api->request(method, path, body, m_user.accessToken);
    QCOMPARE(r.status, status);
    QCOMPARE(r.code(), code);
    // Clients may rely on the shape of an error: besides the code there must be a text message and
    // a metadata object, even when there are no details to report.
    QVERIFY(r.object().value("message").isString());
    QVERIFY(r.object().value("metadata").isObject());
    QCOMPARE(snapshot(), before);
  }

  // Stores text containing SQL quotes and LIKE wildcards, then searches for it. The texts must
  // come back unchanged and the wildcards must match only themselves.
  void sqlMetacharactersAreJustText() {
    const QString name = "x'); DROP TABLE servers; --";
    const Reply server = m_api->post("/api/servers", QJsonObject{{"name", name}}, m_user.accessToken);
    QCOMPARE(server.object().value("name").toString(), name);
    const QString msgs = "/api/channels/" + m_channelId + "/messages";
    for (const QString& content :
         {QString("100% sure"), QString("under_score"), QString("plain text"), QString("it's ' OR 1=1 --")})
      QCOMPARE(m_api->post(msgs, QJsonObject{{"content", content}}, m_user.accessToken).status, 201);
    // Percent-encoding is needed because the queries contain %, spaces and quotes, which would
    // otherwise change the meaning of the URL. The result is the number of messages found.
    auto hits = [&](const QString& q) {
      return m_api->get(msgs + "/search?q=" + QUrl::toPercentEncoding(q), m_user.accessToken)
          .object()
          .value("messages")
          .toArray()
          .size();
    };
    // One hit each: "0%" is found in "100% sure", "r_s" in "under_score", and the quoted text in
    // the last message.
    QCOMPARE(hits("0%"), 1);
    QCOMPARE(hits("r_s"), 1);
    QCOMPARE(hits("' OR 1=1 --"), 1);
    // This is the case that tells literal search from pattern search. As LIKE wildcards, "%%"
    // would match all four messages; as plain text it occurs in none. Two characters are also
    // enough to get past the minimum query length.
    QCOMPARE(hits("%%"), 0);
    // The server list can still be read and holds at least "Inputs" and the server created above,
    // so the name was not run as SQL.
    QVERIFY(m_api->get("/api/servers", m_user.accessToken).array().size() >= 2);
  }

  // Follows an upload through its signed form: the session call returns an upload URL and form
  // fields, and the file is then posted with them. The same 100 bytes are sent each time, so only
  // the session or the fields decide the answer.
  void storagePolicyIsEnforced() {
    const QString msgs = "/api/channels/" + m_channelId + "/messages";
    const QByteArray data(100, 'x');
    auto session = [&](qint64 size) {
      return m_api
          ->post(
              msgs + "/attachments/upload-session",
              QJsonObject{{"fileName", "f.bin"}, {"contentType", "application/octet-stream"}, {"size", size}},
              m_user.accessToken)
          .object();
    };
    // The session was opened for 50 bytes and 100 are sent, so the size declared earlier must bind
    // the later upload.
    QJsonObject s = session(50);
    QCOMPARE(
        m_api->uploadForm(QUrl(s.value("uploadUrl").toString()), s.value("fields").toObject(), "f.bin", data)
            .status,
        413);
    s = session(100);
    // Raising the size limit in the form makes the fields disagree with their signature, which
    // gives 403. Leaving the signature out altogether is a malformed form and gives 400.
    QJsonObject forged = s.value("fields").toObject();
    forged.insert("x-murmela-max-size", "1000000");
    QCOMPARE(m_api->uploadForm(QUrl(s.value("uploadUrl").toString()), forged, "f.bin", data).status, 403);
    QJsonObject noSignature = s.value("fields").toObject();
    noSignature.remove("x-murmela-signature");
    QCOMPARE(m_api->uploadForm(QUrl(s.value("uploadUrl").toString()), noSignature, "f.bin", data).status,
             400);
    // The session used for the two refused attempts still works, so a refusal must not use it up.
    // A successful upload does: sending the same form again gives 409.
    QCOMPARE(
        m_api->uploadForm(QUrl(s.value("uploadUrl").toString()), s.value("fields").toObject(), "f.bin", data)
            .status,
        204);
    QCOMPARE(
        m_api->uploadForm(QUrl(s.value("uploadUrl").toString()), s.value("fields").toObject(), "f.bin", data)
            .status,
        409);
    // An unused upload is not readable by URL guessing.
    QCOMPARE(m_api->getUrl(QUrl(s.value("publicUrl").toString())).status, 404);

    // A negative lifetime makes a policy that is already a minute past its end when issued, so
    // expiry can be tested without waiting. The option is given at process start, hence a second
    // service with its own account, server and channel.
    ServiceProcess expiring({"--upload-policy-seconds", "-60"});
    QVERIFY(expiring.start());
    ServiceClient api(expiring.baseUrl());
    const Account user = api.registerUser("late");
    const QString serverId = api.post("/api/servers", QJsonObject{{"name", "Late"}}, user.accessToken)
                                 .object()
                                 .value("id")
                                 .toString();
    QString channelId;
    for (const QJsonValue& c : api.get("/api/servers/" + serverId + "/channels", user.accessToken).array())
      if (c.toObject().value("type").toString() == "text")
        channelId = c.toObject().value("id").toString();
    const QJsonObject late =
        api.post("/api/channels/" + channelId + "/messages/attachments/upload-session",
                 QJsonObject{{"fileName", "f.bin"}, {"contentType", "text/plain"}, {"size", 100}},
                 user.accessToken)
            .object();
    const Reply expired = api.uploadForm(QUrl(late.value("uploadUrl").toString()),
                                         late.value("fields").toObject(), "f.bin", data);
    QCOMPARE(expired.status, 403);
    QCOMPARE(expired.code(), QString("storage.policy_expired"));
  }

  // Makes eleven failed logins in a row and checks only the last, so the limit may set in on any
  // attempt up to that one. The name differs from the shared account, whose own logins are not the
  // subject here.
  void loginFailuresAreRateLimited() {
    Reply last;
    for (int i = 0; i < 11; ++i)
      last =
          m_api->post("/api/auth/login", QJsonObject{{"identifier", "victim"}, {"password", "wrong-pass"}});
    QCOMPARE(last.status, 429);
    QCOMPARE(last.code(), QString("common.rate_limited"));
    QVERIFY(last.object().value("metadata").toObject().value("retryAfterSeconds").toInt() > 0);
  }

  // Runs last and leaves slow mode switched on in the shared channel. A slot added after it would
  // find ordinary members limited to one message per 60 seconds there.
  void slowmodeAnswersRetryAfter() {
    const Account other = m_api->registerUser("chatty");
    const QString code =
        m_api->post("/api/servers/" + m_serverId + "/invites", QJsonObject{}, m_user.accessToken)
            .object()
            .value("code")
            .toString();
    m_api->post("/api/invites/" + code + "/join", QJsonObject{}, other.accessToken);
    QCOMPARE(m_api
                 ->request("PATCH", "/api/servers/" + m_serverId + "/channels/" + m_channelId,
                           QJsonObject{{"slowmodeSeconds", 60}}, m_user.accessToken)
                 .status,
             200);
    const QString msgs = "/api/channels/" + m_channelId + "/messages";
    QCOMPARE(m_api->post(msgs, QJsonObject{{"content", "one"}}, other.accessToken).status, 201);
    const Reply second = m_api->post(msgs, QJsonObject{{"content", "two"}}, other.accessToken);
    QCOMPARE(second.status, 429);
    QCOMPARE(second.code(), QString("messages.slowmode_rate_limited"));
    // About 60 seconds remain right after the first message. Asking for more than 50 allows some
    // ten seconds for a slow test machine.
    QVERIFY(second.object().value("metadata").toObject().value("retryAfterSeconds").toInt() > 50);
    QCOMPARE(m_api->post(msgs, QJsonObject{{"content", "owner is exempt"}}, m_user.accessToken).status, 201);
  }

private:
  // Joins the raw bodies of the server list, the channel list and the channel's messages. The
  // comparison is byte for byte, so these answers must not contain anything that varies between
  // two reads of the same state.
  QByteArray snapshot() {
    return m_api->get("/api/servers", m_user.accessToken).body +
           m_api->get("/api/servers/" + m_serverId + "/channels", m_user.accessToken).body +
           m_api->get("/api/channels/" + m_channelId + "/messages", m_user.accessToken).body;
  }

  // Declared before the client, so it is destroyed after it: members go in reverse order, and the
  // process outlives the client that talks to it.
  ServiceProcess m_service;
  std::unique_ptr<ServiceClient> m_api;
  Account m_user;
  QString m_serverId, m_channelId;
};

// The guiless main sets up a QCoreApplication, which gives the network code an event loop without
// needing a display.
QTEST_GUILESS_MAIN(ServiceInputTest)
#include "tst_service_input.moc"
