// Where the user is: the selection rules of the home space.
#include "core/state/WorkspaceStore.h"

#include <QSignalSpy>
#include <QtTest>

using namespace murmela;

// Each test builds its own store with a null constructor argument, drives it through its setters
// and reads the selection back, so the tests share no state and can run in any order.
class WorkspaceStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void eachSelectionClearsTheOthers() {
    WorkspaceStore store(nullptr);
    QSignalSpy changed(&store, &WorkspaceStore::selectionChanged);
    store.setSelectedDirectContact(DirectContact{QStringLiteral("u1"), std::nullopt});
    store.setSelectedConversationId(QStringLiteral("c1"));
    QCOMPARE(store.selectedConversationId(), std::optional<QString>(QStringLiteral("c1")));
    QVERIFY(!store.selectedDirectContact());
    store.setSelectedFriendId(QStringLiteral("f1"));
    QVERIFY(!store.selectedConversationId());
    QCOMPARE(store.selectedFriendId(), std::optional<QString>(QStringLiteral("f1")));
    store.setSelectedFriendId(QStringLiteral("f1"));
    // Contact u1, conversation c1 and friend f1 count one signal each, although the last two also
    // clear an earlier selection; the repeated f1 adds none. Clearing and setting must therefore
    // be announced together.
    QCOMPARE(changed.size(), 3); // no signal without a change
  }

  void draftedContactTakesItsNewConversation() {
    WorkspaceStore store(nullptr);
    store.setSelectedDirectContact(DirectContact{QStringLiteral("u1"), std::nullopt});
    // The first argument must match the drafted contact: "someone-else" leaves u1 without a
    // conversation, and only the call with "u1" brings in c1.
    store.updateSelectedDirectConversationId(QStringLiteral("someone-else"), QStringLiteral("c9"));
    QVERIFY(!store.selectedConversationId());
    store.updateSelectedDirectConversationId(QStringLiteral("u1"), QStringLiteral("c1"));
    // Here the conversation and the contact are selected side by side, the exception to the rule
    // that one selection clears the others.
    QCOMPARE(store.selectedConversationId(), std::optional<QString>(QStringLiteral("c1")));
    QCOMPARE(store.selectedDirectContact()->directConversationId,
             std::optional<QString>(QStringLiteral("c1")));
    QCOMPARE(store.selectedDirectContactValue().toMap().value("directConversationId").toString(),
             QStringLiteral("c1"));
  }

  void workspaceValuesAndReset() {
    WorkspaceStore store(nullptr);
    QCOMPARE(store.activeWorkspace(), WorkspaceStore::server);
    store.setActiveWorkspace(QStringLiteral("friends"));
    // An unknown name is ignored: "friends" stays, with no fall back to the server workspace.
    store.setActiveWorkspace(QStringLiteral("elsewhere"));
    QCOMPARE(store.activeWorkspace(), WorkspaceStore::friends);
    store.selectConversation(QStringLiteral("c1"));
    store.reset();
    QCOMPARE(store.activeWorkspace(), WorkspaceStore::server);
    QVERIFY(!store.selectedConversationId());
    QVERIFY(!store.selectedConversationIdValue().isValid());
  }
};

QTEST_GUILESS_MAIN(WorkspaceStoreTest)
#include "tst_workspace_store.moc"
