/*
 * Starts two small web sites on loopback and a service told to trust just one of them, then asks
 * the service to resolve links and compares its answers. The trusted site serves pages, redirects
 * and a hanging path; the other stands for an internal host and counts requests, so a test can
 * prove it was left alone. Both sites live in the test's own thread and can answer only while its
 * event loop runs during a resolve call.
 */
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace murmela::testing;

namespace {

// A tiny web site on loopback: canned answers by path; "/hang" accepts and never answers.
class FakeSite : public QObject {
public:
  // Maps a request path to a complete raw HTTP response, status line and headers included. A path
  // without an entry gets a 404.
  QHash<QByteArray, QByteArray> responses;

  // Without a port argument the system picks a free one, so two sites can run side by side.
  // origin() gives a usable address only after this has succeeded.
  bool listen() {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = m_server.nextPendingConnection())
        connect(s, &QTcpSocket::readyRead, this, [this, s] { answer(s); });
    });
    return m_server.listen(QHostAddress::LocalHost);
  }
  QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
  int hits = 0;

private:
  void answer(QTcpSocket* s) {
    const QByteArray request = s->readAll();
    if (!request.contains("\r\n\r\n"))
      return;
    // Counted before the path is looked at, so hanging and unknown paths count as contact too.
    ++hits;
    // The request line "GET /og HTTP/1.1" splits at spaces into three parts, and the second is
    // "/og". value(1) gives an empty path instead of failing when there is no second part.
    const QByteArray path = request.split(' ').value(1);
    if (path == "/hang")
      return;
    s->write(responses.value(path, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
    // Qt sends what is still waiting to be written before it closes the connection, so the
    // response is not cut short.
    s->disconnectFromHost();
  }
  QTcpServer m_server;
};

// Content-Length is computed from the finished body, so a page can have any length. Text in extra
// lands just before the blank line that ends the headers and must bring its own line ending.
QByteArray html(const QByteArray& head, const QByteArray& extra = {}) {
  const QByteArray body = "<html><head>" + head + "</head><body>hi</body></html>";
  return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body;
}

} // namespace

// Link previews fetch only public pages (plus explicitly trusted development origins and the service's
// own demo pages), follow redirects under the same rule, and give up on slow or oversized pages.
class ServiceLinkPreviewTest : public QObject {
  Q_OBJECT
private slots:
  // The order matters. Both sites must listen first, because the trusted origin with its port goes
  // on the service's command line; the responses come last, because one redirect needs the
  // service's own address.
  void initTestCase() {
    QVERIFY(m_trusted.listen());
    QVERIFY(m_inside.listen());
    m_service = std::make_unique<ServiceProcess>(QStringList{
        "--link-preview-trusted-origin", m_trusted.origin(), "--link-preview-timeout-ms", "1500"});
    QVERIFY2(m_service->start(), qPrintable(m_service->output()));
    m_api = std::make_unique<ServiceClient>(m_service->baseUrl());
    m_user = m_api->registerUser("reader");

    // Mixes double and single quotes, an entity and a relative image path, and adds a title
    // element that must lose to og:title.
    m_trusted.responses["/og"] =
        html("<meta property=\"og:title\" content=\"Tea &amp; Biscuits\"><meta property=\"og:description\" "
             "content='A guide'><meta property=\"og:image\" content=\"/img/cover.png\"><meta "
             "property=\"og:site_name\" content=\"Kitchen\"><title>ignored</title>");
    QByteArray chunked = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk sizes are hexadecimal: the first piece has 29 bytes and is announced as 1d. The cut
    // falls inside the entity &#8211;, so the service has to join the chunks before it decodes the
    // text. The meta attributes are unquoted on purpose as well.
    for (const QByteArray& piece :
         {QByteArray("<html><head><title>Plain &#82"), QByteArray("11; page</title><meta "),
          QByteArray("name=description content=x></head>")})
      chunked += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    m_trusted.responses["/plain"] = chunked + "0\r\n\r\n";
    m_trusted.responses["/to-inside"] = "HTTP/1.1 302 Found\r\nLocation: " + m_inside.origin().toUtf8() +
                                        "/secret\r\nContent-Length: 0\r\n\r\n";
    m_trusted.responses["/to-demo"] =
        "HTTP/1.1 301 Moved\r\nLocation: " + m_service->baseUrl().toString().toUtf8() +
        "/demo/pages/lounge-guide\r\nContent-Length: 0\r\n\r\n";
    m_trusted.responses["/json"] =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
    // Two mebibytes of spaces push the title far down the page.
    m_trusted.responses["/huge"] = html(QByteArray(2 * 1024 * 1024, ' ') + "<title>too far down</title>");
    // A valid page with a title, so a service that did fetch it would return a preview and the
    // refusal tests would fail.
    m_inside.responses["/secret"] = html("<title>internal admin</title>");
  }

