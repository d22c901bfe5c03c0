/*
 * Checks how sign-in state, tokens and the presence preference are kept, restored and reset,
 * without any network. Tests ask for storage files of their own, and a restart is played by
 * building new stores on the same path and credentials. The presence functions are checked
 * directly at the end.
 */
#include "core/session/AuthStore.h"
#include "core/session/CredentialStore.h"
#include "core/session/Presence.h"
#include "core/session/PresencePreferenceStore.h"
#include "core/storage/LocalStorage.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;

namespace {

// A credential store whose system side answers later, as the real one does.
class SlowCredentialStore : public CredentialStore {
public:
  using CredentialStore::CredentialStore;
  // Lets a test choose the moment at which the stored entries turn up.
  void arrive(const QHash<QString, QString>& entries) { finishLoading(entries); }

protected:
  // Writes go nowhere, so what a test reads back can only come from the entries the base class
  // holds.
  void persist(const QString&, const QString&) override {}
  void erase(const QString&) override {}
};

User sampleUser() {
  User user;
  user.id = QStringLiteral("0b6f7c5e-0000-4000-8000-000000000001");
  user.username = QStringLiteral("ada");
  user.displayName = QStringLiteral("Ada");
  user.email = QStringLiteral("ada@example.org");
  user.status = QStringLiteral("online");
  return user;
}

} // namespace

class AuthStoreTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  // Raised before use, giving ls-1.json, ls-2.json and so on, so tests that share the directory do
  // not share a file.
  int m_file = 0;
  QString storagePath() { return m_dir.filePath(QStringLiteral("ls-%1.json").arg(++m_file)); }

