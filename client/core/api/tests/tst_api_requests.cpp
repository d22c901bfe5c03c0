// What goes over the wire: paths, queries, bodies and headers of the API groups, and the storage
// upload with its failure texts.
#include "Await.h"
#include "FakeHttpServer.h"
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/InviteApi.h"
#include "core/api/MessageApi.h"
#include "core/api/ServerApi.h"
#include "core/api/StorageUpload.h"
#include "core/host/HostBridge.h"
#include "core/session/CredentialStore.h"
#include "core/session/Session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

// A host that records the commands it is asked for and answers with a scripted result.
class FakeHost : public HostBridge {
public:
  // Scripted answer, copied into each invoke(), so a test can change it between two calls. It
  // starts as a success holding JSON null.
  HostResult answer = HostResult::success();
  QString lastCommand;
  QJsonObject lastArgs;
  // Records the call first and returns an already finished future, so the arguments can be checked
  // as soon as the upload has ended.
  QFuture<HostResult> invoke(const QString& command, const QJsonObject& args) override {
    lastCommand = command;
    lastArgs = args;
    return readyHostResult(answer);
  }
  // Platform operations fail with a fixed text. A test that reached one by mistake would see "not
  // here" and not a made-up success.
  QFuture<HostResult> call(const QString&, const QString&, const QJsonObject&) override {
    return readyHostResult(HostResult::failure(QStringLiteral("not here")));
  }
  // Host events are never delivered: the handler is dropped and each listener gets the id 0.
  ListenerId listen(const QString&, Listener) override { return 0; }
  void unlisten(ListenerId) override {}
};

// A signed-in client on throwaway storage. The context gets a path inside `dir` and a pointer to
// `credentials`, so both are declared before it: members are destroyed in reverse order, and the
// context has to go first.
struct Client {
  QTemporaryDir dir;
  MemoryCredentialStore credentials;
  std::unique_ptr<ClientContext> context;
  // Without a host the upload tests go over HTTP; with one they go through FakeHost::invoke().
  explicit Client(const QUrl& service, HostBridge* host = nullptr) {
    ClientContext::Options options;
    options.storagePath = dir.filePath(QStringLiteral("ls.json"));
    options.credentials = &credentials;
    options.serviceBaseUrl = service;
    context = std::make_unique<ClientContext>(options, host);
    // The header checks depend on these values: "token" comes back as "Bearer token" and
    // "refresh-1" as the x-refresh-token header.
    context->session()->persistSession(
        {QStringLiteral("token"), QStringLiteral("refresh-1"), User::fromJson({{"id", "u1"}})});
  }
};

FakeHttpServer::Answer ok(const QByteArray& body = "{}") {
  return {200, body};
}

} // namespace

class ApiRequestsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // `which` selects the switch case in the test below, so a new row needs a matching case there.
  // `path` is compared byte for byte, which also fixes the order of the query parameters.
  void queryParametersAreSentOnlyWhenSet_data() {
    QTest::addColumn<int>("which");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("newest page has no before") << 0 << QByteArray("/api/channels/c1/messages?limit=50");
    QTest::newRow("older page") << 1 << QByteArray("/api/channels/c1/messages?before=m9&limit=50");
    QTest::newRow("first directory page") << 2 << QByteArray("/api/servers/s1/members/directory?limit=120");
    // The cursor passed in is "k+1". Its plus sign has to travel as %2B, because a bare "+" in a
    // query is commonly read as a space.
    QTest::newRow("continuing directory")
        << 3 << QByteArray("/api/servers/s1/members/directory?limit=120&cursor=k%2B1");
    // The text is "a b&c". An unescaped "&" would end the value after "a b" and start a parameter
    // named "c".
    QTest::newRow("search with only the text")
        << 4 << QByteArray("/api/channels/c1/messages/search?q=a%20b%26c");
    QTest::newRow("search with filters")
        << 5 << QByteArray("/api/channels/c1/messages/search?q=x&authorId=u2&beforeMessageId=m1&limit=20");
    // The id passed in is "../users". With its slash sent as %2F it stays one path segment and
    // cannot climb out of /api/servers/.
    QTest::newRow("id with a slash stays one segment") << 6 << QByteArray("/api/servers/..%2Fusers/roles");
  }
  void queryParametersAreSentOnlyWhenSet() {
    QFETCH(int, which);
    QFETCH(QByteArray, path);
    FakeHttpServer fake([](const FakeHttpServer::Request&) { return ok("[]"); });
    Client client(fake.baseUrl());
    MessageApi* messages = client.context->messageApi();
    ServerApi* servers = client.context->serverApi();
    switch (which) {
    case 0:
      // await() is true for a call that ended in an error too, as the invite test below relies on.
      // These lines therefore only wait for the end; the proof is the recorded path.
      QVERIFY(await(messages->getMessages("c1")));
      break;
    case 1:
      QVERIFY(await(messages->getMessages("c1", QStringLiteral("m9"))));
      break;
    case 2:
      // No limit is passed here, yet the row expects limit=120, so this also pins the default page
      // size.
      QVERIFY(await(servers->getMemberDirectoryPage("s1")));
      break;
    case 3:
      QVERIFY(await(servers->getMemberDirectoryPage("s1", 120, QStringLiteral("k+1"))));
      break;
    case 4:
      // The three empty filters must leave no trace in the query, not even a name with an empty
      // value.
      QVERIFY(await(messages->search("c1", {QStringLiteral("a b&c"), {}, {}, {}})));
      break;
    case 5:
      QVERIFY(await(messages->search("c1", {"x", QStringLiteral("u2"), QStringLiteral("m1"), 20})));
      break;
    case 6:
      QVERIFY(await(servers->getRoles("../users")));
      break;
    }
    // Exactly one request rules out repeats and extra loads, and makes first() below valid.
    QCOMPARE(fake.requests().size(), 1);
    QCOMPARE(fake.requests().first().path, path);
  }

  void bodiesAndHeaders() {
    FakeHttpServer fake([](const FakeHttpServer::Request&) { return ok(); });
    Client client(fake.baseUrl());
    // Parses the newest request each time it is called, so it has to be used after the await of
    // the call it checks.
    const auto body = [&] { return QJsonDocument::fromJson(fake.requests().last().body).object(); };

    // A role created without any details still sends an empty JSON object and its content type,
    // not an empty body.
    QVERIFY(await(client.context->serverApi()->createRole("s1")));
    QCOMPARE(fake.requests().last().method, QByteArray("POST"));
    QCOMPARE(fake.requests().last().body, QByteArray("{}"));
    QCOMPARE(fake.requests().last().headers.value("content-type"), QByteArray("application/json"));
    QCOMPARE(fake.requests().last().headers.value("authorization"), QByteArray("Bearer token"));

    // This DELETE carries a body. The comparison covers the whole object, so the unset first field
    // must be left out and not sent as null.
    QVERIFY(
        await(client.context->messageApi()->removeReaction("c1", "m1", {std::nullopt, QStringLiteral("👍")})));
    QCOMPARE(fake.requests().last().method, QByteArray("DELETE"));
    QCOMPARE(fake.requests().last().path, QByteArray("/api/channels/c1/messages/m1/reactions/me"));
    QCOMPARE(body(), (QJsonObject{{"unicodeEmoji", "👍"}}));

    // A display name of three spaces counts as not given, so its key is missing from the body. The
    // pair {"terms", "3"} turns into an object with "slug" and "version".
    QVERIFY(await(client.context->authApi()->registerAccount(
        {"ada", "   ", "ada@x.org", "password-1", {{"terms", "3"}}})));
    QVERIFY(!body().contains("displayName"));
    QCOMPARE(body().value("acceptedLegalDocuments").toArray(),
             (QJsonArray{QJsonObject{{"slug", "terms"}, {"version", "3"}}}));

    // The two session calls carry the refresh token in a header of its own, next to the usual
    // authorization.
    QVERIFY(await(client.context->authApi()->getSessions()));
    QCOMPARE(fake.requests().last().headers.value("x-refresh-token"), QByteArray("refresh-1"));
    QVERIFY(await(client.context->authApi()->revokeOtherSessions()));
    QCOMPARE(fake.requests().last().body, QByteArray("{}"));
    QCOMPARE(fake.requests().last().headers.value("x-refresh-token"), QByteArray("refresh-1"));
    // With the key gone from the store, the next request has to leave the header out altogether.
    // This shows that the token is looked up for each request and not kept from sign-in.
    client.credentials.remove(CredentialStore::refreshTokenKey);
    QVERIFY(await(client.context->authApi()->getSessions()));
    QVERIFY(!fake.requests().last().headers.contains("x-refresh-token"));

    // Spaces around the code are cut and letters lowered before sending: "  MyClub " becomes
    // "myclub".
    QVERIFY(await(client.context->serverApi()->setVanityCode("s1", QStringLiteral("  MyClub "))));
    QCOMPARE(body(), (QJsonObject{{"code", "myclub"}}));
    // isNull() is false for a missing key, since QJsonObject::value() then returns undefined. The
    // check thus requires "code" to be present as an explicit JSON null.
    QVERIFY(await(client.context->serverApi()->setVanityCode("s1", std::nullopt)));
    QVERIFY(body().value("code").isNull());

    // A poll replaces the text of the message, so "ignored" must not reach the server. The reply
    // id and the duration are unset and have to be sent as explicit nulls.
    OutgoingMessage poll;
    poll.content = QStringLiteral("ignored");
    poll.poll = OutgoingPoll{QStringLiteral("Lunch?"), {"Yes", "No"}, false, std::nullopt};
    QVERIFY(await(client.context->messageApi()->send("c1", poll)));
    QCOMPARE(body().value("content").toString(), QString());
    QVERIFY(body().value("replyToMessageId").isNull());
    QVERIFY(body().value("poll").toObject().value("durationHours").isNull());
  }

  // "." and ".." survive percent-encoding as dot segments; sent, they would reach another endpoint.
  void dotSegmentInviteCodesAreRefusedBeforeAnyRequest_data() {
    QTest::addColumn<QString>("code");
    QTest::newRow("dot") << QStringLiteral(".");
    QTest::newRow("dot dot") << QStringLiteral("..");
  }
  void dotSegmentInviteCodesAreRefusedBeforeAnyRequest() {
    QFETCH(QString, code);
    FakeHttpServer fake([](const FakeHttpServer::Request&) { return ok(); });
    Client client(fake.baseUrl());
    InviteApi* invites = client.context->inviteApi();
    // Both calls are started before either is awaited, so the refusal is checked for get() and
    // join() alike.
    const auto get = invites->get(code);
    const auto join = invites->join(code);
    QVERIFY(await(get));
    QVERIFY(await(join));
    // The awaits above succeed for failed calls as well, so the errors need this check of their
    // own before they are read.
    QVERIFY(get.error() && join.error());
    QCOMPARE(join.error()->code, QStringLiteral("invites.not_found"));
    QVERIFY(join.error()->hasAnswer()); // shown as the invite's own failure, not as a network fault
    QCOMPARE(fake.requests().size(), 0);

    // A code merely holding dots is an ordinary segment.
    QVERIFY(await(invites->get(code + QStringLiteral("x"))));
    // The count is still one after the accepted code, so the two refused calls sent nothing late
    // either.
    QCOMPARE(fake.requests().size(), 1);
    QCOMPARE(fake.requests().first().path, QByteArray("/api/invites/") + code.toUtf8() + "x");
  }

  // 404 and 413 have texts of their own; the other failures share one text that carries the status
  // number. 201 and 204 both count as success.
  void uploadFailureTextsByStatus_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // empty: success
    QTest::newRow("created") << 201 << QString();
    QTest::newRow("no content") << 204 << QString();
    QTest::newRow("not found") << 404 << QStringLiteral("Dosya depolama alanı hazır değil.");
    QTest::newRow("too large") << 413 << QStringLiteral("Dosya boyutu izin verilen sınırı aşıyor.");
    QTest::newRow("forbidden") << 403 << QStringLiteral("Dosya yüklenemedi (403).");
    QTest::newRow("server error") << 500 << QStringLiteral("Dosya yüklenemedi (500).");
  }
  void uploadFailureTextsByStatus() {
    QFETCH(int, status);
    QFETCH(QString, text);
    // The storage answers with an empty body, so the expected texts can only come from the status.
    FakeHttpServer storage([status](const FakeHttpServer::Request&) {
      return FakeHttpServer::Answer{status, {}};
    });
    // The service address differs from the storage address. The upload must go to the session's
    // uploadUrl, or the storage would record no request.
    Client client(QUrl(QStringLiteral("http://127.0.0.1:9")));
    UploadSession session{
        storage.baseUrl().toString() + "/bucket", QJsonObject{{"key", "k1"}, {"policy", "p"}}, "k1", {}};
    auto upload = client.context->storage()->uploadToStorage(session, {"a\"b.txt", "text/plain", "hello"});
    QVERIFY(await(upload));
    if (text.isEmpty()) {
      QVERIFY(upload.value());
    } else {
      QVERIFY(upload.error());
      QCOMPARE(upload.error()->message, text);
      QCOMPARE(upload.error()->status, status);
    }
    // Every field, then the file last under "file"; the quote in the name cannot end the header.
    const QByteArray form = storage.requests().first().body;
    // The client is signed in, but its bearer token belongs to the API and must not be handed to
    // the storage server.
    QVERIFY(!storage.requests().first().headers.contains("authorization"));
    // indexOf() gives -1 for a missing part, so the comparisons below prove presence as well as
    // order. The two fields may come in either order, as long as both precede the file.
    const qsizetype key = form.indexOf("name=\"key\"");
    const qsizetype policy = form.indexOf("name=\"policy\"");
    const qsizetype file = form.indexOf("name=\"file\"; filename=\"a%22b.txt\"");
    QVERIFY(key > 0 && policy > 0 && file > key && file > policy);
    QVERIFY(form.indexOf("hello") > file);
  }

  // Listening without a port lets the system pick a free one. Once the server is closed nobody
  // answers there, so the connection fails without any HTTP status.
  void uploadWithoutAnAnswer() {
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    Client client(QUrl(QStringLiteral("http://127.0.0.1:9")));
    UploadSession session{QStringLiteral("http://127.0.0.1:%1/bucket").arg(port), {}, "k", {}};
    auto upload = client.context->storage()->uploadToStorage(session, {"a.txt", "text/plain", "x"});
    QVERIFY(await(upload));
    QCOMPARE(upload.error()->message,
             QStringLiteral("Dosya depolama servisine güvenli bağlantı kurulamadı."));
  }

  // With a host present the upload becomes one native command, and the storage address is only
  // passed along as an argument.
  void uploadThroughTheHost() {
    FakeHost host;
    Client client(QUrl(QStringLiteral("http://127.0.0.1:9")), &host);
    UploadSession session{QStringLiteral("https://storage.example/b"), QJsonObject{{"key", "k1"}}, "k1", {}};
    // The length is given because the first byte is zero and would otherwise end the string at
    // once. 0xff must arrive as 255, so the bytes are passed on as unsigned numbers.
    auto upload = client.context->storage()->uploadToStorage(
        session, {"f.bin", "application/octet-stream", QByteArray("\x00\xff\x41", 3)});
    QVERIFY(await(upload));
    QVERIFY(upload.value());
    QCOMPARE(host.lastCommand, QStringLiteral("upload_presigned_post"));
    QCOMPARE(host.lastArgs.value("url").toString(), session.uploadUrl);
    QCOMPARE(host.lastArgs.value("fields").toObject(), session.fields);
    QCOMPARE(host.lastArgs.value("fileName").toString(), QStringLiteral("f.bin"));
    QCOMPARE(host.lastArgs.value("fileBytes").toArray(), (QJsonArray{0, 255, 65}));

    // The host's own text is not shown to the user: the upload replaces it with the same message
    // as for a failed connection.
    host.answer = HostResult::failure(QStringLiteral("Dosya türü yükleme isteğine eklenemedi."));
    auto failed = client.context->storage()->uploadToStorage(session, {"f.bin", {}, "x"});
    QVERIFY(await(failed));
    QCOMPARE(failed.error()->message,
             QStringLiteral("Dosya depolama servisine güvenli bağlantı kurulamadı."));
  }
};

// Runs the tests with a QCoreApplication, which gives the asynchronous calls an event loop without
// needing a display.
QTEST_GUILESS_MAIN(ApiRequestsTest)
#include "tst_api_requests.moc"