  void resolvesTrustedAndOwnPages() {
    const QJsonObject og = resolve(m_trusted.origin() + "/og").object();
    QCOMPARE(og.value("title").toString(), QString("Tea & Biscuits"));
    QCOMPARE(og.value("description").toString(), QString("A guide"));
    QCOMPARE(og.value("siteName").toString(), QString("Kitchen"));
    QCOMPARE(og.value("imageUrl").toString(), m_trusted.origin() + "/img/cover.png");

    const QJsonObject plain = resolve(m_trusted.origin() + "/plain").object();
    QCOMPARE(plain.value("title").toString(), QString("Plain – page"));
    QCOMPARE(plain.value("description").toString(), QString("x"));
    // Without og:site_name the host stands in as the site name, and the port is left out.
    QCOMPARE(plain.value("siteName").toString(), QString("127.0.0.1"));

    const QJsonObject own = resolve(m_service->baseUrl().toString() + "/demo/pages/lounge-guide").object();
    QCOMPARE(own.value("title").toString(), QString("Murmela Lounge guide"));
    const QJsonObject viaRedirect = resolve(m_trusted.origin() + "/to-demo").object();
    QCOMPARE(viaRedirect.value("title").toString(), QString("Murmela Lounge guide"));
  }

  void refusesInsideAddresses_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("loopback site") << "{inside}/secret" << 403 << "link_previews.address_forbidden";
    QTest::newRow("localhost name") << "http://localhost:{insidePort}/secret" << 403
                                    << "link_previews.address_forbidden";
    QTest::newRow("private") << "http://10.1.2.3/" << 403 << "link_previews.address_forbidden";
    QTest::newRow("metadata") << "http://169.254.169.254/latest/meta-data" << 403
                              << "link_previews.address_forbidden";
    QTest::newRow("ipv6 loopback") << "http://[::1]:80/" << 403 << "link_previews.address_forbidden";
    QTest::newRow("mapped ipv4") << "http://[::ffff:127.0.0.1]/" << 403 << "link_previews.address_forbidden";
    // The service may preview its own demo pages, but that must not open its other paths.
    QTest::newRow("service other path")
        << "{service}/api/users/me" << 403 << "link_previews.address_forbidden";
    // The first address is trusted and only the redirect target is not, so the check has to be
    // repeated for each hop.
    QTest::newRow("redirect inside") << "{trusted}/to-inside" << 403 << "link_previews.address_forbidden";
    // A wrong scheme or a login in the URL makes the link itself invalid, hence 400, while a
    // forbidden address gives 403.
    QTest::newRow("file scheme") << "file:///etc/passwd" << 400 << "link_previews.url_invalid";
    QTest::newRow("credentials") << "http://user:pw@example.com/" << 400 << "link_previews.url_invalid";
    QTest::newRow("not html") << "{trusted}/json" << 422 << "link_previews.unavailable";
  }
  void refusesInsideAddresses() {
    QFETCH(QString, url);
    QFETCH(int, status);
    QFETCH(QString, code);
    const int insideHitsBefore = m_inside.hits;
    // The placeholders include their closing brace, so replacing {inside} leaves {insidePort}
    // alone. The port is the part of the origin after the last colon.
    url.replace("{inside}", m_inside.origin())
        .replace("{insidePort}", m_inside.origin().section(':', -1))
        .replace("{trusted}", m_trusted.origin())
        .replace("{service}", m_service->baseUrl().toString());
    const Reply r = resolve(url);
    QCOMPARE(r.status, status);
    QCOMPARE(r.code(), code);
    QCOMPARE(m_inside.hits, insideHitsBefore); // nothing inside was ever contacted
  }

  void givesUpOnSlowAndHugePages() {
    QElapsedTimer clock;
    clock.start();
    const Reply slow = resolve(m_trusted.origin() + "/hang");
    QCOMPARE(slow.status, 504);
    QCOMPARE(slow.code(), QString("link_previews.timeout"));
    // The service was started with a limit of 1.5 seconds. Ten seconds leaves room for a slow
    // machine and still shows that the limit was applied.
    QVERIFY(clock.elapsed() < 10000);
    const Reply huge = resolve(m_trusted.origin() + "/huge");
    QCOMPARE(huge.status, 422); // the title lies past the read limit
  }

  // Posts directly because resolve() adds the token. The address is one that works for a signed-in
  // user, so the missing token is the only reason for the 401.
  void needsASignedInUser() {
    QCOMPARE(
        m_api->post("/api/link-previews/resolve", QJsonObject{{"url", m_trusted.origin() + "/og"}}).status,
        401);
  }

private:
  Reply resolve(const QString& url) {
    return m_api->post("/api/link-previews/resolve", QJsonObject{{"url", url}}, m_user.accessToken);
  }

  // The sites are declared before the service and so are destroyed after it, which keeps them
  // available for as long as it runs.
  FakeSite m_trusted;
  FakeSite m_inside;
  std::unique_ptr<ServiceProcess> m_service;
  std::unique_ptr<ServiceClient> m_api;
  Account m_user;
};

QTEST_GUILESS_MAIN(ServiceLinkPreviewTest)
#include "tst_service_link_previews.moc"
