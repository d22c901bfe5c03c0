// Without a usable system credential store the tokens stay in memory for this run, with one warning.
#include "core/session/KeychainCredentialStore.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace murmela;

class KeychainFallbackTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void unavailableStoreKeepsTokensInMemoryAndWarnsOnce() {
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "^\\[auth\\] the system credential store is unavailable")));
    KeychainCredentialStore store(QStringLiteral("murmela-test-fallback"));
    if (!store.isLoaded()) {
      QSignalSpy loaded(&store, &CredentialStore::loaded);
      QVERIFY(loaded.wait(20000));
    }
    QVERIFY(!store.isAvailable());
    QVERIFY(!store.read(CredentialStore::accessTokenKey));
    store.write(CredentialStore::accessTokenKey, QStringLiteral("secret-token"));
    store.write(CredentialStore::refreshTokenKey, QStringLiteral("secret-refresh"));
    QCOMPARE(store.read(CredentialStore::accessTokenKey),
             std::optional<QString>(QStringLiteral("secret-token")));
    store.remove(CredentialStore::refreshTokenKey);
    QVERIFY(!store.read(CredentialStore::refreshTokenKey));
    // ignoreMessage fails the test when the warning is missing; a second one would be unexpected output.
  }
};

QTEST_GUILESS_MAIN(KeychainFallbackTest)
#include "tst_keychain_fallback.moc"
