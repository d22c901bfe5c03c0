// The view models of the settings tabs against the local service: the sessions list with revoking,
// and the mention switch of the server tab with its failure path.
#include "DemoService.h"
#include "TestClient.h"
#include "core/api/AuthApi.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/WorkspaceStore.h"
#include "settings/ServerSettingsViewModel.h"
#include "settings/SessionsViewModel.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

using namespace murmela;
using namespace murmela::testing;

namespace {

bool ownMentionsEnabled(ClientContext* context, const QString& serverId, const QString& userId) {
  for (const Member& member : context->servers()->members(serverId))
    if (member.userId == userId)
      return member.mentionsEnabled;
  return false;
}

} // namespace

class SettingsViewModelsTest : public QObject {
  Q_OBJECT
  DemoService m_service;

private Q_SLOTS:
  void initTestCase() { QVERIFY(m_service.start()); }

  void sessionsListRevokeAndRevokeOthers() {
    TestClient first(m_service.baseUrl());
    TestClient second(m_service.baseUrl());
    TestClient third(m_service.baseUrl());
    auto catalogCall = first.context()->legalApi()->getCatalog();
    QVERIFY(await(catalogCall));
    const QString name = QStringLiteral("sess%1").arg(QDateTime::currentMSecsSinceEpoch() % 1000000);
    RegisterForm form{name, {}, name + "@example.test", QStringLiteral("password-123"), {}};
    for (const LegalDocument& d : catalogCall.value()->documents)
      if (d.requiredForRegistration)
        form.acceptedLegalDocuments.append({d.slug, d.version});
    auto registered = first.context()->authApi()->registerAccount(form);
    QVERIFY(await(registered));
    first.context()->session()->persistSession(*registered.value());
    for (TestClient* other : {&second, &third}) {
      auto login = other->context()->authApi()->login(name, QStringLiteral("password-123"));
      QVERIFY(await(login));
      other->context()->session()->persistSession(*login.value());
    }

    SessionsViewModel vm;
    vm.attach(first.context());
    vm.load();
    QVERIFY(vm.isLoading());
    QTRY_VERIFY(vm.isLoaded());
    QCOMPARE(vm.entries().size(), 3);
    int current = 0;
    QString otherId;
    for (const SessionEntry& e : vm.entries()) {
      current += e.isCurrent;
      if (!e.isCurrent)
        otherId = e.id;
    }
    QCOMPARE(current, 1);
    QVERIFY(vm.canRevokeOthers());
    // Without a device label the row names the user agent the sign-in came with.
    QCOMPARE(vm.sessions().first().toMap().value("device").toString(), QStringLiteral("Mozilla/5.0"));
    SessionEntry bare;
    QCOMPARE(vm.deviceText(bare), QStringLiteral("Unknown device"));

    vm.revoke(otherId);
    QVERIFY(vm.sessions().size() == 3);
    QTRY_COMPARE(vm.entries().size(), 2);
    QCOMPARE(first.context()->toasts()->toasts().last().message, QStringLiteral("Session revoked."));

    vm.revokeOthers();
    QVERIFY(vm.isRevokingOthers());
    QTRY_COMPARE(vm.entries().size(), 1);
    QVERIFY(vm.entries().first().isCurrent);
    QVERIFY(!vm.canRevokeOthers());
    QCOMPARE(first.context()->toasts()->toasts().last().message, QStringLiteral("Other sessions revoked."));

    vm.revoke(QStringLiteral("00000000-0000-4000-8000-000000000000"));
    QTRY_COMPARE(first.context()->toasts()->toasts().last().type, ToastStore::Type::Error);
  }

  // The switch shows the own entry, flips it at once, keeps the answered value on success and puts the
  // old value back with a toast when the service cannot be reached. Nothing without an open server.
  void serverMentionSwitch() {
    TestClient client(m_service.baseUrl());
    QVERIFY(client.signIn(QStringLiteral("ada")));
    ServerSettingsViewModel vm;
    vm.attach(client.context());
    QVERIFY(!vm.isAvailable());
    QVERIFY(!vm.isLoaded());

    const QString serverId = m_service.ids().lounge;
    QVERIFY(client.connectHub());
    QVERIFY(client.openServer(serverId));
    QVERIFY(vm.isAvailable());
    QVERIFY(vm.isLoaded());
    QCOMPARE(vm.serverId(), serverId);
    QVERIFY(!vm.serverName().isEmpty());
    const bool initial = vm.mentionsEnabled();
    QCOMPARE(initial, ownMentionsEnabled(client.context(), serverId, client.userId()));

    vm.setMentionsEnabled(!initial);
    QCOMPARE(vm.mentionsEnabled(), !initial); // at once
    QVERIFY(vm.isSaving());
    QTRY_VERIFY(!vm.isSaving());
    QCOMPARE(vm.mentionsEnabled(), !initial);
    const QString path = "/api/servers/" + serverId + "/membership/mentions";
    QCOMPARE(client.network().count("PUT", path), 1);

    // A fresh client sees the stored value.
    TestClient other(m_service.baseUrl());
    QVERIFY(other.signIn(QStringLiteral("ada")));
    QVERIFY(other.connectHub());
    QVERIFY(other.openServer(serverId));
    QCOMPARE(ownMentionsEnabled(other.context(), serverId, other.userId()), !initial);

    client.network().failingPath = path;
    client.network().failing = true;
    vm.setMentionsEnabled(initial);
    QCOMPARE(vm.mentionsEnabled(), initial);
    QTRY_VERIFY(!vm.isSaving());
    QCOMPARE(vm.mentionsEnabled(), !initial);
    QCOMPARE(client.context()->toasts()->toasts().last().type, ToastStore::Type::Error);

    // Back to the start for the other tests, through the service.
    client.network().failing = false;
    vm.setMentionsEnabled(initial);
    QTRY_VERIFY(!vm.isSaving());
    QCOMPARE(vm.mentionsEnabled(), initial);

    // The home space has no server tab.
    client.context()->workspace()->setActiveWorkspace(WorkspaceStore::friends);
    QVERIFY(!vm.isAvailable());
  }
};

QTEST_GUILESS_MAIN(SettingsViewModelsTest)
#include "tst_settings_viewmodels.moc"
