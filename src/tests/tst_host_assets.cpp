#include "host/AssetTable.h"
#include "host/ContentSecurityPolicy.h"
#include "host/EngineUrlPolicy.h"

#include <QFile>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

using namespace murmela::host;

namespace {
QByteArray sourceFile(const QString& relative) {
  QFile file(qEnvironmentVariable("MURMELA_SOURCE_DIR") + QLatin1Char('/') + relative);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class HostAssetsTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void tableHoldsTheClientFiles() {
    const QStringList paths = AssetTable::embedded().paths();
    for (const char* path : {"/index.html", "/favicon.svg", "/icons.svg", "/assets/logo.png",
                             "/sounds/voice/join.wav", "/sounds/voice/out.wav"})
      QVERIFY2(paths.contains(QString::fromLatin1(path)), path);
  }

  void servedBytesMatchTheSources_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("source");
    QTest::newRow("entry") << "/index.html"
                           << "assets/index.html";
    QTest::newRow("png") << "/assets/logo.png"
                         << "assets/assets/logo.png";
    QTest::newRow("wav") << "/sounds/voice/join.wav"
                         << "sounds/voice/join.wav";
  }
  void servedBytesMatchTheSources() {
    QFETCH(QString, path);
    QFETCH(QString, source);
    const auto asset = AssetTable::embedded().serve(path);
    QVERIFY(asset);
    const QByteArray expected = sourceFile(source);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(asset->body, expected);
  }

  void lookupFallbacks_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("answeredBy");
    QTest::newRow("exact") << "/favicon.svg"
                           << "/favicon.svg";
    QTest::newRow("html suffix") << "/index"
                                 << "/index.html";
    QTest::newRow("html suffix in folder") << "/docs/page"
                                           << "/docs/page.html";
    QTest::newRow("folder index") << "/docs"
                                  << "/docs/index.html";
    QTest::newRow("percent-encoded") << "/docs/my%20page"
                                     << "/docs/my page.html";
    QTest::newRow("root") << "/"
                          << "/index.html";
    QTest::newRow("empty") << ""
                           << "/index.html";
    QTest::newRow("missing") << "/no/such/file.js"
                             << "/index.html";
    QTest::newRow("traversal") << "/../../etc/passwd"
                               << "/index.html";
    QTest::newRow("bad encoding") << "/%zz%"
                                  << "/index.html";
  }
  void lookupFallbacks() {
    QFETCH(QString, request);
    QFETCH(QString, answeredBy);
    static const unsigned char data[] = {0};
    static const EmbeddedAsset assets[] = {
        {"/index.html", data, 1, 0},      {"/favicon.svg", data, 1, 0},       {"/docs/page.html", data, 1, 0},
        {"/docs/index.html", data, 1, 0}, {"/docs/my page.html", data, 1, 0},
    };
    const AssetTable table(assets, std::size(assets));
    const EmbeddedAsset* asset = table.resolve(request);
    QVERIFY(asset);
    QCOMPARE(QString::fromUtf8(asset->path), answeredBy);
  }

  void missingEntryPageNeverCrashes() {
    const AssetTable empty(nullptr, 0);
    QCOMPARE(empty.resolve("/index.html"), nullptr);
    QVERIFY(!empty.serve("/anything"));
  }

  void mimeTypes_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("mime");
    QTest::newRow("html") << "/index.html" << QByteArray("text/html");
    QTest::newRow("svg") << "/favicon.svg" << QByteArray("image/svg+xml");
    QTest::newRow("png upper") << "/a/LOGO.PNG" << QByteArray("image/png");
    QTest::newRow("wav") << "/sounds/voice/out.wav" << QByteArray("audio/wav");
    QTest::newRow("js") << "/assets/client-1a2b.js" << QByteArray("text/javascript");
    QTest::newRow("wasm") << "/rnnoise.wasm" << QByteArray("application/wasm");
    QTest::newRow("none") << "/LICENSE" << QByteArray("application/octet-stream");
    QTest::newRow("dot in folder") << "/v1.2/README" << QByteArray("application/octet-stream");
  }
  void mimeTypes() {
    QFETCH(QString, path);
    QFETCH(QByteArray, mime);
    QCOMPARE(AssetTable::mimeTypeFor(path), mime);
  }

  void assetSchemeServesWithPolicyHeader() {
    const auto policy = ContentSecurityPolicy::release("example.org");
    PolicyNetworkAccessManager manager(AssetTable::embedded(), policy);

    QNetworkReply* page = manager.get(QNetworkRequest(QUrl("asset:/some/route")));
    QSignalSpy pageDone(page, &QNetworkReply::finished);
    QVERIFY(pageDone.wait());
    QCOMPARE(page->error(), QNetworkReply::NoError);
    QCOMPARE(page->header(QNetworkRequest::ContentTypeHeader).toByteArray(), QByteArray("text/html"));
    QCOMPARE(page->rawHeader("Content-Security-Policy"), policy.headerValue());
    QCOMPARE(page->readAll(), sourceFile("assets/index.html"));

    QNetworkReply* sound = manager.get(QNetworkRequest(QUrl("asset:/sounds/voice/out.wav")));
    QSignalSpy soundDone(sound, &QNetworkReply::finished);
    QVERIFY(soundDone.wait());
    QCOMPARE(sound->header(QNetworkRequest::ContentTypeHeader).toByteArray(), QByteArray("audio/wav"));
    QVERIFY(!sound->hasRawHeader("Content-Security-Policy"));
    QCOMPARE(sound->readAll(), sourceFile("sounds/voice/out.wav"));
    delete page;
    delete sound;
  }
};

QTEST_GUILESS_MAIN(HostAssetsTest)
#include "tst_host_assets.moc"
