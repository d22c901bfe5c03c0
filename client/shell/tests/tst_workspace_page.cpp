// The workspace page's start against the local service with the demo data, rendered offscreen: the
// four loads, the hub, the first server; a start whose server list fails; answers after the page closed;
// a drafted contact who starts the conversation first; a notification from a server not read yet.
#include "ServiceProcess.h"
#include "ShellTestClient.h"
#include "core/api/ConversationApi.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/HubStatusStore.h"
#include "core/state/MessageStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/ServerStore.h"
#include "core/state/WorkspaceStore.h"
#include "shell/Navigation.h"
#include "shell/WorkspaceSession.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

namespace {
void click(QQuickWindow& window, QQuickItem* item) {
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}
// The workspace page's logic without its screen, started for a signed-in client; null when the start
// did not end in time.
std::unique_ptr<WorkspaceSession> startedSession(ClientContext* context) {
  auto page = std::make_unique<WorkspaceSession>(context, nullptr);
  QSignalSpy started(page.get(), &WorkspaceSession::started);
  return started.wait(20000) ? std::move(page) : nullptr;
}

} // namespace

class WorkspacePageTest : public QObject {
  Q_OBJECT
  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};

private Q_SLOTS:
  void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.output())); }

  void startLoadsEverythingAndOpensTheFirstServer() {
    ShellTestClient client(m_service.baseUrl());
    QVERIFY(client.signIn(QStringLiteral("ada")));
    QVERIFY(client.show());
    ClientContext* context = client.context();
    QTRY_VERIFY(client.find(QStringLiteral("workspaceLoading")));
    QObject* session = client.find(QStringLiteral("workspacePage"))->findChild<QObject*>("workspaceSession");
    QVERIFY(session);
    QTRY_VERIFY_WITH_TIMEOUT(!session->property("loading").toBool(), 20000);

    const QList<Server> servers = context->servers()->servers();
    QCOMPARE(servers.size(), 2);
    QVERIFY(!context->friends()->friends().isEmpty());
    QVERIFY(!context->conversations()->summaries().isEmpty());
    QVERIFY(context->notifications()->hydrated());
    QCOMPARE(context->hubStatus()->status(), QStringLiteral("connected"));
    QVERIFY(!session->property("degraded").toBool());

    // The first server is open with its first text channel on stage, in the three columns.
    QCOMPARE(context->workspace()->activeWorkspace(), WorkspaceStore::server);
    QCOMPARE(context->servers()->activeServerId(), servers.first().id);
    // The structure arrives after the loading screen is gone.
    QTRY_VERIFY(!context->servers()->firstTextChannelId(servers.first().id).isEmpty());
    QTRY_COMPARE(context->servers()->activeTextChannelId(),
                 context->servers()->firstTextChannelId(servers.first().id));
    QTRY_VERIFY(client.find(QStringLiteral("memberPanel")));
    QVERIFY(client.find(QStringLiteral("channelSidebar")));
    // The channel on stage is the timeline with the channel's history.
    QTRY_VERIFY(client.find(QStringLiteral("channelView")));
    QCOMPARE(client.find(QStringLiteral("channelName"))->property("text").toString(),
             QStringLiteral("general"));
    auto* rows = qvariant_cast<QObject*>(client.find(QStringLiteral("messageStream"))->property("list"));
    QVERIFY(rows);
    QTRY_VERIFY(rows->property("count").toInt() > 0);
    // Under it, the composer writes to that channel.
    QTRY_COMPARE(client.find(QStringLiteral("composerField"))->property("placeholderText").toString(),
                 QStringLiteral("Send a message to #general"));
    QVERIFY(!client.find(QStringLiteral("connectionBanner"))->isVisible());

    // At the host window's smallest size the columns stay apart and the composer keeps its field and tools.
    client.window().resize(900, 600);
    const auto scene = [&client](const char* name) {
      QQuickItem* item = client.find(QLatin1String(name));
      return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    QTRY_COMPARE(scene("workspaceLayout").width(), 900.0);
    QTRY_VERIFY(scene("sendButton").right() <= scene("centreColumn").right());
    const QRectF left = scene("leftColumn"), centre = scene("centreColumn"), right = scene("rightColumn");
    const auto rects = [&] {
      QStringList out;
      for (const QRectF& r : {left, centre, right})
        out << QStringLiteral("%1..%2").arg(r.left()).arg(r.right());
      return out.join(QStringLiteral(", "));
    };
    QVERIFY2(left.width() >= 200 && right.width() >= 220 && centre.width() >= 420, qPrintable(rects()));
    QVERIFY2(left.right() <= centre.left() && centre.right() <= right.left() && right.right() <= 900,
             qPrintable(rects()));
    QVERIFY2(scene("composerField").width() >= 120, "the composer's field is squeezed out");
    QVERIFY(scene("attachButton").left() >= centre.left());
    QVERIFY(scene("sendButton").left() >= scene("composerField").right());

    // The home button opens the home space with the most recent conversation selected.
    click(client.window(), client.find(QStringLiteral("homeButton")));
    QCOMPARE(context->workspace()->activeWorkspace(), WorkspaceStore::friends);
    QCOMPARE(context->workspace()->selectedConversationId(),
             std::optional<QString>(context->conversations()->summaries().first().id));
    QTRY_VERIFY(client.find(QStringLiteral("conversationList")));
  }

  void aStartWithoutTheServerListShowsTheBannerAndReconnectRecovers() {
    ShellTestClient client(m_service.baseUrl());
    client.network().failingPath = QStringLiteral("/api/servers");
    client.network().failing = true;
    QVERIFY(client.signIn(QStringLiteral("bruno")));
    QVERIFY(client.show());
    ClientContext* context = client.context();
    QTRY_VERIFY(client.find(QStringLiteral("workspacePage")));
    QObject* session = client.find(QStringLiteral("workspacePage"))->findChild<QObject*>("workspaceSession");
    QTRY_VERIFY_WITH_TIMEOUT(!session->property("loading").toBool(), 20000);

    // Without servers, without the notification centre and without the hub; the other lists arrived.
    QVERIFY(session->property("degraded").toBool());
    QVERIFY(context->servers()->servers().isEmpty());
    QVERIFY(!context->notifications()->hydrated());
    QVERIFY(!context->friends()->friends().isEmpty());
    QCOMPARE(context->hubStatus()->status(), QStringLiteral("disconnected"));
    QVERIFY(client.find(QStringLiteral("emptyWorkspace")));
    QQuickItem* banner = client.find(QStringLiteral("connectionBanner"));
    QVERIFY(banner->isVisible());
    QCOMPARE(client.find(QStringLiteral("connectionBannerTitle"))->property("text").toString(),
             QStringLiteral("Connection lost"));

    client.network().failing = false;
    QQuickItem* reconnect = client.find(QStringLiteral("reconnectButton"));
    QCOMPARE(reconnect->property("text").toString(), QStringLiteral("Reconnect"));
    click(client.window(), reconnect);
    QTRY_VERIFY_WITH_TIMEOUT(context->hubStatus()->status() == QLatin1String("connected"), 20000);
    QTRY_VERIFY(!banner->isVisible());
    QVERIFY(!session->property("degraded").toBool());
    QCOMPARE(context->servers()->servers().size(), 2);
    QVERIFY(context->notifications()->hydrated());
    QCOMPARE(context->servers()->activeServerId(), context->servers()->servers().first().id);
    QTRY_VERIFY(client.find(QStringLiteral("channelView")));
    QVERIFY(client.find(QStringLiteral("reconnectButton"))->property("enabled").toBool());
  }

  void answersAfterThePageClosedAreDropped() {
    ShellTestClient client(m_service.baseUrl());
    QVERIFY(client.signIn(QStringLiteral("chen")));
    ClientContext* context = client.context();
    const int before = client.network().finished;
    auto page = std::make_unique<WorkspaceSession>(context, nullptr);
    page.reset(); // the user signs out before anything answered
    // The six reads of the start still arrive (servers, three of the notification centre, friends,
    // conversations); none of them may be written.
    QTRY_VERIFY_WITH_TIMEOUT(client.network().finished - before >= 6, 20000);
    QCoreApplication::processEvents();
    QVERIFY(context->servers()->servers().isEmpty());
    QVERIFY(context->conversations()->summaries().isEmpty());
    QVERIFY(!context->notifications()->hydrated());
    QCOMPARE(context->hubStatus()->status(), QStringLiteral("disconnected"));
  }

  void closingThePageStopsTheHubAndEmptiesTheNotificationCentre() {
    ShellTestClient client(m_service.baseUrl());
    QVERIFY(client.signIn(QStringLiteral("dana")));
    ClientContext* context = client.context();
    auto page = startedSession(context);
    QVERIFY(page);
    QCOMPARE(context->hubStatus()->status(), QStringLiteral("connected"));
    QVERIFY(context->notifications()->hydrated());
    page.reset();
    QCOMPARE(context->hubStatus()->status(), QStringLiteral("disconnected"));
    QVERIFY(!context->notifications()->hydrated());
  }

  void aDraftFollowsTheConversationTheOtherSideStarts() {
    TestClient ada(m_service.baseUrl());
    QVERIFY(ada.signIn(QStringLiteral("ada")));
    ClientContext* context = ada.context();
    auto page = startedSession(context);
    QVERIFY(page);
    TestClient chen(m_service.baseUrl());
    QVERIFY(chen.signIn(QStringLiteral("chen")));

    // Other direct conversations of the user leave the draft where it is.
    WorkspaceStore* workspace = context->workspace();
    workspace->setActiveWorkspace(WorkspaceStore::friends);
    workspace->setSelectedDirectContact(DirectContact{chen.userId(), std::nullopt});
    QVERIFY(!context->conversations()->summaries().isEmpty());
    QVERIFY(workspace->selectedDirectContact());
    QVERIFY(!workspace->selectedConversationId());

    const auto made = chen.context()->conversationApi()->createDirectConversation(ada.userId());
    QVERIFY(await(made) && made.value());
    QTRY_COMPARE_WITH_TIMEOUT(workspace->selectedConversationId(), std::optional<QString>(made.value()->id),
                              10000);
    QVERIFY(!workspace->selectedDirectContact());
  }

  // A notification from a server whose channels were never read opens that channel once they are in.
  void aNotificationOpensItsChannelInAServerNotReadYet() {
    TestClient ada(m_service.baseUrl());
    QVERIFY(ada.signIn(QStringLiteral("ada")));
    ClientContext* context = ada.context();
    auto page = startedSession(context);
    QVERIFY(page);
    const QString games = m_service.sql("SELECT id FROM servers WHERE name = 'Game Night'").toString();
    const QString general =
        m_service.sql("SELECT id FROM channels WHERE server_id = ? AND name = 'general'", {games}).toString();
    QVERIFY(!games.isEmpty() && !general.isEmpty());
    QVERIFY(!context->servers()->hasChannels(games));

    Notification notification;
    notification.id = QStringLiteral("n1");
    notification.serverId = games;
    notification.channelId = general;
    notification.messageId = QStringLiteral("m1");
    Navigation::of(context)->openNotificationTarget(notification);
    QCOMPARE(context->servers()->activeServerId(), games);
    QTRY_COMPARE_WITH_TIMEOUT(context->servers()->activeTextChannelId(), general, 10000);
    // The jump to the message is queued for the channel's timeline.
    QTRY_VERIFY(context->messages()->pendingJumpTarget());
    QCOMPARE(context->messages()->pendingJumpTarget()->messageId, QStringLiteral("m1"));
    QCOMPARE(context->messages()->pendingJumpTarget()->channelId, general);
  }
};

QTEST_MAIN(WorkspacePageTest)
#include "tst_workspace_page.moc"
