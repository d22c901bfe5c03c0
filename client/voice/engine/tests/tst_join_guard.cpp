#include "voice/engine/JoinGuard.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace murmela::voice;

namespace {

constexpr qint64 kNow = 1'700'000'000;

QString part(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString token(const QJsonObject& claims) {
  return part(R"({"alg":"HS256","typ":"JWT"})") + u'.' +
         part(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + u'.' + part("signature-bytes");
}

QJsonObject goodClaims() {
  return {{"sub", "user-1"},
          {"name", "Ada"},
          {"exp", double(kNow + 600)},
          {"video", QJsonObject{{"room", "channel-1"}, {"roomJoin", true}, {"canPublish", true}}}};
}

// A null value takes the claim out.
QJsonObject with(QJsonObject claims, const QString& key, const QJsonValue& value) {
  if (value.isNull())
    claims.remove(key);
  else
    claims.insert(key, value);
  return claims;
}

} // namespace

class JoinGuardTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void joins_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("refusal"); // empty: the join goes ahead

    const QString good = token(goodClaims());
    QTest::newRow("loopback gateway") << "ws://127.0.0.1:47800" << good << "";
    QTest::newRow("secure server with path") << "wss://media.example.com/lk" << good << "";
    QTest::newRow("http form") << "https://media.example.com" << good << "";
    QTest::newRow("no expiry claim") << "ws://127.0.0.1:1" << token(with(goodClaims(), "exp", {})) << "";
    QTest::newRow("expired within the clock skew")
        << "ws://127.0.0.1:1" << token(with(goodClaims(), "exp", double(kNow - 30))) << "";

    QTest::newRow("empty url") << "" << good << "address";
    QTest::newRow("no scheme") << "media.example.com" << good << "address";
    QTest::newRow("other scheme") << "ftp://media.example.com" << good << "address";
    QTest::newRow("no host") << "ws://" << good << "address";
    QTest::newRow("credentials in url") << "wss://user:pass@media.example.com" << good << "address";
    QTest::newRow("space in url") << "ws://media.example.com/a b" << good << "address";
    QTest::newRow("line break in url") << "ws://media.example.com/\r\nX-Injected: 1" << good << "address";
    QTest::newRow("overlong url") << "ws://h/" + QString(3000, u'a') << good << "address";

    QTest::newRow("empty token") << "ws://127.0.0.1:1"
                                 << ""
                                 << "token";
    QTest::newRow("not a jwt") << "ws://127.0.0.1:1"
                               << "opaque-token"
                               << "token";
    QTest::newRow("four parts") << "ws://127.0.0.1:1" << good + ".x"
                                << "token";
    QTest::newRow("bad base64") << "ws://127.0.0.1:1"
                                << "a.b*c.d"
                                << "token";
    QTest::newRow("payload not json") << "ws://127.0.0.1:1" << part("h") + "." + part("not json") + ".s"
                                      << "token";
    QTest::newRow("no identity") << "ws://127.0.0.1:1" << token(with(goodClaims(), "sub", {}))
                                 << "participant";
    QTest::newRow("no grant") << "ws://127.0.0.1:1" << token(with(goodClaims(), "video", {})) << "room";
    QTest::newRow("grant without room")
        << "ws://127.0.0.1:1" << token(with(goodClaims(), "video", QJsonObject{{"roomJoin", true}}))
        << "room";
    QTest::newRow("grant without join right")
        << "ws://127.0.0.1:1"
        << token(with(goodClaims(), "video", QJsonObject{{"room", "channel-1"}, {"roomJoin", false}}))
        << "room";
    QTest::newRow("expired") << "ws://127.0.0.1:1" << token(with(goodClaims(), "exp", double(kNow - 3600)))
                             << "expired";
    QTest::newRow("expiry not a number")
        << "ws://127.0.0.1:1" << token(with(goodClaims(), "exp", "tomorrow")) << "expired";
  }

  void joins() {
    QFETCH(QString, url);
    QFETCH(QString, token);
    QFETCH(QString, refusal);
    const auto result = checkJoin(url, token, kNow);
    if (refusal.isEmpty()) {
      QVERIFY2(!result, qPrintable(result.value_or(QString())));
    } else {
      QVERIFY(result.has_value());
      QVERIFY2(result->contains(refusal), qPrintable(*result));
    }
  }
};

QTEST_GUILESS_MAIN(JoinGuardTest)
#include "tst_join_guard.moc"
