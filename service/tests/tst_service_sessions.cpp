/*
 * Checks against a running service that ending one sign-in cuts off that sign-in alone. The tests
 * register fresh users, open several sign-ins for one of them through signIn, end one by logout,
 * by revocation or by replaying a refresh token, and then probe both the ended one and a surviving
 * one. The survivor matters as much as the other, since it shows that the service ends sign-ins
 * and not whole accounts.
 */
#include "HubTestClient.h"
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QTemporaryFile>
#include <QTest>

using namespace murmela::testing;

namespace {

// One login of an account. The session id isn't part of the login reply that signIn reads; it is
// looked up afterwards and stays empty if that fails.
struct SignIn {
  QString accessToken;
  QString refreshToken;
  QString sessionId;
};

} // namespace

// A revoked sign-in is over everywhere at once: REST, refresh, the hub socket and the voice room it
// joined; a refresh token presented twice revokes its sign-in.
class ServiceSessionsTest : public QObject {
  Q_OBJECT
private slots:
  // The secret is flushed before the start because the service gets only the file name and must
  // find the content on disk. With a grace of 0 seconds the voice test can read the roster right
  // after a revocation.
  void initTestCase() {
    QVERIFY(m_secretFile.open());
    m_secretFile.write("sessions-test-media-secret\n");
    m_secretFile.flush();
    m_service = std::make_unique<ServiceProcess>(
        QStringList{"--media-url", "wss://media.example.test", "--media-api-key", "devkey",
                    "--media-api-secret-file", m_secretFile.fileName(), "--voice-grace-seconds", "0"});
    QVERIFY2(m_service->start(), qPrintable(m_service->output()));
    m_api = std::make_unique<ServiceClient>(m_service->baseUrl());
  }

