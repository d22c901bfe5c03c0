#include "Await.h"
#include "core/session/TokenExpiry.h"

#include <QTest>

using namespace murmela;
using murmela::testing::fakeToken;

class TokenExpiryTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void readsExp_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<qint64>("expected"); // -1: null
    QTest::newRow("plain") << fakeToken(R"({"exp":1700000000})") << qint64(1700000000);
    // 2 bytes short of a multiple of 3: the base64url text needs "==" to decode.
    QTest::newRow("missing padding") << fakeToken(R"({"exp":17})") << qint64(17);
    QTest::newRow("url alphabet") << QStringLiteral("h.") +
                                         QString::fromLatin1(QByteArray(R"({"exp":5,"n":"??>>"})")
                                                                 .toBase64(QByteArray::Base64UrlEncoding |
                                                                           QByteArray::OmitTrailingEquals)) +
                                         QStringLiteral(".s")
                                  << qint64(5);
    QTest::newRow("exp as text") << fakeToken(R"({"exp":"1700000000"})") << qint64(-1);
    QTest::newRow("no exp") << fakeToken(R"({"sub":"u"})") << qint64(-1);
    QTest::newRow("payload not json") << fakeToken("not json") << qint64(-1);
    QTest::newRow("payload is a list") << fakeToken("[1]") << qint64(-1);
    QTest::newRow("bad base64url") << QStringLiteral("a.!!!*.c") << qint64(-1);
    QTest::newRow("one part") << QStringLiteral("opaque-token") << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
  }
  void readsExp() {
    QFETCH(QString, token);
    QFETCH(qint64, expected);
    const std::optional<qint64> exp = readTokenExpiry(token);
    if (expected < 0)
      QVERIFY(!exp);
    else
      QCOMPARE(exp, std::optional<qint64>(expected));
  }

  void expiresWithin_data() {
    QTest::addColumn<QString>("token");
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<bool>("expiring");
    const qint64 now = 1'000'000;
    const auto at = [](qint64 exp) {
      return fakeToken(QByteArray(R"({"exp":)") + QByteArray::number(exp) + "}");
    };
    QTest::newRow("50 s left, REST asks 45") << at(now + 50) << qint64(45) << false;
    QTest::newRow("50 s left, hub asks 60") << at(now + 50) << qint64(60) << true;
    QTest::newRow("exactly at the limit") << at(now + 45) << qint64(45) << true;
    QTest::newRow("already expired") << at(now - 10) << qint64(0) << true;
    QTest::newRow("no readable exp never expires") << fakeToken(R"({"sub":"x"})") << qint64(3600) << false;
    QTest::newRow("not a token never expires") << QStringLiteral("opaque") << qint64(3600) << false;
  }
  void expiresWithin() {
    QFETCH(QString, token);
    QFETCH(qint64, seconds);
    QFETCH(bool, expiring);
    QCOMPARE(tokenExpiresWithin(token, seconds, 1'000'000), expiring);
  }
};

QTEST_GUILESS_MAIN(TokenExpiryTest)
#include "tst_token_expiry.moc"
