/*
 * Checks how a notification list, its unread count and its per-channel tag counts move together
 * when records, snapshots and mark-as-read calls reach a NotificationStore. The slots build stores
 * directly, apart from the sign-out one, which takes its store from a ClientContext. Snapshots set
 * the counts outright, while upserts and marks adjust the unread count from whatever it was, so
 * the expected numbers depend on the order of calls. Signal spies and a RowLog on the store's
 * model show that unchanged input stays silent and that rows change without a model reset.
 */
#include "RowLog.h"
#include "core/ClientContext.h"
#include "core/state/NotificationStore.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;

namespace {

// Builds a channel-tag notification with just the fields the store sorts, counts and groups by.
// readAt stays unset even when isRead is true, which the mark-all check later relies on for "c".
Notification note(const QString& id, const QString& createdAt, bool isRead = false,
                  std::optional<QString> channelId = std::nullopt,
                  std::optional<QString> conversationId = std::nullopt) {
  Notification n;
  n.id = id;
  n.rawType = QStringLiteral("user_tagged");
  n.type = QStringLiteral("channelTag");
  n.createdAt = createdAt;
  n.isRead = isRead;
  n.channelId = std::move(channelId);
  n.conversationId = std::move(conversationId);
  return n;
}

QStringList ids(const NotificationStore& store) {
  QStringList out;
  for (const Notification& n : store.notifications())
    out << n.id;
  return out;
}

// Pads the minute to two digits, so at(5) gives 10:05 and the result stays a valid ISO time. Keep
// the argument between 0 and 59. A larger minute means a later time, which makes the expected
// order easy to read off the calls.
QString at(int minute) {
  return QStringLiteral("2026-03-01T10:%1:00Z").arg(minute, 2, 10, QLatin1Char('0'));
}

} // namespace