  void revocationEndsTheSignIn_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("signing out") << "logout";
    QTest::newRow("revoked from another sign-in") << "revoke";
    QTest::newRow("every other sign-in revoked") << "revoke-others";
  }

  // Logout is sent with the target's own token, the other two ways with the keeper's, and the
  // results must be the same.
  void revocationEndsTheSignIn() {
    QFETCH(QString, how);
    // Each data row runs this function again, so the counter keeps names unique: a full run
    // registers revoked1 to revoked3, then replayed4.
    const Account user = m_api->registerUser(QStringLiteral("revoked%1").arg(++m_users));
    const SignIn target = signIn(user);
    const SignIn keeper = signIn(user);
    HubTestClient targetHub, keeperHub;
    // Both sockets are connected before the revocation; otherwise a later disconnect would prove
    // nothing.
    for (auto [hub, token] :
         {std::pair{&targetHub, target.accessToken}, std::pair{&keeperHub, keeper.accessToken}}) {
      QVERIFY(hub->open(m_service->baseUrl(), token));
      QVERIFY(hub->handshake());
    }

    Reply reply;
    if (how == "logout")
      reply = m_api->post("/api/auth/logout", QJsonObject{}, target.accessToken);
    else if (how == "revoke")
      reply = m_api->request("DELETE", "/api/auth/sessions/" + target.sessionId, QJsonValue::Undefined,
                             keeper.accessToken);
    else
      reply = m_api->post("/api/auth/sessions/revoke-others", QJsonObject{}, keeper.accessToken);
    QCOMPARE(reply.status, 204);

    QVERIFY(targetHub.waitForDisconnect());
    QCOMPARE(m_api->get("/api/users/me", target.accessToken).status, 401);
    QCOMPARE(m_api->post("/api/auth/refresh", QJsonObject{{"token", target.refreshToken}}).code(),
             QString("auth.refresh_token_invalid"));
    // The other sign-in goes on: REST answers and its socket still completes invocations.
    QCOMPARE(m_api->get("/api/users/me", keeper.accessToken).status, 200);
    // A completed call proves that the connection still works, which the socket state alone could
    // not show.
    QVERIFY(!keeperHub.invoke("Ping").contains("error"));
    QVERIFY(keeperHub.socket().state() == QAbstractSocket::ConnectedState);
  }

  void refreshTokenUsedTwiceRevokesTheSignIn() {
    const Account user = m_api->registerUser(QStringLiteral("replayed%1").arg(++m_users));
    const SignIn first = signIn(user);
    const SignIn other = signIn(user);
    const Reply rotated = m_api->post("/api/auth/refresh", QJsonObject{{"token", first.refreshToken}});
    QCOMPARE(rotated.status, 200);
    const QString access = rotated.object().value("accessToken").toString();
    const QString next = rotated.object().value("refreshToken").toString();
    // The socket uses the access token from the refresh, so its disconnect below shows that the
    // newer pair loses its connection too.
    HubTestClient hub;
    QVERIFY(hub.open(m_service->baseUrl(), access));
    QVERIFY(hub.handshake());

    // The first use already exchanged this token for a new pair, so presenting it again counts as
    // a replay.
    const Reply replay = m_api->post("/api/auth/refresh", QJsonObject{{"token", first.refreshToken}});
    QCOMPARE(replay.status, 401);
    QCOMPARE(replay.code(), QString("auth.refresh_token_invalid"));
    // Whoever holds the newer pair is cut off as well.
    QCOMPARE(m_api->post("/api/auth/refresh", QJsonObject{{"token", next}}).status, 401);
    QCOMPARE(m_api->get("/api/users/me", access).status, 401);
    QVERIFY(hub.waitForDisconnect());
    QCOMPARE(m_api->get("/api/users/me", other.accessToken).status, 200);
    // An unknown token revokes nothing.
    QCOMPARE(m_api->post("/api/auth/refresh", QJsonObject{{"token", "never-issued"}}).status, 401);
    QCOMPARE(m_api->get("/api/users/me", other.accessToken).status, 200);
  }

  // The sign-in that joined the voice room takes the user out of it when revoked; revoking another
  // sign-in of the same user leaves the call alone.
  void revokingTheJoiningSignInEndsVoice() {
    // The talker ends up with three sign-ins: the one from registration and two from signIn. The
    // first survives and is used to revoke the joining one.
    const Account owner = m_api->registerUser(QStringLiteral("voiceowner%1").arg(++m_users));
    const Account talker = m_api->registerUser(QStringLiteral("talker%1").arg(++m_users));
    Scenario world(*m_api);
    const ServerSetup server = world.createServer(owner);
    QCOMPARE(world.join(server, owner, talker), 200);
    const SignIn joining = signIn(talker);
    const SignIn bystander = signIn(talker);
    const QString roster = "/api/servers/" + server.serverId + "/voice-state";
    QCOMPARE(m_api
                 ->post("/api/channels/" + server.voiceChannelId + "/voice/join", QJsonObject{},
                        joining.accessToken)
                 .status,
             200);
    QVERIFY(m_api->get(roster, owner.accessToken).body.contains(talker.userId.toUtf8()));

    // The bystander goes first, while the call is still running, so the roster can show that the
    // talker stays in it.
    QCOMPARE(m_api->post("/api/auth/logout", QJsonObject{}, bystander.accessToken).status, 204);
    QVERIFY(m_api->get(roster, owner.accessToken).body.contains(talker.userId.toUtf8()));
    QCOMPARE(m_api
                 ->request("DELETE", "/api/auth/sessions/" + joining.sessionId, QJsonValue::Undefined,
                           talker.accessToken)
                 .status,
             204);
    QVERIFY(!m_api->get(roster, owner.accessToken).body.contains(talker.userId.toUtf8()));
  }

private:
  // Logs in, then lists the sessions with the new access token; the entry marked isCurrent is the
  // one that token belongs to.
  SignIn signIn(const Account& user) {
    const Reply login = m_api->post("/api/auth/login",
                                    QJsonObject{{"identifier", user.username}, {"password", "password-123"}});
    SignIn s{
        login.object().value("accessToken").toString(), login.object().value("refreshToken").toString(), {}};
    for (const QJsonValue& v : m_api->get("/api/auth/sessions", s.accessToken).array())
      if (v.toObject().value("isCurrent").toBool())
        s.sessionId = v.toObject().value("id").toString();
    // A failure is only logged here, and the caller goes on with an empty session id, so this
    // warning explains the failed checks that follow.
    if (s.sessionId.isEmpty())
      qWarning() << "[test] sign-in failed for" << user.username << login.status;
    return s;
  }

  // Declared before the service so that it is destroyed after it: the temporary file is removed
  // only once the process object is gone.
  QTemporaryFile m_secretFile;
  std::unique_ptr<ServiceProcess> m_service;
  std::unique_ptr<ServiceClient> m_api;
  int m_users = 0;
};

QTEST_GUILESS_MAIN(ServiceSessionsTest)
#include "tst_service_sessions.moc"
