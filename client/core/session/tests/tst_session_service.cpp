// The session's request rules against the real local service (and, for the answers the service never
// gives, against a scripted server).
#include "Await.h"
#include "FakeHttpServer.h"
#include "RecordingNetwork.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/RestClient.h"
#include "core/api/ServerApi.h"
#include "core/api/UserApi.h"
#include "core/session/AuthStore.h"
#include "core/session/CredentialStore.h"
#include "core/session/PresencePreferenceStore.h"
#include "core/session/PresenceService.h"
#include "core/session/Session.h"
#include "core/state/ToastStore.h"
#include "core/storage/LocalStorage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

// One client layer pointed at a service, with its own storage file, in-memory tokens and a recording
// network manager. A second Client on the same Fixture is a restart of the program.
struct Fixture {
  // Declared before storagePath, whose initializer already uses it; members are initialized in the
  // order of declaration.
  QTemporaryDir dir;
  // Clients only point to this store, so the fixture must be declared before, and thus outlive,
  // every client built on it.
  MemoryCredentialStore credentials;
  QString storagePath = dir.filePath(QStringLiteral("local-storage.json"));
};

// The hooks write down their names in call order and finish at once. The network is declared
// before the context and is therefore destroyed after it. The lambdas hold this object's address,
// so a Client has to stay where it was built.
struct Client {
  RecordingNetwork network;
  std::unique_ptr<ClientContext> context;
  QStringList hookCalls;
  int reloads = 0;

  Client(Fixture& fixture, const QUrl& service) {
    ClientContext::Options options;
    options.storagePath = fixture.storagePath;
    options.credentials = &fixture.credentials;
    options.serviceBaseUrl = service;
    options.network = &network;
    context = std::make_unique<ClientContext>(options, nullptr);
    SessionHooks& hooks = context->sessionHooks();
    // Calling done directly makes the steps that wait for the hub run within the same call, so
    // tests can check the result without a further wait.
    hooks.stopRealtime = [this](SessionHooks::Done done) {
      hookCalls << QStringLiteral("stopRealtime");
      done();
    };
    hooks.restartRealtime = [this](SessionHooks::Done done) {
      hookCalls << QStringLiteral("restartRealtime");
      done();
    };
    hooks.leaveVoice = [this](SessionHooks::Done done) {
      hookCalls << QStringLiteral("leaveVoice");
      done();
    };
    // Nothing is really reloaded; the request is only counted, and the context stays alive for the
    // checks that follow.
    QObject::connect(context.get(), &ClientContext::reloadRequested, [this] { ++reloads; });
  }
  CredentialStore* tokens() const { return context->credentials(); }
  AuthStore* auth() const { return context->authStore(); }
};

// The clock part differs between runs and the counter within a run. The "x" keeps the numbers
// apart: without it, 12 with 3 and 1 with 23 would both read 123.
QString uniqueName(const char* prefix) {
  static int n = 0;
  return QStringLiteral("%1%2x%3")
      .arg(QLatin1String(prefix))
      .arg(QDateTime::currentMSecsSinceEpoch() % 100000)
      .arg(++n);
}

// Carries only an expiry, counted from the current time; a negative number gives a token that has
// already run out. The real service does not accept it, which the tests use to provoke a 401.
QString tokenExpiringIn(qint64 seconds) {
  return fakeToken(QByteArray(R"({"exp":)") +
                   QByteArray::number(QDateTime::currentSecsSinceEpoch() + seconds) + "}");
}

// The display name has spaces around it on purpose: the registration test expects the account to
// carry it trimmed. Only documents required for registration are accepted, each in the version the
// catalog names.
RegisterForm formFor(const QString& username, const LegalCatalog& catalog) {
  RegisterForm form{username,
                    QStringLiteral("  Ada Lovelace  "),
                    username + QStringLiteral("@example.test"),
                    QStringLiteral("password-123"),
                    {}};
  for (const LegalDocument& d : catalog.documents)
    if (d.requiredForRegistration)
      form.acceptedLegalDocuments.append({d.slug, d.version});
  return form;
}

} // namespace

