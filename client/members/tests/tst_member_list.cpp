// The member list against the local service with the demo data: a moderator who leaves moves from the
// role group to the offline group; with 500 more members the list grows in slices of 80 and asks for the
// next directory page only once every loaded member shows, and group sizes appear after the last page.
#include "DemoService.h"
#include "core/state/ServerStore.h"
#include "i18n/Localization.h"
#include "members/MemberListViewModel.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace murmela;
using namespace murmela::members;
using namespace murmela::testing;

namespace {

// The group title each member row sits under, by user id.
QHash<QString, QString> groupOf(const MemberListViewModel& vm) {
  QHash<QString, QString> out;
  QString group;
  for (const MemberRow& row : vm.rowModel().items()) {
    if (row.header)
      group = row.title;
    else
      out.insert(row.userId, group);
  }
  return out;
}

int memberRows(const MemberListViewModel& vm) {
  int n = 0;
  for (const MemberRow& row : vm.rowModel().items())
    n += row.header ? 0 : 1;
  return n;
}

QStringList titles(const MemberListViewModel& vm) {
  QStringList out;
  for (const MemberRow& row : vm.rowModel().items())
    if (row.header)
      out << row.title;
  return out;
}

} // namespace

class MemberListTest : public QObject {
  Q_OBJECT
  DemoService m_service;

  // ada's client with the lounge open and a member list on it.
  std::unique_ptr<TestClient> openLounge(std::unique_ptr<MemberListViewModel>& list) {
    auto ada = m_service.connect(QStringLiteral("ada"));
    if (!ada)
      return nullptr;
    ada->context()->localization()->setPreference(QStringLiteral("en"));
    if (!ada->openServer(m_service.ids().lounge))
      return nullptr;
    list = std::make_unique<MemberListViewModel>();
    list->setServerId(m_service.ids().lounge);
    list->attach(ada->context());
    return ada;
  }

private Q_SLOTS:
  void initTestCase() { QVERIFY2(m_service.start(), qPrintable(m_service.process().output())); }

  void aModeratorWhoLeavesMovesToTheOfflineGroup() {
    auto bruno = m_service.connect(QStringLiteral("bruno"));
    QVERIFY(bruno);
    std::unique_ptr<MemberListViewModel> list;
    auto ada = openLounge(list);
    QVERIFY(ada);
    QAbstractItemModelTester tester(list->rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QString brunoId = m_service.ids().userIds.value(QStringLiteral("bruno"));
    const QString adaId = m_service.ids().userIds.value(QStringLiteral("ada"));
    QTRY_COMPARE(groupOf(*list).value(brunoId), QStringLiteral("Moderator — 1"));
    QCOMPARE(groupOf(*list).value(adaId), QStringLiteral("Online — 1"));
    QCOMPARE(titles(*list).last(), QStringLiteral("Offline — 3")); // chen, dana and the bot

    bruno.reset(); // the hub connection ends
    QTRY_COMPARE_WITH_TIMEOUT(groupOf(*list).value(brunoId), QStringLiteral("Offline — 4"), 15000);
    QVERIFY(!titles(*list).contains(QStringLiteral("Moderator — 1")));
    // Ranked above the members without roles in the offline group.
    QCOMPARE(list->rowModel().keyAt(list->rowModel().indexOfKey(QStringLiteral("member:") + brunoId) - 1),
             QStringLiteral("group:offline"));
  }

  void fiveHundredMembersArriveInSlicesAndPages() {
    // 500 more members of the lounge who joined after the demo users.
    const QString lounge = m_service.ids().lounge;
    ServiceProcess& service = m_service.process();
    service.sql(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
        "INSERT INTO users (id, username, email, display_name, password_hash, created_at) "
        "SELECT printf('00000000-0000-4000-8000-%012d', i), printf('crowd%03d', i), "
        "printf('crowd%03d@example.test', i), printf('Crowd %03d', i), 'unusable', '2026-01-01T00:00:00Z' "
        "FROM n");
    service.sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                "INSERT INTO members (server_id, user_id, joined_at) "
                "SELECT ?, printf('00000000-0000-4000-8000-%012d', i), "
                "printf('2099-01-01T00:%02d:%02d.000Z', i / 60, "
                "i % 60) FROM n",
                {lounge});

    std::unique_ptr<MemberListViewModel> list;
    auto ada = openLounge(list);
    QVERIFY(ada);
    QAbstractItemModelTester tester(list->rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    TestNetwork& network = ada->network();
    const auto pages = [&] { return network.count("GET", QStringLiteral("/members/directory")); };
    const int firstPages = pages();

    QCOMPARE(list->total(), 120);
    QCOMPARE(memberRows(*list), 120);
    QCOMPARE(list->footer(), QStringLiteral("fetch"));
    QVERIFY(!titles(*list).first().contains(QStringLiteral("—")));

    // Everything loaded shows: the end asks for the next page, once, however often it is reached.
    list->showMore();
    list->showMore();
    QCOMPARE(list->footer(), QStringLiteral("loading"));
    QTRY_COMPARE(list->total(), 240);
    QCOMPARE(pages(), firstPages + 1);
    QCOMPARE(memberRows(*list), 120);

    list->showMore();
    QCOMPARE(memberRows(*list), 200);
    QCOMPARE(pages(), firstPages + 1); // more were loaded than shown: no request
    list->showMore();
    QCOMPARE(memberRows(*list), 240);
    QCOMPARE(pages(), firstPages + 1);

    // Through the remaining pages: 505 members in all (the demo's five and the 500).
    while (list->footer() != QString()) {
      if (list->footer() == QLatin1String("loading")) {
        QTRY_VERIFY(list->footer() != QLatin1String("loading"));
        continue;
      }
      if (list->footer() == QLatin1String("fetch")) // pages remain: no sizes yet
        QVERIFY(!titles(*list).first().contains(QStringLiteral("—")));
      list->showMore();
    }
    QCOMPARE(list->total(), 505);
    QCOMPARE(memberRows(*list), 505);
    QCOMPARE(pages(), firstPages + 4);
    QCOMPARE(titles(*list).last(), QStringLiteral("Offline — 504"));
    QCOMPARE(groupOf(*list).value(QStringLiteral("00000000-0000-4000-8000-000000000500")),
             QStringLiteral("Offline — 504"));
  }
};

QTEST_MAIN(MemberListTest)
#include "tst_member_list.moc"
