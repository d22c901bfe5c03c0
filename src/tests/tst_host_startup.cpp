/*
 * Checks the decisions the host makes at start: whether to begin hidden, which service URL to use,
 * and what configuration follows from it. The option tests are tables of argument lists fed to
 * plain functions, so they need no running service. The remaining tests cover the on/off reading
 * of an environment value, running work on a large stack with its exceptions caught, and the
 * built-in icon. The tests share no state and can run in any order.
 */
#include "host/AppIcon.h"
#include "host/HostConfig.h"

#include <QtTest>

using namespace murmela::host;

class HostStartupTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The flag counts at any position, but only as a whole argument in exactly this spelling: no
  // other case, value, single dash or padding.
  void hiddenFlag_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("none") << QStringList{"murmela"} << false;
    QTest::newRow("exact") << QStringList{"murmela", "--hidden"} << true;
    QTest::newRow("anywhere") << QStringList{"murmela", "murmela://invite/abc", "--hidden", "x"} << true;
    QTest::newRow("upper case") << QStringList{"murmela", "--HIDDEN"} << false;
    QTest::newRow("mixed case") << QStringList{"murmela", "--Hidden"} << false;
    QTest::newRow("with value") << QStringList{"murmela", "--hidden=true"} << false;
    QTest::newRow("single dash") << QStringList{"murmela", "-hidden"} << false;
    QTest::newRow("padded") << QStringList{"murmela", " --hidden"} << false;
  }
  void hiddenFlag() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, hidden);
    QCOMPARE(hasHiddenFlag(arguments), hidden);
  }

  // The order is argument, then environment, then the default built in through
  // MURMELA_SERVICE_BASE_URL. The argument may give its value as the next item or after an equals
  // sign.
  void serviceUrl_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("expected");
    QTest::newRow("build default") << QStringList{"murmela"} << QString()
                                   << QStringLiteral(MURMELA_SERVICE_BASE_URL);
    QTest::newRow("environment") << QStringList{"murmela"} << "http://127.0.0.1:5080"
                                 << "http://127.0.0.1:5080";
    QTest::newRow("argument beats environment")
        << QStringList{"murmela", "--service-url", "http://localhost:1"} << "http://127.0.0.1:5080"
        << "http://localhost:1";
    QTest::newRow("argument with equals")
        << QStringList{"murmela", "--service-url=http://localhost:2"} << QString() << "http://localhost:2";
  }
  void serviceUrl() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, expected);
    QCOMPARE(resolveHostOptions(arguments, environment).serviceBaseUrl, QUrl(expected));
  }

  // The service URL decides the policy: the public https address gives a release policy, the
  // loopback http address a development one. The updater address is built from the second URL, not
  // from the service's.
  void configFollowsServiceLocation() {
    HostOptions options{QUrl("https://api.example.org"), QUrl("https://www.example.org")};
    HostConfig release = buildHostConfig(options);
    QVERIFY(!release.policy.isDevelopment());
    QCOMPARE(release.updaterEndpoint,
             QStringLiteral("https://www.example.org/downloads/desktop/latest.json"));
    QCOMPARE(release.deepLinkSchemes, QStringList{"murmela"});
    QCOMPARE(release.autostartArguments, QStringList{"--hidden"});
    QVERIFY(release.assets);

    options.serviceBaseUrl = QUrl("http://127.0.0.1:5080");
    QVERIFY(buildHostConfig(options).policy.isDevelopment());
  }

  // The local-development certificate setting stays off unless switched on plainly.
  void environmentSwitch() {
    for (const char* on : {"1", "true", "TRUE", "yes", " on "})
      QVERIFY2(isSwitchedOn(QString::fromLatin1(on)), on);
    // Any other text counts as off, even "enabled" or "2", so a typing mistake does not switch the
    // setting on.
    for (const char* off : {"", "0", "false", "off", "no", "enabled", "2"})
      QVERIFY2(!isSwitchedOn(QString::fromLatin1(off)), off);
  }

  void largeStackThread() {
    int depth = 0;
    // Deep recursion that would not fit in a small stack; 8 MiB holds it.
    std::function<int(int)> recurse = [&](int n) -> int {
      // Each level holds 2048 bytes, so 2000 levels need at least 4,096,000 bytes. Writing through
      // volatile keeps the compiler from dropping the array.
      volatile char pad[2048];
      pad[0] = char(n);
      // The deepest level returns 0 and each level above adds 1, so the result equals the starting
      // depth of 2000.
      return n == 0 ? pad[0] : recurse(n - 1) + 1;
    };
    QCOMPARE(runOnLargeStack([&] { depth = recurse(2000); }), LargeStackOutcome::Done);
    QCOMPARE(depth, 2000);

    QString panic;
    // An exception does not leave runOnLargeStack; it becomes the outcome, and its what() text
    // lands in the string.
    QCOMPARE(runOnLargeStack([] { throw std::runtime_error("broken table"); }, &panic),
             LargeStackOutcome::Panicked);
    QCOMPARE(panic, QStringLiteral("broken table"));
  }

  void iconIsDecodedRgba() {
    const QImage image = applicationIconImage();
    QCOMPARE(image.size(), QSize(32, 32));
    // 32 x 32 pixels at 4 bytes each make 4096 bytes, with no padding between rows.
    QCOMPARE(image.sizeInBytes(), qsizetype(4096));
    QVERIFY(!applicationIcon().isNull());
  }
};

QTEST_MAIN(HostStartupTest)
#include "tst_host_startup.moc"