class SessionServiceTest : public QObject {
  Q_OBJECT
  ServiceProcess m_service;

  // Registers a new account through the client and signs it in.
  void signUp(Client& client) {
    // A failed QVERIFY returns from this helper only; the test that called it carries on.
    auto catalog = client.context->legalApi()->getCatalog();
    QVERIFY(await(catalog));
    QVERIFY(catalog.value());
    auto result = client.context->authApi()->registerAccount(formFor(uniqueName("user"), *catalog.value()));
    QVERIFY(await(result));
    // On failure the body of the service's answer is printed, since a missing value alone would
    // not tell why the registration was refused.
    QVERIFY2(result.value(),
             qPrintable(result.error() ? QString::fromUtf8(result.error()->body) : QString()));
    client.context->session()->persistSession(*result.value());
  }

private Q_SLOTS:
  // One service process serves the whole run, so accounts from earlier tests remain and each
  // registration needs a unique name.
  void initTestCase() { QVERIFY(m_service.start()); }

  void registerSignInAndRestartWithoutARequest() {
    Fixture fixture;
    QString username;
    {
      Client client(fixture, m_service.baseUrl());
      QVERIFY(client.auth()->isReady());
      QVERIFY(!client.auth()->isAuthenticated());
      signUp(client);
      QVERIFY(client.auth()->isAuthenticated());
      QCOMPARE(client.auth()->user()->displayName, QStringLiteral("Ada Lovelace"));
      username = client.auth()->user()->username;

      // The result is only looked at and not passed to persistSession; the restart below relies on
      // what signUp stored.
      auto login = client.context->authApi()->login(username, QStringLiteral("password-123"));
      QVERIFY(await(login));
      QVERIFY(login.value());
      QCOMPARE(login.value()->user.username, username);
    }
    Client restarted(fixture, m_service.baseUrl());
    QVERIFY(restarted.auth()->isAuthenticated());
    QCOMPARE(restarted.auth()->user()->username, username);
    // The user and tokens come back from storage alone; building the client layer must not contact
    // the service.
    QVERIFY(restarted.network.sent().isEmpty());
  }

  void handoffCodeSignsInOnceOnly() {
    Fixture browser;
    Client signedIn(browser, m_service.baseUrl());
    signUp(signedIn);
    const QString userId = signedIn.auth()->user()->id;
    // The signed-in side mints a code, as the website does for the desktop program.
    ServiceClient website(m_service.baseUrl());
    const auto minted = website.post(QStringLiteral("/api/auth/handoff"), QJsonObject{},
                                     *signedIn.tokens()->read(CredentialStore::accessTokenKey));
    QCOMPARE(minted.status, 200);
    const QString code = minted.object().value(QStringLiteral("code")).toString();
    QVERIFY(!code.isEmpty());

    // A second fixture has its own storage and tokens, so the exchange is made by a client that
    // has never signed in.
    Fixture desktop;
    Client fresh(desktop, m_service.baseUrl());
    auto exchanged = fresh.context->authApi()->exchangeHandoff(code);
    QVERIFY(await(exchanged));
    QVERIFY(exchanged.value());
    QCOMPARE(exchanged.value()->user.id, userId);
    QVERIFY(!exchanged.value()->accessToken.isEmpty());
    QVERIFY(!exchanged.value()->refreshToken.isEmpty());

    // The code was used up by the first exchange; the second must fail with the service's own
    // error code and not with a second sign-in.
    auto reused = fresh.context->authApi()->exchangeHandoff(code);
    QVERIFY(await(reused));
    QVERIFY(!reused.value());
    QCOMPARE(reused.error()->code, QStringLiteral("auth.handoff_code_invalid"));
  }

