// The member list and the notification centre in the whole workspace, rendered offscreen against the
// local service with the demo data and clicked: the launcher opens the centre, an entry opens its channel
// and is marked read here and on the service, mark all read disables itself, and the count reads "99+".
#include "DemoService.h"
#include "ShellTestClient.h"
#include "core/state/NotificationStore.h"
#include "core/state/ServerStore.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

// The press goes through the window at the item's centre in scene coordinates, so it takes the
// normal hit testing: an item of 40 by 20 is pressed at its own (20, 10). An item that is missing,
// hidden or disabled fails the test before a press is sent.
void click(QQuickWindow& window, QQuickItem* item) {
  QVERIFY(item);
  QVERIFY(item->isVisible() && item->isEnabled());
  QTest::mouseClick(&window, Qt::LeftButton, {},
                    item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// Takes null so that the result of a lookup can be passed straight in and polled. A missing item
// and a hidden one both count as not shown, so a wait for something to close holds whether the
// item is destroyed or only hidden.
bool shown(QQuickItem* item) {
  return item && item->isVisible();
}

// A missing item reads as an empty text, so a comparison with the expected words fails with a
// message instead of crashing.
QString textOf(QQuickItem* item) {
  return item ? item->property("text").toString() : QString();
}

// Null until the store holds an entry for that message, which lets a test wait on it. It is called
// again at each use, because a change to the store's list could invalidate a pointer kept from
// before.
const Notification* byMessage(NotificationStore* store, const QString& messageId) {
  for (const Notification& n : store->notifications())
    if (n.messageId == messageId)
      return &n;
  return nullptr;
}

} // namespace

class MembersQmlTest : public QObject {
  Q_OBJECT
  DemoService m_service;

  // Leaves the client signed in as ada with the workspace loaded. The check macros return from
  // this helper only, not from the test that called it, so each caller looks at
  // QTest::currentTestFailed() before it goes on.
  void openWorkspace(ShellTestClient& client) {
    QVERIFY(client.signIn(QStringLiteral("ada")));
    QVERIFY(client.show());
    QTRY_VERIFY(client.find(QStringLiteral("workspacePage")));
    QObject* session =
        client.find(QStringLiteral("workspacePage"))->findChild<QObject*>(QStringLiteral("workspaceSession"));
    QVERIFY(session);
    // The page exists before its data does, so the wait is on the session's own flag, with 20
    // seconds instead of the macro's usual five.
    QTRY_VERIFY_WITH_TIMEOUT(!session->property("loading").toBool(), 20000);
  }

private Q_SLOTS:
  // Runs before the tests, which share this one service: what one test posts or marks read is
  // still there for the next. The ids the tests use are read after this start, and the output of
  // the process becomes the failure message.
  void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.process().output())); }

  void theMemberListShowsTheLoungeByGroup() {
    ShellTestClient client(m_service.baseUrl());
    openWorkspace(client);
    if (QTest::currentTestFailed())
      return;
    client.context()->servers()->setActiveServer(m_service.ids().lounge);
    QTRY_VERIFY_WITH_TIMEOUT(shown(client.find(QStringLiteral("memberPanel"))), 10000);
    const QString ada = m_service.ids().userIds.value(QStringLiteral("ada"));
    const QString chen = m_service.ids().userIds.value(QStringLiteral("chen"));
    // Cards are named by user id. The wait comes first and the pointer is fetched after it, since
    // the card may not exist when the panel appears.
    QTRY_VERIFY_WITH_TIMEOUT(shown(client.find(QStringLiteral("memberCard-") + chen)), 10000);
    QQuickItem* chenCard = client.find(QStringLiteral("memberCard-") + chen);
    QCOMPARE(chenCard->property("status").toString(), QStringLiteral("offline"));
    QCOMPARE(chenCard->property("nameColor").toString(), QStringLiteral("#7bd3ff")); // Crew
    QCOMPARE(textOf(chenCard->findChild<QQuickItem*>(QStringLiteral("memberStatusLine"))),
             QStringLiteral("Offline"));
    QTRY_VERIFY(shown(client.find(QStringLiteral("memberCard-") + ada)));
    // One member is expected online, while chen, for whom this test runs no client, was found
    // offline above.
    QCOMPARE(textOf(client.find(QStringLiteral("memberGroup-0"))), QStringLiteral("Online — 1"));
    QVERIFY(!shown(client.find(QStringLiteral("memberListMore")))); // everything loaded and shown
  }

  void theCentreOpensEntriesAndMarksThemRead() {
    const QString ada = m_service.ids().userIds.value(QStringLiteral("ada"));
    // A mention is written as the user id between <@ and >. Both messages are posted before the
    // client starts, and their ids are the only link from here to the entries the store will hold.
    const QString first = m_service.post(m_service.ids().random, QStringLiteral("bruno"),
                                         QStringLiteral("<@") + ada + QStringLiteral("> look at this"));
    const QString second = m_service.post(m_service.ids().general, QStringLiteral("chen"),
                                          QStringLiteral("<@") + ada + QStringLiteral("> and this"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    ShellTestClient client(m_service.baseUrl());
    openWorkspace(client);
    if (QTest::currentTestFailed())
      return;
    NotificationStore* store = client.context()->notifications();
    QTRY_VERIFY(byMessage(store, first) && byMessage(store, second));
    // Copied out as a string, because it is needed later for the entry's object name and for the
    // query on the service.
    const QString id = byMessage(store, first)->id;
    QVERIFY(!byMessage(store, first)->isRead);
    // Kept as a baseline because the demo data may bring unread entries of its own. With 5 unread
    // here, opening one entry must leave 4, and the second mention stays unread for the mark all
    // step.
    const int unread = store->unreadCount();
    QVERIFY(unread >= 2);

    QQuickItem* bell = client.find(QStringLiteral("notificationBell"));
    QVERIFY(bell);
    // The icon shows the unread state: it has the dot now and must lose it once everything is
    // read.
    QCOMPARE(bell->property("iconName").toString(), QStringLiteral("bell-dot"));
    QCOMPARE(bell->property("toolTip").toString(), QStringLiteral("Bildirimleri aç"));
    click(client.window(), bell);
    QTRY_VERIFY(shown(client.find(QStringLiteral("notificationEntry-") + id)));
    QQuickItem* entry = client.find(QStringLiteral("notificationEntry-") + id);
    QCOMPARE(textOf(entry->findChild<QQuickItem*>(QStringLiteral("notificationTitle"))),
             QStringLiteral("Bruno mentioned you in #random"));
    QCOMPARE(textOf(entry->findChild<QQuickItem*>(QStringLiteral("notificationKind"))),
             QStringLiteral("Mention"));
    QCOMPARE(textOf(entry->findChild<QQuickItem*>(QStringLiteral("notificationContext"))),
             QStringLiteral("Murmela Lounge • #random"));
    QVERIFY(shown(entry->findChild<QQuickItem*>(QStringLiteral("notificationUnreadDot"))));

    // The workspace opens the first server at start; the entry is opened once its channels are known.
    QTRY_VERIFY_WITH_TIMEOUT(client.context()->servers()->hasChannels(m_service.ids().lounge), 10000);
    // Forgets the requests of the start, so that the read mark counted below can only have been
    // sent from this click on.
    client.network().clear();
    click(client.window(), entry);
    QTRY_VERIFY(!shown(client.find(QStringLiteral("notificationList")))); // the centre closed
    // Checked without waiting: by the time the centre has closed the store must already hold the
    // entry as read, whereas the change of channel and the service's copy are given time.
    QVERIFY(byMessage(store, first)->isRead);
    QCOMPARE(store->unreadCount(), unread - 1);
    QTRY_COMPARE(client.context()->servers()->activeChannelId(), m_service.ids().random);
    QCOMPARE(client.context()->servers()->activeServerId(), m_service.ids().lounge);
    // (Selecting the channel may send its own read mark as well.)
    QTRY_VERIFY(client.network().count("POST", QStringLiteral("/notifications/read")) >= 1);
    // The service holds it read too: a fresh read of the centre agrees.
    QTRY_COMPARE(m_service.process().sql("SELECT is_read FROM notifications WHERE id = ?", {id}).toInt(), 1);

    // Mark all read empties the unread count and then cannot be pressed again.
    click(client.window(), bell);
    QTRY_VERIFY(shown(client.find(QStringLiteral("notificationMarkAllRead"))));
    // The second mention is still unread at this point, which is why the button must be enabled
    // and the unread chip shown before the click.
    QQuickItem* markAll = client.find(QStringLiteral("notificationMarkAllRead"));
    QVERIFY(markAll->isEnabled());
    QVERIFY(shown(client.find(QStringLiteral("notificationUnreadChip"))));
    click(client.window(), markAll);
    QTRY_COMPARE(store->unreadCount(), 0);
    // The button follows the store's count, so it is given a moment after the count reaches 0.
    QTRY_VERIFY(!markAll->isEnabled());
    QVERIFY(!shown(client.find(QStringLiteral("notificationUnreadChip"))));
    QCOMPARE(bell->property("iconName").toString(), QStringLiteral("bell"));
    QTest::keyClick(&client.window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(client.find(QStringLiteral("notificationList"))));

    // Above 99 the count reads "99+".
    store->applyCountsSnapshot(150, {});
    // The snapshot of 150 went straight into the store with no entries behind it, so the label has
    // to come from the count and not from the length of the list.
    QQuickItem* count = client.find(QStringLiteral("notificationCount"));
    QTRY_VERIFY(shown(count));
    QCOMPARE(count->property("label").toString(), QStringLiteral("99+"));
  }
};

// The test needs a GUI application for its window. The moc include that follows is required
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(MembersQmlTest)
#include "tst_members_qml.moc"