// Qt Test runs these private slots one after another, and the slot ending in _data supplies the
// rows for the slot of the same name. The stores are local to their slot, so no counts or rows
// carry over from one test to the next.
class NotificationStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Every service type reaches the list under its category, with the actor and preview filled in.
  void mapsServiceRecords_data() {
    QTest::addColumn<QString>("rawType");
    QTest::addColumn<QString>("category");
    QTest::newRow("user tag") << "user_tagged"
                              << "channelTag";
    QTest::newRow("role tag") << "role_tagged"
                              << "channelTag";
    QTest::newRow("reply") << "reply_received"
                           << "reply";
    QTest::newRow("message reaction") << "message_reacted"
                                      << "reaction";
    QTest::newRow("conversation reaction") << "conversation_message_reacted"
                                           << "reaction";
    QTest::newRow("friend request") << "friend_request_received"
                                    << "friendRequest";
    QTest::newRow("friend accepted") << "friend_request_accepted"
                                     << "friendAccepted";
    QTest::newRow("conversation message") << "conversation_message_received"
                                          << "conversation";
    QTest::newRow("added to conversation") << "conversation_member_added"
                                           << "conversation";
    QTest::newRow("voice ping") << "conversation_voice_ping"
                                << "conversationVoicePing";
    // A type the mapping does not know falls back to "system" instead of being dropped, and
    // rawType still keeps the service's own word.
    QTest::newRow("unknown") << "server_announcement"
                             << "system";
    // An empty type takes the same fallback as an unknown one.
    QTest::newRow("missing") << ""
                             << "system";
  }
  void mapsServiceRecords() {
    QFETCH(QString, rawType);
    QFETCH(QString, category);
    // readAt is an explicit JSON null here, so the test also covers a key that is present without
    // a value.
    QJsonObject record{{"id", "n1"},        {"type", rawType},       {"title", "Title"},
                       {"body", "Body"},    {"isRead", false},       {"createdAt", at(1)},
                       {"channelId", "c1"}, {"readAt", QJsonValue()}};
    // The actor goes into the record for the two friend types alone. The other rows therefore
    // check that a record without an actor still maps, with null actor fields.
    if (rawType.startsWith("friend"))
      record.insert("actor",
                    QJsonObject{{"userId", "u1"}, {"displayName", "Ada"}, {"avatarUrl", QJsonValue()}});
    NotificationStore store(nullptr);
    store.upsertNotification(Notification::fromJson(record));
    // The store holds a single entry, so row 0 is the record just inserted. Reading it through the
    // model also covers the role names and the conversion to variants.
    const QVariantMap row = store.model()->get(0);
    QCOMPARE(row.value("type").toString(), category);
    QCOMPARE(row.value("rawType").toString(), rawType);
    QCOMPARE(row.value("preview").toString(), QStringLiteral("Body"));
    QCOMPARE(row.value("channelId").toString(), QStringLiteral("c1"));
    QVERIFY(row.value("readAt").isNull());
    QVERIFY(row.value("actorAvatarUrl").isNull());
    if (rawType.startsWith("friend")) {
      QCOMPARE(row.value("actorId").toString(), QStringLiteral("u1"));
      QCOMPARE(row.value("actorDisplayName").toString(), QStringLiteral("Ada"));
    } else {
      // A null variant, not an empty string, stands for "no actor".
      QVERIFY(row.value("actorId").isNull());
      QVERIFY(row.value("actorDisplayName").isNull());
    }
  }

  void upsertCountsAndOrder() {
    NotificationStore store(nullptr);
    RowLog rows(store.model());
    QSignalSpy unread(&store, &NotificationStore::unreadCountChanged);
    QSignalSpy tags(&store, &NotificationStore::channelTagCountsChanged);
    // Starting from 2 rather than 0 shows that upserts add to the service's count instead of
    // recounting the list: three new unread entries give 2 + 3 = 5.
    store.applyCountsSnapshot(2, {{"c1", 1}});
    QCOMPARE(unread.size(), 1);
    store.upsertNotification(note("old", at(1)));
    store.upsertNotification(note("new", at(5)));
    // An equal time goes in front of the ones it ties with, as the new entry comes first before sorting.
    store.upsertNotification(note("tie", at(5)));
    // "tie" and "new" share minute 5 and the later arrival stands first; "old" at minute 1 comes
    // last.
    QCOMPARE(ids(store), QStringList({"tie", "new", "old"}));
    QCOMPARE(store.unreadCount(), 5);
    QCOMPARE(rows.inserts, 3);

    // The same notification read: one down, in place, the tag counts left to the service's snapshots.
    store.upsertNotification(note("new", at(5), true));
    // The entry goes from unread to read, so the count falls from 5 to 4 while its row stays where
    // it is.
    QCOMPARE(store.unreadCount(), 4);
    QCOMPARE(ids(store), QStringList({"tie", "new", "old"}));
    QCOMPARE(rows.changes, 1);
    QCOMPARE(store.tagCount("c1"), 1);
    // The one signal comes from the counts snapshot at the start. None of the upserts has touched
    // the tag counts, although these notifications are channel tags.
    QCOMPARE(tags.size(), 1);
    // Read again: no change at all. Unread again: one up.
    const int before = unread.size();
    store.upsertNotification(note("new", at(5), true));
    QCOMPARE(unread.size(), before);
    store.upsertNotification(note("new", at(5), false));
    QCOMPARE(store.unreadCount(), 5);
    // A new notification that is already read does not count; a changed time moves the row.
    store.upsertNotification(note("seen", at(3), true));
    QCOMPARE(store.unreadCount(), 5);
    store.upsertNotification(note("old", at(9)));
    // Minutes 9, 5, 5 and 3: "old" moves from last to first, and the tied pair keeps its order.
    QCOMPARE(ids(store), QStringList({"old", "tie", "new", "seen"}));
    // The inserts, the in-place changes and the move were all announced without a reset.
    QCOMPARE(rows.resets, 0);
    QVERIFY(rows.matchesModel());
    QVERIFY(store.hydrated());

    // The count never goes below zero, whatever the local list says.
    store.applyCountsSnapshot(0, {});
    // "old" was unread, so marking it read would take one from 0; the count is held at 0 instead
    // of becoming -1.
    store.upsertNotification(note("old", at(9), true));
    QCOMPARE(store.unreadCount(), 0);
  }

  void snapshots() {
    NotificationStore store(nullptr);
    QSignalSpy hydrated(&store, &NotificationStore::hydratedChanged);
    QSignalSpy tags(&store, &NotificationStore::channelTagCountsChanged);
    // One snapshot with several odd inputs: "a" comes twice, "b" has a time that cannot be parsed,
    // two tag counts are not positive and the unread count is -1.
    store.applyCenterSnapshot(
        {{note("a", at(1)), note("b", "not a time"), note("c", at(7)), note("a", at(2))},
         {{"c1", 3}, {"c2", 0}, {"c3", -2}},
         -1});
    // The repeated id leaves a single entry, and the unparsable time sorts after the valid ones.
    QCOMPARE(ids(store), QStringList({"c", "a", "b"}));
    // A negative count from the service is stored as 0.
    QCOMPARE(store.unreadCount(), 0);
    // Counts of zero or below are left out, so a channel in this map has at least one tag.
    QCOMPARE(store.channelTagCounts(), (QHash<QString, int>{{"c1", 3}}));
    QCOMPARE(store.channelTagCountMap().value("c1").toInt(), 3);
    QVERIFY(store.hydrated());
    QCOMPARE(hydrated.size(), 1);

    // A counts snapshot keeps the list; the same counts again notify nobody.
    store.applyCountsSnapshot(4, {{"c2", 1}});
    store.applyCountsSnapshot(4, {{"c2", 1}});
    QCOMPARE(store.notifications().size(), 3);
    QCOMPARE(store.unreadCount(), 4);
    // One signal for the center snapshot and one for the first counts snapshot; the identical
    // second one adds none.
    QCOMPARE(tags.size(), 2);
    QCOMPARE(hydrated.size(), 1);
  }

  void markOne() {
    NotificationStore store(nullptr);
    // Unread, yet already carrying a readAt, to check that marking it does not overwrite a time
    // that is there.
    Notification keptReadAt = note("r2", at(4), false, QStringLiteral("c2"));
    keptReadAt.readAt = QStringLiteral("2026-03-01T09:00:00Z");
    // The count of 10 is deliberately larger than the four unread entries in the list, so each
    // mark shows as a step of one: 10, 9, 8, 7, 6.
    store.applyCenterSnapshot(
        {{note("t1", at(1), false, QStringLiteral("c1")), note("t2", at(2), false, "c1"),
          note("plain", at(3)), note("done", at(5), true, "c1"), keptReadAt},
         {{"c1", 2}, {"c2", 1}},
         10});
    QSignalSpy unread(&store, &NotificationStore::unreadCountChanged);
    QSignalSpy tags(&store, &NotificationStore::channelTagCountsChanged);

    store.markNotificationAsRead("done"); // already read: nothing
    store.markNotificationAsRead("missing");
    // Covers both calls above: an entry that is read and an id that is not in the list leave the
    // count alone.
    QCOMPARE(unread.size(), 0);

    store.markNotificationAsRead("t1");
    QCOMPARE(store.tagCount("c1"), 1);
    QCOMPARE(store.unreadCount(), 9);
    QVERIFY(store.find("t1")->isRead);
    // The store stamps the read time itself. The value depends on the clock, so the test checks
    // that it parses rather than what it is.
    QVERIFY(QDateTime::fromString(*store.find("t1")->readAt, Qt::ISODateWithMs).isValid());
    store.markNotificationAsRead("t2");
    QVERIFY(!store.channelTagCounts().contains("c1")); // removed at zero
    store.markNotificationAsRead("r2");
    QCOMPARE(store.find("r2")->readAt, keptReadAt.readAt);
    QVERIFY(store.channelTagCounts().isEmpty());
    // One signal each for "t1", "t2" and "r2", the three marks that lowered a channel's tag count.
    QCOMPARE(tags.size(), 3);

    // Without a channel only the unread count moves.
    store.markNotificationAsRead("plain");
    QCOMPARE(store.unreadCount(), 6);
    QCOMPARE(tags.size(), 3);
  }

  void markByChannelConversationAndAll() {
    NotificationStore store(nullptr);
    // "a" and "b" are unread in c1, "c" is read there, and "d" and "e" are unread in conversation
    // v1. The count of 3 is one less than the four unread entries, which sets up the floor at zero
    // further down.
    store.applyCenterSnapshot({{note("a", at(1), false, QStringLiteral("c1")), note("b", at(2), false, "c1"),
                                note("c", at(3), true, "c1"), note("d", at(4), false, std::nullopt, "v1"),
                                note("e", at(5), false, std::nullopt, "v1")},
                               {{"c1", 5}, {"quiet", 2}},
                               3});
    RowLog rows(store.model());
    QCOMPARE(store.unreadCountForConversation("v1"), 2);

    // The channel's count goes even when the list holds nothing of it.
    store.markChannelNotificationsAsRead("quiet");
    QVERIFY(!store.channelTagCounts().contains("quiet"));
    QCOMPARE(store.unreadCount(), 3);

    store.markChannelNotificationsAsRead("c1");
    QVERIFY(store.channelTagCounts().isEmpty());
    // Two entries of c1 were unread, so 3 - 2 = 1, although the tag count of 5 for c1 is removed
    // whole.
    QCOMPARE(store.unreadCount(), 1);
    // "a" and "b" changed; "c" was read already and its row is not announced again.
    QCOMPARE(rows.changes, 2);

    // More unread notifications than the count says: the count stops at zero; tag counts stay.
    store.applyCountsSnapshot(1, {{"c9", 1}});
    // Two entries become read against a count of 1.
    store.markConversationNotificationsAsRead("v1");
    QCOMPARE(store.unreadCount(), 0);
    QCOMPARE(store.unreadCountForConversation("v1"), 0);
    QCOMPARE(store.tagCount("c9"), 1);

    // Raises the unread count from 0 to 1 again, so that marking everything has something to
    // clear.
    store.upsertNotification(note("f", at(6), false, QStringLiteral("c9")));
    store.markAllNotificationsAsRead();
    QCOMPARE(store.unreadCount(), 0);
    QVERIFY(store.channelTagCounts().isEmpty());
    for (const Notification& n : store.notifications()) {
      QVERIFY(n.isRead);
      QVERIFY(n.readAt || n.id == "c"); // c was read already, as the service sent it
    }
    QCOMPARE(rows.resets, 0);
    QVERIFY(rows.matchesModel());
  }

  void resetBySignOut() {
    // Declared before the context, so it is destroyed after it and the folder outlives its user.
    QTemporaryDir dir;
    ClientContext context(dir.filePath("storage.json"), nullptr);
    NotificationStore* store = context.notifications();
    store->applyCenterSnapshot({{note("a", at(1))}, {{"c1", 1}}, 1});
    // The store is not reset directly; the test shows that the context's sign-out run reaches it.
    context.runSignOutResets();
    QVERIFY(store->notifications().isEmpty());
    QVERIFY(store->channelTagCounts().isEmpty());
    QCOMPARE(store->unreadCount(), 0);
    // After the reset the store counts as not loaded, which differs from being loaded with an
    // empty list.
    QVERIFY(!store->hydrated());
  }
};

// Runs the tests with a core application and no GUI. The moc file has to be included because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(NotificationStoreTest)
#include "tst_notification_store.moc"