  void wrongPasswordIsAnErrorWithTheServiceCode() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    auto login =
        client.context->authApi()->login(client.auth()->user()->username, QStringLiteral("wrong-pass"));
    QVERIFY(await(login));
    QVERIFY(login.error());
    QCOMPARE(login.error()->code, QStringLiteral("auth.invalid_credentials"));
    // A refused login says nothing about the sign-in already held, so it must not end the session.
    QCOMPARE(client.reloads, 0);
  }

  void tokenExpiringWithin45sIsRefreshedBeforeTheRequest() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    const QString oldRefresh = *client.tokens()->read(CredentialStore::refreshTokenKey);
    // With 30 s left the token is below the 45 s the REST client asks for, so it has to be renewed
    // before the request goes out.
    client.tokens()->write(CredentialStore::accessTokenKey, tokenExpiringIn(30));
    client.network.clear();

    auto servers = client.context->serverApi()->getAll();
    QVERIFY(await(servers));
    QVERIFY(servers.value());
    const auto& sent = client.network.sent();
    // Exactly two requests, in order: the refresh, which carries its token in the body and so has
    // no authorization header, and then the call itself with the renewed access token.
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent[0].url.path().endsWith(QLatin1String("/api/auth/refresh")));
    QVERIFY(sent[0].authorization.isEmpty());
    QVERIFY(sent[1].url.path().endsWith(QLatin1String("/api/servers")));
    const QString fresh = *client.tokens()->read(CredentialStore::accessTokenKey);
    QCOMPARE(sent[1].authorization, "Bearer " + fresh.toUtf8());
    // A refresh replaces both tokens. Keeping the old refresh token would leave the client with
    // one the service has already exchanged.
    QVERIFY(*client.tokens()->read(CredentialStore::refreshTokenKey) != oldRefresh);
    // The refresh came from the REST client, not a 401: the hub is not restarted for it.
    QVERIFY(!client.hookCalls.contains(QStringLiteral("restartRealtime")));
  }

  void tokenWith50sLeftGoesUnchangedThenOneRetryAfterThe401() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    // 50 s is above the REST client's 45 s, so the token is sent as it is. The service refuses it,
    // one refresh follows, and the request is repeated: two GETs and one POST.
    const QString fake = tokenExpiringIn(50);
    client.tokens()->write(CredentialStore::accessTokenKey, fake);
    client.network.clear();

    auto servers = client.context->serverApi()->getAll();
    QVERIFY(await(servers));
    QVERIFY(servers.value());
    QCOMPARE(client.network.count("GET", "/api/servers"), 2);
    QCOMPARE(client.network.count("POST", "/api/auth/refresh"), 1);
    QCOMPARE(client.network.sent().first().authorization, "Bearer " + fake.toUtf8());
    // A refresh after a 401 restarts the hub.
    QCOMPARE(client.hookCalls, QStringList{QStringLiteral("restartRealtime")});

    // The hub asks for 60 s: the same kind of token is refreshed before a hub start.
    client.tokens()->write(CredentialStore::accessTokenKey, tokenExpiringIn(50));
    // 50 is within 60, so this call refreshes without waiting for a 401 and the count of refreshes
    // goes from 1 to 2.
    auto hubToken = client.context->session()->ensureAccessToken(false, 60);
    QVERIFY(await(hubToken));
    QVERIFY(hubToken.value()->has_value());
    // The first star opens the call's answer and the second the optional token inside it.
    QVERIFY(**hubToken.value() != fake);
    QCOMPARE(client.network.count("POST", "/api/auth/refresh"), 2);
  }

  void twentyParallelRequestsOnAnExpiredTokenShareOneRefresh() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    // Already 10 s past its expiry, so every request needs a renewed token before it can be sent.
    client.tokens()->write(CredentialStore::accessTokenKey, tokenExpiringIn(-10));
    client.network.clear();

    QList<ApiCall<QList<Server>>> calls;
    // All requests are started before the first one is awaited, so they overlap. One after the
    // other, the first would renew the token and the rest would find a good one, proving nothing
    // about sharing.
    for (int i = 0; i < 20; ++i)
      calls.append(client.context->serverApi()->getAll());
    for (const auto& call : calls) {
      QVERIFY(await(call));
      QVERIFY(call.value());
    }
    QCOMPARE(client.network.count("POST", "/api/auth/refresh"), 1);
    QCOMPARE(client.network.count("GET", "/api/servers"), 20);
  }

  void realtimeRestartWishesOfConcurrentRefreshesAreCombined() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    // The second call joins the refresh the first one started, and false combined with true gives
    // one restart. Both callers receive the same access token from the single POST.
    auto first = client.context->session()->refreshSession(false);
    auto second = client.context->session()->refreshSession(true);
    QVERIFY(await(first));
    QVERIFY(await(second));
    QVERIFY(first.value()->has_value());
    QCOMPARE(first.value()->value().accessToken, second.value()->value().accessToken);
    QCOMPARE(client.hookCalls, QStringList{QStringLiteral("restartRealtime")});
    QCOMPARE(client.network.count("POST", "/api/auth/refresh"), 1);

    // The wish was used up; a new refresh without it does not restart the hub.
    auto third = client.context->session()->refreshSession(false);
    QVERIFY(await(third));
    // Still the one restart from before: the pending wish is cleared when a refresh is answered,
    // so it does not leak into the next one.
    QCOMPARE(client.hookCalls.size(), 1);
  }

  void failedRefreshAfterA401ExpiresTheSession() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    // A token without exp is used until the service refuses it; the refresh token is not valid.
    client.tokens()->write(CredentialStore::accessTokenKey, QStringLiteral("opaque-token"));
    client.tokens()->write(CredentialStore::refreshTokenKey, QStringLiteral("revoked"));
    client.network.clear();

    // Set by either callback, value or error, because after a forced sign-out the caller should
    // hear nothing at all.
    bool heard = false;
    auto servers = client.context->serverApi()->getAll();
    servers.then(
        nullptr, [&](const QList<Server>&) { heard = true; }, [&](const ApiError&) { heard = true; });
    QVERIFY(await(servers));
    // The call ends as dropped instead of reporting the 401, as the whole client layer is about to
    // be restarted.
    QVERIFY(servers.isDropped());
    QVERIFY(!heard);
    QCOMPARE(client.reloads, 1);
    // A forced ending stops the hub but does not run the leaveVoice hook, which belongs to the
    // user's own sign-out. The failed refresh restarts nothing either.
    QCOMPARE(client.hookCalls, QStringList{QStringLiteral("stopRealtime")});
    QVERIFY(!client.tokens()->read(CredentialStore::accessTokenKey));
    QVERIFY(!client.tokens()->read(CredentialStore::refreshTokenKey));
    QVERIFY(!client.context->localStorage()->item(AuthStore::userKey));
    // Shows that the token without a readable expiry was really sent and not renewed beforehand.
    QCOMPARE(client.network.sent().first().authorization, QByteArray("Bearer opaque-token"));

    // The reloaded client starts signed out.
    Client reloaded(fixture, m_service.baseUrl());
    QVERIFY(!reloaded.auth()->isAuthenticated());
  }

  void storedRefreshTokenWithoutAccessTokenSendsNoRefresh() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    client.tokens()->remove(CredentialStore::accessTokenKey);
    client.network.clear();
    // Even a forced refresh checks for a stored access token first. The refresh token is still
    // there, yet the answer is null and nothing is sent.
    auto token = client.context->session()->ensureAccessToken(true);
    QVERIFY(await(token));
    QVERIFY(!token.value()->has_value());
    auto fetched = client.context->session()->authorizedFetch(RestRequest::get(QStringLiteral("/servers")));
    QVERIFY(await(fetched));
    QVERIFY(!fetched.value()->has_value());
    QVERIFY(client.network.sent().isEmpty());
  }

  void authorizedFetchRetriesOnceAndNeverSignsOut() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    // Without an expiry the token is sent, refused and renewed, and the repeated request succeeds:
    // two GETs in all.
    client.tokens()->write(CredentialStore::accessTokenKey, QStringLiteral("opaque-token"));
    client.network.clear();
    auto fetched = client.context->session()->authorizedFetch(RestRequest::get(QStringLiteral("/servers")));
    QVERIFY(await(fetched));
    QCOMPARE(fetched.value()->value().status, 200);
    QCOMPARE(client.network.count("GET", "/api/servers"), 2);

    // Now the refresh token is refused as well. The caller gets the first 401 back and the stored
    // tokens stay, where the same failure through the REST client ends the session.
    client.tokens()->write(CredentialStore::accessTokenKey, QStringLiteral("opaque-token"));
    client.tokens()->write(CredentialStore::refreshTokenKey, QStringLiteral("revoked"));
    auto refused = client.context->session()->authorizedFetch(RestRequest::get(QStringLiteral("/servers")));
    QVERIFY(await(refused));
    QCOMPARE(refused.value()->value().status, 401);
    QCOMPARE(client.reloads, 0);
    QVERIFY(client.tokens()->read(CredentialStore::accessTokenKey));
  }

  void a401AfterTheRetryIsPassedOn() {
    // The refresh works but the renewed token is refused too, a combination that shows whether the
    // client stops after one retry.
    FakeHttpServer fake([](const FakeHttpServer::Request& r) -> FakeHttpServer::Answer {
      if (r.path == "/api/auth/refresh")
        return {200, R"({"accessToken":"renewed","refreshToken":"r2","user":{"id":"u1","username":"ada"}})"};
      return {401, R"({"code":"auth.authentication_required"})"};
    });
    Fixture fixture;
    Client client(fixture, fake.baseUrl());
    // The scripted server has no registration, so the sign-in is put in place directly. The two
    // tokens have no dots and hence no expiry, so neither is renewed ahead of a request.
    client.context->session()->persistSession(
        {QStringLiteral("first"), QStringLiteral("r1"), User::fromJson({{"id", "u1"}})});

    auto servers = client.context->serverApi()->getAll();
    QVERIFY(await(servers));
    QVERIFY(servers.error());
    QCOMPARE(servers.error()->status, 401);
    // Two attempts and one refresh, then the error is handed on. Since the refresh itself
    // succeeded, the user stays signed in.
    QCOMPARE(fake.count("GET", "/api/servers"), 2);
    QCOMPARE(fake.count("POST", "/api/auth/refresh"), 1);
    QCOMPARE(fake.requests().last().headers.value("authorization"), QByteArray("Bearer renewed"));
    QCOMPARE(client.reloads, 0);
    QVERIFY(client.auth()->isAuthenticated());
  }

  void platformWideBanStopsTheHubAndClearsTheSignIn_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("ban");
    QTest::newRow("english") << QByteArray("This account is banned platform-wide.") << true;
    QTest::newRow("turkish") << QByteArray("Hesap platform genelinde yasaklandı.") << true;
    QTest::newRow("another 403") << QByteArray("You cannot do that here.") << false;
  }
  void platformWideBanStopsTheHubAndClearsTheSignIn() {
    QFETCH(QByteArray, message);
    QFETCH(bool, ban);
    FakeHttpServer fake([message](const FakeHttpServer::Request&) -> FakeHttpServer::Answer {
      // The code is the same in all rows, including the one that is no ban, so it is the message
      // text that makes the difference.
      return {403, QJsonDocument(
                       QJsonObject{{"code", "auth.platform_banned"}, {"message", QString::fromUtf8(message)}})
                       .toJson()};
    });
    Fixture fixture;
    Client client(fixture, fake.baseUrl());
    client.context->session()->persistSession(
        {QStringLiteral("t"), QStringLiteral("r"), User::fromJson({{"id", "u1"}})});

    auto servers = client.context->serverApi()->getAll();
    QVERIFY(await(servers));
    QVERIFY(servers.error());
    QCOMPARE(servers.error()->status, 403);
    QCOMPARE(client.reloads, ban ? 1 : 0);
    // Another 403 must leave hub, tokens and stored user untouched; it is an ordinary error for
    // the caller.
    QCOMPARE(client.hookCalls, ban ? QStringList{QStringLiteral("stopRealtime")} : QStringList{});
    QCOMPARE(client.tokens()->read(CredentialStore::accessTokenKey).has_value(), !ban);
    QCOMPARE(client.context->localStorage()->item(AuthStore::userKey).has_value(), !ban);
  }

  void signOutLeavesVoiceThenStopsTheHubAndResetsEverything() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    client.context->presencePreference()->setPreference(QStringLiteral("dnd"));
    QObject store;
    int resets = 0;
    client.context->addSignOutReset(&store, [&] { ++resets; });
    {
      // This owner is destroyed before the sign-out, so its reset must not run. Adding 100 would
      // make a wrong call stand out as 101 instead of 1.
      QObject gone;
      client.context->addSignOutReset(&gone, [&] { resets += 100; });
    }
    client.network.clear();

    QSignalSpy signedOut(client.auth(), &AuthStore::isAuthenticatedChanged);
    // The auth store only emits a request; the session listens for it and does the work. The
    // signal awaited next comes after the stores have been reset, so everything below can be
    // checked at once.
    client.auth()->logout();
    QTRY_COMPARE(signedOut.count(), 1);
    QCOMPARE(client.hookCalls, (QStringList{QStringLiteral("leaveVoice"), QStringLiteral("stopRealtime")}));
    QCOMPARE(resets, 1);
    QVERIFY(!client.auth()->user());
    QCOMPARE(client.context->presencePreference()->preference(), QStringLiteral("online"));
    QVERIFY(!client.context->localStorage()->item(PresencePreferenceStore::storageKey));
    QVERIFY(!client.tokens()->read(CredentialStore::accessTokenKey));
    QVERIFY(!client.tokens()->read(CredentialStore::refreshTokenKey));
    // Signing out is purely local: the service is not told.
    QVERIFY(client.network.sent().isEmpty());
    // A reload belongs to the forced endings; here the stores are reset in place instead.
    QCOMPARE(client.reloads, 0);
  }

  void presenceIsPublishedAsOfflineWhileTheHubIsDown_data() {
    QTest::addColumn<QString>("hubStatus");
    QTest::addColumn<QString>("published");
    QTest::newRow("connected") << "connected"
                               << "dnd";
    QTest::newRow("disconnected") << "disconnected"
                                  << "offline";
    QTest::newRow("error") << "error"
                           << "offline";
  }
  // The service shows a user without a hub connection as offline, so what was published is read from the
  // request itself.
  void presenceIsPublishedAsOfflineWhileTheHubIsDown() {
    QFETCH(QString, hubStatus);
    QFETCH(QString, published);
    FakeHttpServer fake([](const FakeHttpServer::Request&) {
      return FakeHttpServer::Answer{200, R"({"id":"u1","status":"offline"})"};
    });
    Fixture fixture;
    Client client(fixture, fake.baseUrl());
    client.context->session()->persistSession(
        {QStringLiteral("t"), QStringLiteral("r"), User::fromJson({{"id", "u1"}, {"status", "online"}})});
    QStringList memberUpdates;
    // Replaces the hub's own answer, so each row can pretend a state without a realtime
    // connection.
    client.context->sessionHooks().hubStatus = [hubStatus] { return hubStatus; };
    client.context->sessionHooks().updateMemberStatus = [&](const QString& userId, const QString& status) {
      memberUpdates << userId + "=" + status;
    };

    // The checks directly below run before the event loop has been entered again, which shows that
    // preference, user and member lists change without waiting for the answer.
    client.context->presence()->setPresence(QStringLiteral("dnd"));
    QCOMPARE(client.context->presencePreference()->preference(), QStringLiteral("dnd"));
    QCOMPARE(client.auth()->user()->status, published);
    QCOMPARE(memberUpdates, QStringList{"u1=" + published});
    // The request is sent asynchronously, so its arrival has to be waited for before the body can
    // be read.
    QTRY_COMPARE(fake.count("PATCH", "/api/users/me"), 1);
    QCOMPARE(QJsonDocument::fromJson(fake.requests().last().body).object(),
             (QJsonObject{{"status", published}}));
    QCOMPARE(client.context->toasts()->rowCount(), 0);
  }

  void syncOwnPresencePublishesThePreferenceWithoutTouchingTheUser() {
    FakeHttpServer fake([](const FakeHttpServer::Request&) {
      return FakeHttpServer::Answer{200, R"({"id":"u1"})"};
    });
    Fixture fixture;
    Client client(fixture, fake.baseUrl());
    client.context->session()->persistSession(
        {QStringLiteral("t"), QStringLiteral("r"), User::fromJson({{"id", "u1"}, {"status", "online"}})});
    QStringList memberUpdates;
    client.context->sessionHooks().updateMemberStatus = [&](const QString& userId, const QString& status) {
      memberUpdates << userId + "=" + status;
    };
    // The preference is set on its store and not through setPresence, so the one PATCH counted
    // below can only come from the sync.
    client.context->presencePreference()->setPreference(QStringLiteral("idle"));
    // The sync does not look at the hub status, so "idle" is published and shown in the member
    // lists as it stands.
    client.context->presence()->syncOwnPresence();
    QTRY_COMPARE(fake.count("PATCH", "/api/users/me"), 1);
    QCOMPARE(QJsonDocument::fromJson(fake.requests().last().body).object(),
             (QJsonObject{{"status", "idle"}}));
    QCOMPARE(memberUpdates, QStringList{QStringLiteral("u1=idle")});
    // Unlike setPresence, the sync leaves the signed-in user's record with its former status.
    QCOMPARE(client.auth()->user()->status, QStringLiteral("online"));
  }

  void failedPresenceChangeIsAToastAndKeepsTheChoice() {
    // Every request fails, whatever its path, with an empty body and so without an error code to
    // show.
    FakeHttpServer fake([](const FakeHttpServer::Request&) { return FakeHttpServer::Answer{500, {}}; });
    Fixture fixture;
    Client client(fixture, fake.baseUrl());
    client.context->session()->persistSession(
        {QStringLiteral("t"), QStringLiteral("r"), User::fromJson({{"id", "u1"}})});
    client.context->sessionHooks().hubStatus = [] { return QStringLiteral("connected"); };
    client.context->presence()->setPresence(QStringLiteral("idle"));
    QTRY_COMPARE(client.context->toasts()->rowCount(), 1);
    QCOMPARE(client.context->toasts()->toasts().first().type, ToastStore::Type::Error);
    // The choice and the user's status both keep "idle": the toast reports the failure, and
    // nothing is rolled back.
    QCOMPARE(client.context->presencePreference()->preference(), QStringLiteral("idle"));
    QCOMPARE(client.auth()->user()->status, QStringLiteral("idle"));
  }

  void aCancelledCallIsAbortedAndHeardByNobody() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    bool heard = false;
    auto call = client.context->serverApi()->getAll();
    // No receiver is given, so only the cancel can keep these callbacks silent.
    call.then(
        nullptr, [&](const QList<Server>&) { heard = true; }, [&](const ApiError&) { heard = true; });
    call.cancel();
    QVERIFY(call.isDropped());
    // A later call on the same client still works, and the cancelled one stays silent.
    auto next = client.context->serverApi()->getAll();
    QVERIFY(await(next));
    QVERIFY(next.value());
    // Checked after a later call has finished, which gives a stray answer to the cancelled one a
    // chance to show up.
    QVERIFY(!heard);
  }

  void answersForAGoneReceiverAreDropped() {
    Fixture fixture;
    Client client(fixture, m_service.baseUrl());
    signUp(client);
    bool heard = false;
    auto call = client.context->serverApi()->getAll();
    {
      // Destroyed at the end of the block, before the answer can arrive, as a screen that is
      // closed while it loads.
      QObject screen;
      call.then(&screen, [&](const QList<Server>&) { heard = true; });
    }
    QVERIFY(await(call));
    // The call still completes and holds its value; only the callback tied to the destroyed
    // receiver is skipped.
    QVERIFY(call.value());
    QVERIFY(!heard);
  }
};

QTEST_GUILESS_MAIN(SessionServiceTest)
#include "tst_session_service.moc"
