/*
 * Exercises the hub status store by calling its setters and counting the signals that come back,
 * so a setter that notifies without a real change fails as surely as one that stays silent. Typing
 * lists are kept per channel in order of latest activity, while status and latency are single
 * values. The first two tests use a bare store; the last takes the store from a ClientContext,
 * because the sign-out reset is run by the context.
 */
#include "core/ClientContext.h"
#include "core/state/HubStatusStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;

namespace {
// Without a name the user id stands in for it. The first field stays "c1" even for an entry stored
// under "c2"; the list is chosen by the argument of setTyping.
TypingEntry typist(const QString& userId, const QString& name = {}) {
  return {QStringLiteral("c1"), userId, userId, name.isEmpty() ? userId : name};
}
QStringList userIds(const QVector<TypingEntry>& entries) {
  QStringList ids;
  for (const TypingEntry& entry : entries)
    ids << entry.userId;
  return ids;
}
} // namespace

class HubStatusStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void typingLists() {
    HubStatusStore store(nullptr);
    QSignalSpy changed(&store, &HubStatusStore::typingChanged);
    store.setTyping("c1", typist("a"));
    store.setTyping("c1", typist("b"));
    store.setTyping("c2", typist("a"));
    QCOMPARE(userIds(store.typing("c1")), QStringList({"a", "b"}));
    // A user typing again moves to the end, with the newer entry.
    store.setTyping("c1", typist("a", "Ada"));
    QCOMPARE(userIds(store.typing("c1")), QStringList({"b", "a"}));
    QCOMPARE(store.typing("c1").last().displayName, QStringLiteral("Ada"));
    // Two entries in c1, one in c2 and the move of "a" to the end make four.
    QCOMPARE(changed.size(), 4);
    store.setTyping("c1", typist("a", "Ada")); // the same entry at the end changes nothing
    QCOMPARE(changed.size(), 4);

    // Only this call finds an entry to remove, so the count goes from 4 to 5; an absent user or
    // channel is silent.
    store.clearTyping("c1", "b");
    store.clearTyping("c1", "nobody");
    store.clearTyping("unknown", "a");
    QCOMPARE(userIds(store.typing("c1")), QStringList({"a"}));
    QCOMPARE(changed.size(), 5);
    QCOMPARE(store.typingFor("c1").first().toMap().value("displayName").toString(), QStringLiteral("Ada"));
    QVERIFY(store.typingFor("c3").isEmpty());
  }

  void statusAndLatencyNotifyOnlyOnChange() {
    HubStatusStore store(nullptr);
    QSignalSpy status(&store, &HubStatusStore::statusChanged);
    QSignalSpy latency(&store, &HubStatusStore::latencyChanged);
    QCOMPARE(store.status(), QStringLiteral("disconnected"));
    QVERIFY(!store.latencyValue().isValid());
    store.setStatus("connecting");
    store.setStatus("connecting");
    // Has to be registered before the call that logs it, and fails the test if the warning never
    // comes.
    QTest::ignoreMessage(QtWarningMsg, "[signalr] unknown hub status ignored: online");
    store.setStatus("online");
    QCOMPARE(store.status(), QStringLiteral("connecting"));
    QCOMPARE(status.size(), 1);
    store.setLatency(42);
    store.setLatency(42);
    store.setLatency(std::nullopt);
    // The first 42 and the change back to no value; the repeated 42 is silent.
    QCOMPARE(latency.size(), 2);
  }

  void signOutResetsIt() {
    QTemporaryDir dir;
    ClientContext context(dir.filePath("storage.json"), nullptr);
    HubStatusStore* store = context.hubStatus();
    store->setStatus("connected");
    store->setLatency(12);
    store->setTyping("c1", typist("a"));
    // The session hooks read the same store, so they report what was just set on it.
    QCOMPARE(context.sessionHooks().currentHubStatus(), QStringLiteral("connected"));
    context.runSignOutResets();
    QCOMPARE(store->status(), QStringLiteral("disconnected"));
    QVERIFY(!store->latencyMs());
    QVERIFY(store->typing("c1").isEmpty());
  }
};

QTEST_GUILESS_MAIN(HubStatusStoreTest)
#include "tst_hub_status_store.moc"
