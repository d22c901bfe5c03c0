// The home-side stores as QML sees them: the singletons are the client context's own objects, and
// bindings follow their changes.
#include "QuickTestSetup.h"
#include "core/ClientContext.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/NotificationStore.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;

class HomeStoresQmlTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void singletonsFollowTheContextsStores() {
    // Declared first so it is destroyed last: the directory holding storage.json goes away only
    // after the context has been destroyed.
    QTemporaryDir dir;
    QQmlEngine engine;
    ClientContext context(dir.filePath("storage.json"), nullptr);
    testing::prepareQmlEngine(&engine, &context);

    QQmlComponent component(&engine);
    // Created while every store is still empty, so the values checked later can only arrive
    // through change signals. The count guard on firstFriend keeps the binding from reading
    // displayName off a row that is not there yet. The page binding calls a method, which gives it
    // no notify signal to follow: the object handed out for "v1" before that conversation exists
    // has to be the one setMessages fills later.
    component.setData(R"(
      import QtQml
      import Murmela.Core
      QtObject {
        property int unread: NotificationStore.unreadCount
        property int notificationRows: NotificationStore.notifications.count
        property int friendRows: FriendsStore.friends.count
        property string firstFriend: FriendsStore.friends.count > 0 ? FriendsStore.friends.get(0).displayName : ""
        property string query: FriendsStore.searchQuery
        property int conversationRows: ConversationStore.summaries.count
        property string active: ConversationStore.activeConversationId
        property var page: ConversationStore.messagesFor("v1")
        property int pageRows: page.messages.count
        property bool pageHasMore: page.hasMore
      })",
                      QUrl("qrc:/HomeStoresProbe.qml"));
    // create() hands ownership to the caller, and returns null when the QML does not compile, for
    // example when a singleton is not registered; errorString() then gives the reason.
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));

    Notification n;
    n.id = QStringLiteral("n1");
    n.createdAt = QStringLiteral("2026-01-01T00:00:00Z");
    // Nothing marks the notification as read, so it counts both as a row and as unread.
    context.notifications()->upsertNotification(n);
    FriendsOverview overview;
    overview.friends = {{{"u1", "ada", "Ada", std::nullopt, "online"}, std::nullopt, {}}};
    context.friends()->applyOverview(overview);
    ConversationSummary summary;
    summary.id = QStringLiteral("v1");
    context.conversations()->upsertConversationSummary(summary);
    context.conversations()->setActiveConversation(QStringLiteral("v1"));
    Message message;
    message.id = QStringLiteral("m1");
    message.conversationId = QStringLiteral("v1");
    context.conversations()->setMessages("v1", {message}, true, QStringLiteral("m1"));

    // No waiting is needed here: direct signals re-evaluate the bindings inside the store calls
    // above.
    QCOMPARE(probe->property("unread").toInt(), 1);
    QCOMPARE(probe->property("notificationRows").toInt(), 1);
    QCOMPARE(probe->property("friendRows").toInt(), 1);
    QCOMPARE(probe->property("firstFriend").toString(), QStringLiteral("Ada"));
    QCOMPARE(probe->property("conversationRows").toInt(), 1);
    QCOMPARE(probe->property("active").toString(), QStringLiteral("v1"));
    QCOMPARE(probe->property("pageRows").toInt(), 1);
    QVERIFY(probe->property("pageHasMore").toBool());

    // QML writes the search query back into the store, where it outlives the screen.
    QQmlComponent writer(&engine);
    // The handler runs during create(), so the query can be read right after it. The older probe
    // sees it too, which shows that both components on this engine share one store.
    writer.setData("import QtQml\nimport Murmela.Core\nQtObject { Component.onCompleted: "
                   "FriendsStore.searchQuery = 'ad' }",
                   QUrl("qrc:/HomeStoresWriter.qml"));
    std::unique_ptr<QObject> written(writer.create());
    QVERIFY2(written, qPrintable(writer.errorString()));
    QCOMPARE(context.friends()->searchQuery(), QStringLiteral("ad"));
    QCOMPARE(probe->property("query").toString(), QStringLiteral("ad"));
  }
};

QTEST_MAIN(HomeStoresQmlTest)
#include "tst_home_stores_qml.moc"
