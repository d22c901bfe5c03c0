// The social actions against the local service with the demo data: a new group from the dialog, and
// joining by an invite code typed in the home space.
#include "Await.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"
#include "TestClient.h"
#include "core/api/FriendsApi.h"
#include "core/state/ConversationStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/WorkspaceStore.h"
#include "shell/Navigation.h"
#include "shell/SocialActions.h"

#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

namespace {
// Drives SocialActions for a signed-in user against a running service and checks the effects in
// the client's stores: conversations, servers, workspace and toasts. A test makes its own
// TestClient and takes the SocialActions of that client's context, so client state starts fresh.
// The service process is shared by the whole class, so changes made on it carry over to later
// tests. Completion is awaited on the returned call or by polling creatingGroup(). The helpers
// supply ids of existing friends for a group and the type of the newest toast; a failed friends
// read gives an empty list.
QStringList friendIds(ClientContext* context) {
  const ApiCall<FriendsOverview> call = context->friendsApi()->getOverview();
  if (!await(call) || !call.value())
    return {};
  QStringList ids;
  for (const Friend& entry : call.value()->friends)
    ids << entry.user.userId;
  return ids;
}

// The type of the newest toast, -1 when there is none.
int lastToast(ClientContext* context) {
  const auto& toasts = context->toasts()->toasts();
  return toasts.isEmpty() ? -1 : int(toasts.last().type);
}
} // namespace

class SocialActionsTest : public QObject {
  Q_OBJECT
  ServiceProcess m_service{{QStringLiteral("--seed"), QStringLiteral("demo")}};

private Q_SLOTS:
  // When initTestCase() fails, Qt Test skips the test functions, so none of them runs without a
  // service. The message then carries the process output.
  void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.output())); }

  void aNewGroupIsOpenedInTheHomeSpaceAndClosesTheDialog() {
    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn(QStringLiteral("ada")));
    ClientContext* context = client.context();
    const QStringList members = friendIds(context);
    // Also catches a failed read, for which friendIds() returns an empty list.
    QCOMPARE(members.size(), 2);
    QList<ConversationSummary> participantsLoaded;
    // Replaces the voice hook with one that records what it is given. The recorded summary is also
    // how the test learns the id of the new group.
    Navigation::of(context)->voiceHooks().loadConversationParticipants =
        [&](const QList<ConversationSummary>& list) { participantsLoaded += list; };
    // Starts outside the home space, so that isHome() at the end proves the new group switched to
    // it.
    context->workspace()->setActiveWorkspace(WorkspaceStore::server);

    SocialActions* social = SocialActions::of(context);
    // One context has one SocialActions, so dialog state and the running flag are shared by
    // whoever asks for it.
    QCOMPARE(SocialActions::of(context), social);
    social->openNewGroupDialog();
    QVERIFY(social->newGroupDialogOpen());
    QSignalSpy creating(social, &SocialActions::creatingGroupChanged);
    social->submitNewGroup(members, QStringLiteral("  Saturday hike  "));
    // The flag has to be set before submitNewGroup() returns, since it is what marks the next
    // submission as one to ignore.
    QVERIFY(social->creatingGroup());
    social->submitNewGroup(members, QStringLiteral("a second one")); // ignored while the first runs

    QTRY_VERIFY_WITH_TIMEOUT(!social->creatingGroup(), 15000);
    // One change to true and one back to false; a second submission that was not ignored would
    // have added more.
    QCOMPARE(creating.count(), 2);
    QVERIFY(!social->newGroupDialogOpen());
    QCOMPARE(participantsLoaded.size(), 1);
    const ConversationSummary& made = participantsLoaded.first();
    // The spaces around the submitted name are gone.
    QCOMPARE(made.name, std::optional<QString>(QStringLiteral("Saturday hike")));
    QVERIFY(context->conversations()->summary(made.id));
    QVERIFY(context->workspace()->isHome());
    QCOMPARE(context->workspace()->selectedConversationId(), std::optional<QString>(made.id));
    QCOMPARE(lastToast(context), int(ToastStore::Type::Success));
  }

  void aRefusedGroupKeepsTheDialogOpenAndShowsTheError() {
    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn(QStringLiteral("ada")));
    ClientContext* context = client.context();
    SocialActions* social = SocialActions::of(context);
    social->openNewGroupDialog();
    // createGroup() is called directly to get a call that can be awaited and asked for its error,
    // which the test does not get from submitNewGroup().
    const auto call = social->createGroup({QStringLiteral("no-such-user")}, QString());
    // await() reports that the call ended, not that it succeeded, so the error is checked
    // separately.
    QVERIFY(await(call));
    QVERIFY(call.error());
    QVERIFY(!social->creatingGroup());
    QVERIFY(social->newGroupDialogOpen());
    QCOMPARE(lastToast(context), int(ToastStore::Type::Error));
  }

  void anInviteCodeFromHomeOpensItsServer_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<ToastStore::Type>("toast");
    const QString invite = QStringLiteral("lounge-demo");
    QTest::newRow("joins") << QStringLiteral("erin") << invite << true << ToastStore::Type::Success;
    // Being a member already is not an error: the server still opens, and just the toast differs,
    // Info instead of Success.
    QTest::newRow("already a member") << QStringLiteral("ada") << invite << true << ToastStore::Type::Info;
    QTest::newRow("unknown code") << QStringLiteral("ada") << QStringLiteral("no-such-invite") << false
                                  << ToastStore::Type::Error;
  }
  void anInviteCodeFromHomeOpensItsServer() {
    QFETCH(QString, user);
    QFETCH(QString, code);
    QFETCH(bool, opens);
    QFETCH(ToastStore::Type, toast);
    TestClient client(m_service.baseUrl());
    if (user == QLatin1String("erin")) { // not in the demo data, so a member of nothing yet
      ServiceClient(m_service.baseUrl()).registerUser(user);
      QVERIFY(client.signIn(user, QStringLiteral("password-123")));
    } else {
      QVERIFY(client.signIn(user));
    }
    ClientContext* context = client.context();
    // The friends workspace counts as home, so the isHome() check below passes for a valid code
    // only if joining moved the client away, and for an unknown one only if it stayed.
    context->workspace()->setActiveWorkspace(WorkspaceStore::friends);

    const auto call = SocialActions::of(context)->joinInviteFromHome(code);
    QVERIFY(await(call));
    QCOMPARE(call.error().has_value(), !opens);
    QCOMPARE(lastToast(context), int(toast));
    QCOMPARE(context->workspace()->isHome(), !opens);
    if (opens) {
      const Server* server = context->servers()->server(context->servers()->activeServerId());
      // server() gives a pointer that is checked before the name is read through it.
      QVERIFY(server);
      QCOMPARE(server->name, QStringLiteral("Murmela Lounge"));
    }
  }
};

QTEST_MAIN(SocialActionsTest)
#include "tst_social_actions.moc"
