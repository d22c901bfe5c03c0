// The quiet reloaders against the real local service with the demo data.
#include "DemoClient.h"
#include "ServiceProcess.h"
#include "core/api/NotificationApi.h"

#include <QJsonArray>
#include <QTest>

using namespace murmela;
using namespace murmela::testing;

// One service process serves all tests of the class, and each test signs in with a client of its
// own. Changes made on the service can outlast a test, so counts that a test alters are compared
// with a value read in that same test.
class HomeLoadersTest : public QObject {
  Q_OBJECT
  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};

private Q_SLOTS:
  void initTestCase() { QVERIFY(m_service.start()); }

  void reloadersFillTheStores() {
    DemoClient ada(m_service.baseUrl());
    QVERIFY(ada.signIn("ada"));

    auto overview = ada.reloaders()->reloadFriendsOverview();
    QVERIFY(awaitValue(overview));
    // The call itself ends with a value even on failure; the bool inside tells whether the reload
    // went through.
    QVERIFY(*overview.value());
    QVERIFY(ada.friends()->overviewLoaded());
    QCOMPARE(friendNames(*ada.friends()), QStringList({"bruno", "chen"}));
    QCOMPARE(ada.friends()->incomingRequests().size(), 1);
    QCOMPARE(ada.friends()->incomingRequests().first().user.username, QStringLiteral("dana"));
    QVERIFY(ada.friends()->outgoingRequests().isEmpty());

    // The conversation's id comes from the friends overview loaded above, so that reload has to
    // end first.
    const QString direct = directConversationWith(*ada.friends(), "bruno");
    QVERIFY(!direct.isEmpty());
    auto conversation = ada.reloaders()->reloadConversation(direct);
    QVERIFY(awaitValue(conversation));
    QVERIFY(*conversation.value());
    const ConversationSummary* summary = ada.conversations()->summary(direct);
    QVERIFY(summary);
    QCOMPARE(summary->type, QStringLiteral("direct"));
    QCOMPARE(summary->members.size(), 2);
    QVERIFY(summary->lastMessage);
    QCOMPARE(summary->lastMessage->content, QStringLiteral("Wouldn't miss it. I'll bring the cards."));

    // An unknown conversation answers 404: nothing changes and nobody hears of it.
    auto missing =
        ada.reloaders()->reloadConversation(QStringLiteral("00000000-0000-0000-0000-000000000000"));
    QVERIFY(awaitValue(missing));
    QVERIFY(!*missing.value());
    // Still only the conversation with bruno; the failed reload added no entry.
    QCOMPARE(ada.conversations()->summaries().size(), 1);
  }

  void markReadQuietly() {
    DemoClient ada(m_service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    // Read directly through the API to find an unread entry and the count before marking.
    auto center = ada.context()->notificationApi()->getCenter();
    QVERIFY(awaitValue(center));
    const auto unread =
        std::find_if(center.value()->notifications.begin(), center.value()->notifications.end(),
                     [](const Notification& n) { return !n.isRead; });
    QVERIFY2(unread != center.value()->notifications.end(), "the demo data has an unread notification");

    auto marked =
        ada.reloaders()->markNotificationsReadQuietly({{"notificationIds", QJsonArray{unread->id}}});
    QVERIFY(awaitValue(marked));
    QVERIFY(*marked.value());
    auto after = ada.context()->notificationApi()->getUnreadCount();
    QVERIFY(awaitValue(after));
    // Asked anew from the service, which proves that the mark arrived there: exactly one fewer
    // than before.
    QCOMPARE(*after.value(), center.value()->unreadCount - 1);

    // A body the service refuses is swallowed as well.
    auto refused = ada.reloaders()->markNotificationsReadQuietly({{"channelId", 42}});
    QVERIFY(awaitValue(refused));
    // The refusal shows only as false, not as a failed call.
    QVERIFY(!*refused.value());
  }

  void reloadersStayQuietWithoutASignInAndAfterSignOut() {
    DemoClient nobody(m_service.baseUrl());
    auto overview = nobody.reloaders()->reloadFriendsOverview();
    QVERIFY(awaitValue(overview));
    // Without a sign-in the reload also ends normally, with false, and leaves the store unloaded.
    QVERIFY(!*overview.value());
    QVERIFY(!nobody.friends()->overviewLoaded());

    // An answer that arrives after the sign-out's resets would hand the old account's friends to the
    // next one: it is dropped.
    DemoClient ada(m_service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    auto late = ada.reloaders()->reloadFriendsOverview();
    // The resets run before the test waits, so the answer is handled only after them. Waiting
    // first would test an ordinary reload instead.
    ada.context()->runSignOutResets();
    QVERIFY(awaitValue(late));
    // False although the request was sent while signed in: the answer was dropped, and the store
    // stays empty and unloaded.
    QVERIFY(!*late.value());
    QVERIFY(ada.friends()->friends().isEmpty());
    QVERIFY(!ada.friends()->overviewLoaded());
  }
};

QTEST_GUILESS_MAIN(HomeLoadersTest)
#include "tst_home_loaders.moc"
