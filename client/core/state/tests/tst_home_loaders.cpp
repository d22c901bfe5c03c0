// The quiet reloaders and the workspace start loads against the real local service with the demo data.
#include "ServiceProcess.h"
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/NotificationApi.h"
#include "core/api/tests/support/Await.h"
#include "core/session/CredentialStore.h"
#include "core/session/Session.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/QuietReloaders.h"
#include "core/state/ServerStore.h"
#include "core/state/WorkspaceStartLoads.h"

#include <QJsonArray>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

const QString demoPassword = QStringLiteral("murmela-demo");

// Sends GET "/api/servers" to a closed port, every other request to the service: the server list is
// unreadable while the rest of the workspace start works.
class ServerListDown : public QNetworkAccessManager {
public:
  using QNetworkAccessManager::QNetworkAccessManager;

protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
    if (op == GetOperation && request.url().path() == QLatin1String("/api/servers")) {
      QNetworkRequest closed = request;
      QUrl url = request.url();
      url.setPort(9);
      closed.setUrl(url);
      return QNetworkAccessManager::createRequest(op, closed, data);
    }
    return QNetworkAccessManager::createRequest(op, request, data);
  }
};

// One client layer with its own storage and in-memory tokens.
struct Client {
  QTemporaryDir dir;
  MemoryCredentialStore credentials;
  std::unique_ptr<QNetworkAccessManager> network;
  std::unique_ptr<ClientContext> context;

  explicit Client(const QUrl& service, QNetworkAccessManager* customNetwork = nullptr) :
      network(customNetwork) {
    ClientContext::Options options;
    options.storagePath = dir.filePath(QStringLiteral("local-storage.json"));
    options.credentials = &credentials;
    options.serviceBaseUrl = service;
    options.network = network.get();
    context = std::make_unique<ClientContext>(options, nullptr);
  }

  bool signIn(const QString& username) {
    auto login = context->authApi()->login(username, demoPassword);
    if (!await(login) || !login.value())
      return false;
    context->session()->persistSession(*login.value());
    return true;
  }
  FriendsStore* friends() const { return context->friends(); }
  ConversationStore* conversations() const { return context->conversations(); }
  NotificationStore* notifications() const { return context->notifications(); }
  QuietReloaders* reloaders() const { return context->quietReloaders(); }
};

QStringList friendNames(const FriendsStore& store) {
  QStringList names;
  for (const Friend& f : store.friends())
    names << f.user.username;
  names.sort();
  return names;
}

QString directConversationWith(const FriendsStore& store, const QString& username) {
  for (const Friend& f : store.friends())
    if (f.user.username == username)
      return f.directConversationId.value_or(QString());
  return {};
}

template <typename T> bool awaitValue(const ApiCall<T>& call) {
  return await(call) && call.value().has_value();
}

} // namespace

class HomeLoadersTest : public QObject {
  Q_OBJECT
  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};

