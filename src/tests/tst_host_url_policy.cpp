/*
 * Checks which URLs a content security policy lets through, first on the policy object itself and
 * then where it is enforced. Two table-driven tests feed allows() and registrableDomain() one row
 * at a time, and a third reads the policies in their header form. The last two make a network
 * request and compile QML under a release policy, so a refusal shows up as an error reply or a
 * component error. Nothing is shared between the tests, so they can run in any order.
 */
#include "host/AssetTable.h"
#include "host/ContentSecurityPolicy.h"
#include "host/EngineUrlPolicy.h"

#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

using namespace murmela::host;
using Directive = ContentSecurityPolicy::Directive;

class HostUrlPolicyTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test calls this before allowsPerKind and then runs that function once per row. Column names
  // and types must match the QFETCH lines there. The directive crosses the table as an int and is
  // cast back for the call.
  void allowsPerKind_data() {
    QTest::addColumn<bool>("development");
    QTest::addColumn<int>("directive");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    // Streams the values in the order the columns were added; Qt Test checks their types at run
    // time, so a new column needs a matching value here.
    const auto row = [](const char* name, bool dev, Directive d, const char* url, bool ok) {
      QTest::newRow(name) << dev << int(d) << QString::fromLatin1(url) << ok;
    };
    // release
    row("img asset", false, Directive::Image, "asset:/assets/logo.png", true);
    row("img data", false, Directive::Image, "data:image/png;base64,AAAA", true);
    row("img blob", false, Directive::Image, "blob:abc", true);
    row("img service domain", false, Directive::Image, "https://example.org/a.png", true);
    row("img service subdomain", false, Directive::Image, "https://cdn.example.org/a.png", true);
    // Same host and path as the row above, so the scheme alone decides the refusal.
    row("img service http refused", false, Directive::Image, "http://cdn.example.org/a.png", false);
    row("img other domain", false, Directive::Image, "https://evil.test/a.png", false);
    // The host ends in the text "example.org", so a plain suffix comparison would accept it. A
    // subdomain has to match at a dot, as cdn.example.org does.
    row("img lookalike domain", false, Directive::Image, "https://notexample.org/a.png", false);
    // A source without a port stands for the default port of its scheme, 443 for https, so 8443 is
    // refused on the right host too.
    row("img service other port", false, Directive::Image, "https://example.org:8443/a.png", false);
    row("img localhost refused", false, Directive::Image, "http://localhost:5080/a.png", false);
    row("media subdomain", false, Directive::Media, "https://media.example.org/a.ogg", true);
    row("font data", false, Directive::Font, "data:font/woff2;base64,AA", true);
    // The same URL passes for images above: each directive has its own list of sources.
    row("font blob refused", false, Directive::Font, "blob:abc", false);
    row("script self", false, Directive::Script, "qrc:/Murmela/Main.qml", true);
    row("script asset", false, Directive::Script, "asset:/assets/client.js", true);
    // The service domain may supply images but not code; the script rows that pass use qrc: and
    // asset:.
    row("script remote refused", false, Directive::Script, "https://example.org/x.qml", false);
    row("script localhost refused", false, Directive::Script, "http://localhost:5173/x.qml", false);
    row("connect https", false, Directive::Connect, "https://api.example.org/api/servers", true);
    row("connect wss", false, Directive::Connect, "wss://api.example.org/hubs/chat", true);
    row("connect ws refused", false, Directive::Connect, "ws://api.example.org/hubs/chat", false);
    row("connect localhost refused", false, Directive::Connect, "http://127.0.0.1:5080/api", false);
    // An asset: URL passes for images and scripts, but 'none' leaves nothing that could match.
    row("object none", false, Directive::Object, "asset:/x", false);
    row("worker blob", false, Directive::Worker, "blob:abc", true);
    row("worker remote refused", false, Directive::Worker, "https://example.org/w.js", false);
    // development
    row("dev img localhost", true, Directive::Image, "http://localhost:5080/a.png", true);
    // Port 1 and https, next to port 5080 and http above, show that the loopback sources are not
    // tied to one port or scheme.
    row("dev img loopback", true, Directive::Image, "https://127.0.0.1:1/a.png", true);
    row("dev img other host", true, Directive::Image, "http://10.0.0.2:5080/a.png", false);
    row("dev connect ws", true, Directive::Connect, "ws://127.0.0.1:5080/hubs/chat", true);
    row("dev connect wss", true, Directive::Connect, "wss://localhost:1/hubs/chat", true);
    // Development adds loopback hosts for images and connections; this row and the next pin that
    // scripts and workers do not get them.
    row("dev script localhost still refused", true, Directive::Script, "http://localhost:5173/x.qml", false);
    row("dev worker localhost refused", true, Directive::Worker, "http://localhost:5173/w.js", false);
  }
  void allowsPerKind() {
    QFETCH(bool, development);
    QFETCH(int, directive);
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    const auto policy = development ? ContentSecurityPolicy::development("example.org")
                                    : ContentSecurityPolicy::release("example.org");
    QCOMPARE(policy.allows(Directive(directive), QUrl(url)), allowed);
  }

  void headerTexts() {
    const QByteArray release = ContentSecurityPolicy::release("example.org").headerValue();
    // startsWith also fixes the order: default-src comes first and base-uri second.
    QVERIFY(release.startsWith("default-src 'self' asset: data: blob:; base-uri 'self'; "));
    QVERIFY(release.contains("script-src 'self' 'wasm-unsafe-eval';"));
    QVERIFY(release.contains("object-src 'none'"));
    QVERIFY(release.contains(
        "connect-src 'self' ipc: http://ipc.localhost https://ipc.localhost https://example.org "
        "https://*.example.org wss://example.org wss://*.example.org"));
    const QByteArray development = ContentSecurityPolicy::development("example.org").headerValue();
    // The opening quote is part of the search, so 'wasm-unsafe-eval' would not satisfy it.
    QVERIFY(development.contains("'unsafe-eval'"));
    QVERIFY(development.contains("ws://127.0.0.1:*"));
    QVERIFY(!release.contains("localhost:*"));
  }

  void registrableDomain_data() {
    QTest::addColumn<QString>("website");
    QTest::addColumn<QString>("domain");
    QTest::newRow("bare") << "https://example.org"
                          << "example.org";
    QTest::newRow("www") << "https://www.example.org"
                         << "example.org";
    // Port, path and both extra labels go: a.b.example.org becomes example.org.
    QTest::newRow("deep") << "https://a.b.example.org:8443/x"
                          << "example.org";
    // An address has to stay whole; keeping its last two labels would give "0.1".
    QTest::newRow("ip") << "http://127.0.0.1:5080"
                        << "127.0.0.1";
    QTest::newRow("localhost") << "http://localhost:5080"
                               << "localhost";
  }
  void registrableDomain() {
    QFETCH(QString, website);
    QFETCH(QString, domain);
    QCOMPARE(ContentSecurityPolicy::registrableDomain(QUrl(website)), domain);
  }

  void networkLoadsAreRefusedOutsideThePolicy() {
    PolicyNetworkAccessManager manager(AssetTable::embedded(), ContentSecurityPolicy::release("example.org"));
    QVERIFY(manager.allowsLoad(QUrl("https://cdn.example.org/a.png")));
    QVERIFY(!manager.allowsLoad(QUrl("file:///etc/passwd")));
    // Has to be set up before the request that logs the warning. The test also fails if no
    // matching message arrives, so the refusal must be logged as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("content security policy"));
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl("https://evil.test/track.png")));
    // The spy is attached after get() has returned, so this relies on finished being emitted later
    // from the event loop. A reply that finished inside get() would be missed and the wait would
    // time out.
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait());
    QCOMPARE(reply->error(), QNetworkReply::ContentAccessDenied);
    // The caller of get() has to delete the reply; here that happens while the manager still
    // exists.
    delete reply;
  }

  void engineRefusesRemoteCode() {
    QQmlEngine engine;
    // Declared after the engine, so it is destroyed before it; install() runs before either
    // component is created.
    EngineUrlPolicy policy(AssetTable::embedded(), ContentSecurityPolicy::release("example.org"));
    policy.install(engine);
    // Qt's own installed modules still load.
    QQmlComponent local(&engine);
    // The QML text is passed in directly and the URL serves as its base address, so no resource
    // has to exist there. The import still makes the engine load the QtQuick module under the
    // policy.
    local.setData("import QtQuick\nItem {}", QUrl("qrc:/policy-test/Local.qml"));
    QVERIFY2(local.isReady(), qPrintable(local.errorString()));

    // Expecting this message tells a policy refusal from a failed connection, which would also end
    // in a component error.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("code load blocked"));
    // A remote component is normally still loading when its constructor returns. Checking
    // isError() with no wait therefore requires the refusal to happen at once.
    QQmlComponent remote(&engine, QUrl("http://localhost:1/Remote.qml"));
    QVERIFY(remote.isError());
  }
};

// The class with Q_OBJECT is declared in this .cpp, so the moc output has to be included below it.
QTEST_MAIN(HostUrlPolicyTest)
#include "tst_host_url_policy.moc"
