// The workspace start loads against the real local service with the demo data.
#include "DemoClient.h"
#include "ServiceProcess.h"
#include "core/state/ServerStore.h"
#include "core/state/WorkspaceStartLoads.h"

#include <QTest>

using namespace murmela;
using namespace murmela::testing;

class WorkspaceStartTest : public QObject {
  Q_OBJECT
  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};

private Q_SLOTS:
  void initTestCase() { QVERIFY(m_service.start()); }

  void workspaceStartLoadsEverything() {
    DemoClient ada(m_service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    QObject page;
    QList<ConversationSummary> early;
    auto start = loadWorkspaceStart(*ada.context(),
                                    {&page, [&](const QList<ConversationSummary>& list) { early = list; }});
    QVERIFY(awaitValue(start));
    const WorkspaceStart& result = *start.value();

    QVERIFY(result.serversLoaded);
    QStringList serverNames;
    for (const Server& s : ada.context()->servers()->servers())
      serverNames << s.name;
    serverNames.sort();
    QCOMPARE(serverNames, QStringList({"Game Night", "Murmela Lounge"}));
    QCOMPARE(result.servers.size(), 2);

    QCOMPARE(friendNames(*ada.friends()), QStringList({"bruno", "chen"}));
    QCOMPARE(ada.friends()->incomingRequests().size(), 1);

    QCOMPARE(ada.conversations()->summaries().size(), 2);
    QCOMPARE(early.size(), 2);
    QCOMPARE(result.conversations.size(), 2);
    const auto group = std::find_if(result.conversations.begin(), result.conversations.end(),
                                    [](const ConversationSummary& c) { return c.type == "group"; });
    QVERIFY(group != result.conversations.end());
    QCOMPARE(group->name, std::optional<QString>("Weekend Plans"));
    QCOMPARE(group->members.size(), 3);

    QVERIFY(ada.notifications()->hydrated());
    QVERIFY(!ada.notifications()->notifications().isEmpty());
    QVERIFY(std::any_of(ada.notifications()->notifications().begin(),
                        ada.notifications()->notifications().end(),
                        [](const Notification& n) { return n.type == "friendRequest"; }));
  }

  // Without the server list the page opens without servers and without the notification centre; the
  // friends and the conversations, which write their own stores, are still there.
  void workspaceStartWithoutTheServerList() {
    DemoClient ada(m_service.baseUrl());
    // The server list is unreadable while the rest of the workspace start works.
    ada.network().failingPath = QStringLiteral("/api/servers");
    ada.network().failing = true;
    QVERIFY(ada.signIn("ada"));
    QObject page;
    auto start = loadWorkspaceStart(*ada.context(), {&page, {}});
    QVERIFY(awaitValue(start));
    QVERIFY(!start.value()->serversLoaded);
    QVERIFY(ada.context()->servers()->servers().isEmpty());
    QVERIFY(!ada.notifications()->hydrated());
    QVERIFY(ada.notifications()->notifications().isEmpty());
    QCOMPARE(friendNames(*ada.friends()), QStringList({"bruno", "chen"}));
    QCOMPARE(ada.conversations()->summaries().size(), 2);
  }

  // Nothing answers: every area starts empty, and the friends overview counts as loaded (empty).
  void workspaceStartWithNoService() {
    DemoClient ada(QUrl(QStringLiteral("http://127.0.0.1:9")));
    QObject page;
    auto start = loadWorkspaceStart(*ada.context(), {&page, {}});
    QVERIFY(awaitValue(start));
    QVERIFY(!start.value()->serversLoaded);
    QVERIFY(ada.friends()->overviewLoaded());
    QVERIFY(!ada.friends()->overviewLoading());
    QVERIFY(ada.friends()->friends().isEmpty());
    QVERIFY(ada.conversations()->summaries().isEmpty());
    QVERIFY(!ada.notifications()->hydrated());
  }

  // Closing the page before the answers arrive: nothing is written and the call is dropped.
  void workspaceStartAfterThePageClosed() {
    DemoClient ada(m_service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    auto page = std::make_unique<QObject>();
    auto start = loadWorkspaceStart(*ada.context(), {page.get(), {}});
    page.reset();
    QVERIFY(await(start));
    QVERIFY(start.isDropped());
    QVERIFY(ada.context()->servers()->servers().isEmpty());
    QVERIFY(ada.friends()->friends().isEmpty());
    QVERIFY(ada.conversations()->summaries().isEmpty());
    QVERIFY(!ada.notifications()->hydrated());
  }
};

QTEST_GUILESS_MAIN(WorkspaceStartTest)
#include "tst_workspace_start.moc"