private Q_SLOTS:
  void initTestCase() { QVERIFY(m_service.start()); }

  void reloadersFillTheStores() {
    Client ada(m_service.baseUrl());
    QVERIFY(ada.signIn("ada"));

    auto overview = ada.reloaders()->reloadFriendsOverview();
    QVERIFY(awaitValue(overview));
    QVERIFY(*overview.value());
    QVERIFY(ada.friends()->overviewLoaded());
    QCOMPARE(friendNames(*ada.friends()), QStringList({"bruno", "chen"}));
    QCOMPARE(ada.friends()->incomingRequests().size(), 1);
    QCOMPARE(ada.friends()->incomingRequests().first().user.username, QStringLiteral("dana"));
    QVERIFY(ada.friends()->outgoingRequests().isEmpty());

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
    QCOMPARE(ada.conversations()->summaries().size(), 1);
  }

  void markReadQuietly() {
    Client ada(m_service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    auto center = ada.context->notificationApi()->getCenter();
    QVERIFY(awaitValue(center));
    const auto unread =
        std::find_if(center.value()->notifications.begin(), center.value()->notifications.end(),
                     [](const Notification& n) { return !n.isRead; });
    QVERIFY2(unread != center.value()->notifications.end(), "the demo data has an unread notification");

    auto marked =
        ada.reloaders()->markNotificationsReadQuietly({{"notificationIds", QJsonArray{unread->id}}});
    QVERIFY(awaitValue(marked));
    QVERIFY(*marked.value());
    auto after = ada.context->notificationApi()->getUnreadCount();
    QVERIFY(awaitValue(after));
    QCOMPARE(*after.value(), center.value()->unreadCount - 1);

    // A body the service refuses is swallowed as well.
    auto refused = ada.reloaders()->markNotificationsReadQuietly({{"channelId", 42}});
    QVERIFY(awaitValue(refused));
    QVERIFY(!*refused.value());
  }

  void reloadersStayQuietWithoutASignInAndAfterSignOut() {
    Client nobody(m_service.baseUrl());
    auto overview = nobody.reloaders()->reloadFriendsOverview();
    QVERIFY(awaitValue(overview));
    QVERIFY(!*overview.value());
    QVERIFY(!nobody.friends()->overviewLoaded());

    // An answer that arrives after the sign-out's resets would hand the old account's friends to the
    // next one: it is dropped.
    Client ada(m_service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    auto late = ada.reloaders()->reloadFriendsOverview();
    ada.context->runSignOutResets();
    QVERIFY(awaitValue(late));
    QVERIFY(!*late.value());
    QVERIFY(ada.friends()->friends().isEmpty());
    QVERIFY(!ada.friends()->overviewLoaded());
  }

  void workspaceStartLoadsEverything() {
    Client ada(m_service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    QObject page;
    QList<ConversationSummary> early;
    auto start = loadWorkspaceStart(*ada.context,
                                    {&page, [&](const QList<ConversationSummary>& list) { early = list; }});
    QVERIFY(awaitValue(start));
    const WorkspaceStart& result = *start.value();

    QVERIFY(result.serversLoaded);
    QStringList serverNames;
    for (const Server& s : ada.context->servers()->servers())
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
    Client ada(m_service.baseUrl(), new ServerListDown);
    QVERIFY(ada.signIn("ada"));
    QObject page;
    auto start = loadWorkspaceStart(*ada.context, {&page, {}});
    QVERIFY(awaitValue(start));
    QVERIFY(!start.value()->serversLoaded);
    QVERIFY(ada.context->servers()->servers().isEmpty());
    QVERIFY(!ada.notifications()->hydrated());
    QVERIFY(ada.notifications()->notifications().isEmpty());
    QCOMPARE(friendNames(*ada.friends()), QStringList({"bruno", "chen"}));
    QCOMPARE(ada.conversations()->summaries().size(), 2);
  }

  // Nothing answers: every area starts empty, and the friends overview counts as loaded (empty).
  void workspaceStartWithNoService() {
    Client ada(QUrl(QStringLiteral("http://127.0.0.1:9")));
    QObject page;
    auto start = loadWorkspaceStart(*ada.context, {&page, {}});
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
    Client ada(m_service.baseUrl());
    QVERIFY(ada.signIn("ada"));
    auto page = std::make_unique<QObject>();
    auto start = loadWorkspaceStart(*ada.context, {page.get(), {}});
    page.reset();
    QVERIFY(await(start));
    QVERIFY(start.isDropped());
    QVERIFY(ada.context->servers()->servers().isEmpty());
    QVERIFY(ada.friends()->friends().isEmpty());
    QVERIFY(ada.conversations()->summaries().isEmpty());
    QVERIFY(!ada.notifications()->hydrated());
  }
};

QTEST_GUILESS_MAIN(HomeLoadersTest)
#include "tst_home_loaders.moc"
