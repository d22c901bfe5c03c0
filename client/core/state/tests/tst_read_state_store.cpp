/*
 * Checks a ReadStateStore, which keeps an unread count and first-unread and last-read markers by
 * channel. Snapshots replace what is stored for a channel, incoming messages raise the count and
 * set the first-unread markers if there are none, and clearing touches the count alone. A count is
 * optional, so "never heard of" and "nothing unread" stay apart. The last test goes through
 * ClientContext to show that signing out empties the store.
 */
#include "core/ClientContext.h"
#include "core/state/ReadStateStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;

namespace {
using Markers = ReadStateStore::Markers;

// Without markers the state carries four absent ones. Applying such a state therefore removes
// stored markers rather than leaving them.
ChannelReadState readState(const QString& channelId, int unread, const Markers& m = {}) {
  return {channelId, unread, m.firstUnreadAt, m.firstUnreadMessageId, m.lastReadAt, m.lastReadMessageId};
}
} // namespace

class ReadStateStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void applyingAReadState_data() {
    QTest::addColumn<int>("unread");
    QTest::addColumn<int>("count");
    // A count below zero is stored as 0.
    QTest::newRow("negative count") << -3 << 0;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("positive") << 7 << 7;
  }
  void applyingAReadState() {
    QFETCH(int, unread);
    QFETCH(int, count);
    ReadStateStore store(nullptr);
    const Markers before{"t0", "m0", "t-1", "m-1"};
    // Gives the channel a count and all four markers first, so the second snapshot has old values
    // to remove and replace.
    store.applySnapshot(readState("c", 1, before));
    // Markers the read state does not carry are removed; those it carries replace the old ones.
    store.applySnapshot(
        readState("c", unread, {std::nullopt, std::nullopt, QStringLiteral("t9"), QStringLiteral("m9")}));
    QCOMPARE(store.count("c"), std::optional<int>(count));
    QCOMPARE(store.markers("c"), (Markers{std::nullopt, std::nullopt, "t9", "m9"}));
    // An absent marker has no key in the map at all, not a key with an empty value.
    QVERIFY(!store.firstUnreadMessageIdMap().contains("c"));
    QCOMPARE(store.lastReadMessageIdMap().value("c").toString(), QStringLiteral("m9"));
  }

  void serverSnapshotsCoverEveryListedChannel() {
    ReadStateStore store(nullptr);
    store.incrementFromMessage("quiet", "m1", "t1");
    store.incrementFromMessage("elsewhere", "m2", "t2");
    // The first argument lists the channels that were asked about, the second is the answer. The
    // two differ on purpose: "quiet" is missing from the answer and "unlisted" from the question.
    store.setServerSnapshots({"busy", "quiet"},
                             {readState("busy", 4, {"t3", "m3", {}, {}}), readState("unlisted", 9)});
    QCOMPARE(store.count("busy"), std::optional<int>(4));
    QCOMPARE(store.markers("busy").firstUnreadMessageId, std::optional<QString>("m3"));
    // Listed but absent from the answer: nothing unread, no markers.
    QCOMPARE(store.count("quiet"), std::optional<int>(0));
    QCOMPARE(store.markers("quiet"), Markers{});
    // Not listed: untouched, even when the answer has it.
    QCOMPARE(store.count("elsewhere"), std::optional<int>(1));
    QVERIFY(!store.count("unlisted"));
  }

  void incrementsKeepTheFirstUnreadMessage() {
    ReadStateStore store(nullptr);
    QSignalSpy counts(&store, &ReadStateStore::countsChanged);
    QSignalSpy markers(&store, &ReadStateStore::markersChanged);
    store.incrementFromMessage("c", "m1", "2024-01-01T10:00:00Z");
    store.incrementFromMessage("c", "m2", "2024-01-01T10:01:00Z");
    QCOMPARE(store.unreadCount("c"), 2);
    QCOMPARE(store.markers("c").firstUnreadMessageId, std::optional<QString>("m1"));
    QCOMPARE(store.markers("c").firstUnreadAt, std::optional<QString>("2024-01-01T10:00:00Z"));
    QCOMPARE(counts.size(), 2);
    // The second message raised the count but left the markers at "m1", so they changed once.
    QCOMPARE(markers.size(), 1);

    // Clearing the count keeps the markers; clearing again changes nothing.
    store.clearCount("c");
    store.clearCount("c");
    QCOMPARE(store.unreadCount("c"), 0);
    QCOMPARE(store.markers("c").firstUnreadMessageId, std::optional<QString>("m1"));
    // Two increments and the first clear; the second clear adds nothing.
    QCOMPARE(counts.size(), 3);
    QCOMPARE(store.countsMap().value("c").toInt(), 0);

    // A channel whose first-unread markers were cleared by a snapshot starts them again.
    store.applySnapshot(readState("c", 0, {{}, {}, QStringLiteral("t"), QStringLiteral("m2")}));
    store.incrementFromMessage("c", "m3", "2024-01-01T10:02:00Z");
    QCOMPARE(store.markers("c").firstUnreadMessageId, std::optional<QString>("m3"));
    // The new message fills in the first-unread pair and leaves the last-read marker from the
    // snapshot in place.
    QCOMPARE(store.markers("c").lastReadMessageId, std::optional<QString>("m2"));
  }

  void viewportAndReset() {
    QTemporaryDir dir;
    ClientContext context(dir.filePath("storage.json"), nullptr);
    ReadStateStore* store = context.readStates();
    QSignalSpy viewport(store, &ReadStateStore::viewportChanged);
    store->setViewportState("c", true);
    store->setViewportState("c", true);
    store->setViewportState("c", false);
    // The repeated call in the middle is silent: one signal for arriving at the bottom and one for
    // leaving it.
    QCOMPARE(viewport.size(), 2);
    store->incrementFromMessage("c", "m1", "t1");

    QSignalSpy channel(store, &ReadStateStore::channelChanged);
    context.runSignOutResets();
    // The count is gone rather than 0, so the channel is unknown again.
    QVERIFY(!store->count("c"));
    QCOMPARE(store->markers("c"), Markers{});
    QVERIFY(store->viewportChannelId().isEmpty());
    QVERIFY(!store->viewportAtBottom());
    // One channel had state, so one channel is reported as changed.
    QCOMPARE(channel.size(), 1);
  }
};

QTEST_GUILESS_MAIN(ReadStateStoreTest)
#include "tst_read_state_store.moc"