private Q_SLOTS:
  void setAuthWritesTokensAndUserAndSurvivesARestart() {
    const QString path = storagePath();
    // Declared outside the inner block so the tokens outlive the first run, while the local
    // storage has to come back from its file.
    MemoryCredentialStore credentials;
    {
      LocalStorage storage(path);
      AuthStore auth(&credentials, &storage);
      QSignalSpy signedIn(&auth, &AuthStore::isAuthenticatedChanged);
      // The spaces around the access token are there for the trimming check further down.
      auth.setAuth(sampleUser(), QStringLiteral(" access "), QStringLiteral("refresh"));
      QCOMPARE(signedIn.count(), 1);
      QVERIFY(auth.isAuthenticated());
      QCOMPARE(auth.userValue().toMap().value("username").toString(), QStringLiteral("ada"));
    }
    LocalStorage reopened(path);
    AuthStore restarted(&credentials, &reopened);
    restarted.initFromStorage();
    QVERIFY(restarted.isAuthenticated());
    QVERIFY(restarted.isReady());
    QCOMPARE(*restarted.user(), sampleUser());
    // Tokens are read trimmed.
    QCOMPARE(credentials.read(CredentialStore::accessTokenKey),
             std::optional<QString>(QStringLiteral("access")));
    QCOMPARE(restarted.currentUserId(), std::optional<QString>(sampleUser().id));
  }

  void initFromStorage_data() {
    // Being signed in takes both a readable user and an access token that is not blank. A refresh
    // token alone is not enough, although it could fetch a new access token.
    QTest::addColumn<QString>("storedUser"); // empty: none
    QTest::addColumn<QString>("accessToken");
    QTest::addColumn<QString>("refreshToken");
    QTest::addColumn<bool>("signedIn");
    const QString user = QStringLiteral(R"({"id":"u1","username":"ada"})");
    QTest::newRow("user and access token") << user << "a"
                                           << "" << true;
    QTest::newRow("refresh token only") << user << ""
                                        << "r" << false;
    QTest::newRow("blank access token counts as absent") << user << "   "
                                                         << "r" << false;
    QTest::newRow("no user") << QString() << "a"
                             << "r" << false;
    QTest::newRow("unreadable user") << QStringLiteral("{not json") << "a"
                                     << "r" << false;
  }
  void initFromStorage() {
    QFETCH(QString, storedUser);
    QFETCH(QString, accessToken);
    QFETCH(QString, refreshToken);
    QFETCH(bool, signedIn);
    LocalStorage storage(storagePath());
    // An empty column leaves the key out altogether, which is a different case from stored text
    // that cannot be parsed.
    if (!storedUser.isEmpty())
      storage.setItem(AuthStore::userKey, storedUser);
    MemoryCredentialStore credentials(nullptr, {{CredentialStore::accessTokenKey, accessToken},
                                                {CredentialStore::refreshTokenKey, refreshToken}});
    AuthStore auth(&credentials, &storage);
    auth.initFromStorage();
    QCOMPARE(auth.isAuthenticated(), signedIn);
    // There is no half state: a user is present exactly when the store counts as signed in.
    QCOMPARE(auth.user().has_value(), signedIn);
  }

  void restoredUserTakesTheDefaults() {
    LocalStorage storage(storagePath());
    // Only the id is stored, so every other field has to come from its default.
    storage.setItem(AuthStore::userKey, QStringLiteral(R"({"id":"u1"})"));
    MemoryCredentialStore credentials(nullptr, {{CredentialStore::accessTokenKey, "a"}});
    AuthStore auth(&credentials, &storage);
    auth.initFromStorage();
    const User& user = *auth.user();
    QCOMPARE(user.status, QStringLiteral("offline"));
    QVERIFY(user.allowDirectMessagesFromNonFriends);
    QVERIFY(!user.isPlatformAdmin);
    QVERIFY(!user.avatarUrl);
    // isNull also holds for a key missing from the map, so either form of "no avatar" passes.
    QVERIFY(auth.userValue().toMap().value("avatarUrl").isNull());
  }

  void updateUserMergesAndRewritesOnlyWhileSignedIn() {
    LocalStorage storage(storagePath());
    MemoryCredentialStore credentials;
    AuthStore auth(&credentials, &storage);
    // While signed out the update must be ignored; otherwise a partial user would be left in
    // storage.
    auth.updateUser(QJsonObject{{"status", "dnd"}});
    QVERIFY(!storage.item(AuthStore::userKey));

    auth.setAuth(sampleUser(), "a", "r");
    QSignalSpy changed(&auth, &AuthStore::userChanged);
    auth.updateUser(QJsonObject{{"status", "dnd"}, {"aboutMe", "hi"}});
    // Two fields changed in one update give one signal.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(auth.user()->status, QStringLiteral("dnd"));
    // A field the update does not name keeps its value, which shows a merge and not a replacement.
    QCOMPARE(auth.user()->displayName, QStringLiteral("Ada"));
    const QJsonObject stored = QJsonDocument::fromJson(storage.item(AuthStore::userKey)->toUtf8()).object();
    QCOMPARE(stored.value("aboutMe").toString(), QStringLiteral("hi"));
  }

  void writesWhileLoadingWinOverTheLoadedEntries() {
    SlowCredentialStore credentials;
    QVERIFY(!credentials.isLoaded());
    // One write and one removal happen before the system side answers. When "old" arrives for both
    // keys, the first must stay "new" and the second must stay absent.
    credentials.write(CredentialStore::accessTokenKey, QStringLiteral("new"));
    credentials.remove(CredentialStore::refreshTokenKey);
    QSignalSpy loaded(&credentials, &CredentialStore::loaded);
    credentials.arrive({{CredentialStore::accessTokenKey, "old"}, {CredentialStore::refreshTokenKey, "old"}});
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(credentials.read(CredentialStore::accessTokenKey),
             std::optional<QString>(QStringLiteral("new")));
    QVERIFY(!credentials.read(CredentialStore::refreshTokenKey));
  }

  void presencePreference() {
    const QString path = storagePath();
    {
      LocalStorage storage(path);
      // "busy" is not a known status, so the store starts with its default and not with "offline".
      storage.setItem(PresencePreferenceStore::storageKey, QStringLiteral("busy"));
      PresencePreferenceStore store(&storage);
      QCOMPARE(store.preference(), QStringLiteral("online"));
      QSignalSpy changed(&store, &PresencePreferenceStore::preferenceChanged);
      store.setPreference(QStringLiteral("dnd"));
      QCOMPARE(changed.count(), 1);
    }
    // A new storage object on the same path shows that "dnd" reached the file.
    LocalStorage storage(path);
    PresencePreferenceStore store(&storage);
    QCOMPARE(store.preference(), QStringLiteral("dnd"));
    store.reset();
    QCOMPARE(store.preference(), QStringLiteral("online"));
    // Reset removes the key rather than storing "online", so storage looks as if nothing had ever
    // been chosen.
    QVERIFY(!storage.item(PresencePreferenceStore::storageKey));
  }

  void presenceHelpers() {
    QCOMPARE(presence::normalize(QStringLiteral("idle")), QStringLiteral("idle"));
    // The capital letter makes the word unknown, hence "offline".
    QCOMPARE(presence::normalize(QStringLiteral("Online")), QStringLiteral("offline"));
    QCOMPARE(presence::ownDisplayedStatus(QStringLiteral("error"), QStringLiteral("dnd")),
             QStringLiteral("offline"));
    // A hub that is still connecting does not hide the preference; "error" above does.
    QCOMPARE(presence::ownDisplayedStatus(QStringLiteral("connecting"), QStringLiteral("dnd")),
             QStringLiteral("dnd"));
    QCOMPARE(presence::labelKey(QStringLiteral("idle")), QStringLiteral("presence.idle"));
    QCOMPARE(presence::labelKey(QStringLiteral("weird")), QStringLiteral("presence.offline"));
    // The colours are spelled as hex text here, apart from the number triples in the code, so a
    // slip in either one shows.
    QCOMPARE(presence::color(QStringLiteral("dnd")), QColor(QStringLiteral("#ff8f8f")));
    QCOMPARE(presence::color(QStringLiteral("weird")), QColor(QStringLiteral("#8e97ab")));
  }
};

// The .moc include below is needed because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(AuthStoreTest)
#include "tst_auth_store.moc"
