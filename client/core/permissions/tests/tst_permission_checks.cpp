/*
 * Checks the permission rules on plain records, without a server or a window. The _data functions
 * fill rows that Qt Test passes one by one to the function of the same name, while the other tests
 * build their single cases inline. Tests that depend on rank create their own Fixture, so a change
 * made in one cannot reach another. Its serverFor() turns a user's roles into the server's
 * permission list, and the checks then combine that list with the owner id and the role positions.
 */
#include "PermissionChecks.h"

#include <QTest>

using namespace murmela;

namespace {

// One server: owner "o"; "a" holds Administrator at rank 3; "m" and "p" hold moderator roles of equal
// rank 2; "w" holds only a rank-1 role; "e" has only the everyone role.
struct Fixture {
  // modB stands before modA although both have position 2, so a result left in list order differs
  // from one sorted by name.
  QList<RoleRecord> roles{
      {"everyone", "@everyone", 0, true, {"ViewChannel"}, {}, false},
      {"admin", "Admin", 3, false, {"Administrator"}, "#ff0000", true},
      {"modB", "Mod B", 2, false, {"KickMembers", "ManageRoles", "MoveMembers"}, {}, true},
      {"modA", "Mod A", 2, false, {"KickMembers", "ManageRoles"}, "#00ff00", false},
      {"helper", "Helper", 1, false, {"ManageRoles"}, {}, false},
  };
  QHash<QString, MemberRecord> members{
      {"o", {"o", {}}},       {"a", {"a", {"admin"}}},  {"m", {"m", {"modA"}}},
      {"p", {"p", {"modB"}}}, {"w", {"w", {"helper"}}}, {"e", {"e", {}}},
  };
  // Joins the names from the everyone role and the user's own roles, without expanding
  // Administrator or ownership. For "o" the list is just ViewChannel, so the owner cases can pass
  // only through the owner id.
  ServerAccess serverFor(const QString& user) const {
    QStringList perms;
    for (const RoleRecord& r : roles)
      if (r.isSystemDefault || members.value(user).roleIds.contains(r.id))
        perms += r.permissions;
    return {"s", "o", perms};
  }
};

} // namespace

class PermissionChecksTest : public QObject {
  Q_OBJECT
private slots:
  // The checked user is "u" in each row, so ownerId "u" makes them the owner and "x" makes them an
  // ordinary member.
  void serverAndChannelChecks_data() {
    QTest::addColumn<QString>("ownerId");
    QTest::addColumn<QStringList>("serverPerms");
    QTest::addColumn<QStringList>("channelPerms");
    QTest::addColumn<QString>("permission");
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("channel");
    QTest::newRow("owner with empty lists")
        << "u" << QStringList{} << QStringList{} << "BanMembers" << true << true;
    QTest::newRow("administrator in lists")
        << "x" << QStringList{"Administrator"} << QStringList{"Administrator"} << "Stream" << true << true;
    // A server permission does not carry over to the channel: KickMembers is missing from the
    // channel's list, so the channel check is false.
    QTest::newRow("exact permission")
        << "x" << QStringList{"KickMembers"} << QStringList{} << "KickMembers" << true << false;
    QTest::newRow("channel list only")
        << "x" << QStringList{} << QStringList{"SendMessages"} << "SendMessages" << false << true;
    QTest::newRow("missing") << "x" << QStringList{"ViewChannel"} << QStringList{"ViewChannel"}
                             << "SendMessages" << false << false;
  }
  void serverAndChannelChecks() {
    QFETCH(QString, ownerId);
    QFETCH(QStringList, serverPerms);
    QFETCH(QStringList, channelPerms);
    QFETCH(QString, permission);
    const ServerAccess serverAccess{"s", ownerId, serverPerms};
    // The row's list goes into effectivePermissions and currentUserPermissions stays empty, so the
    // expected results also pin down which of the two hasChannelPermission reads.
    const ChannelAccess channelAccess{"c", channelPerms, {}};
    QFETCH(bool, server);
    QCOMPARE(hasServerPermission(&serverAccess, permission, "u"), server);
    QFETCH(bool, channel);
    QCOMPARE(hasChannelPermission(&serverAccess, &channelAccess, permission, "u"), channel);
  }

  // A null record means no, whatever the other one grants: "u" owns the server and the channel
  // lists Administrator, yet the calls with either record missing must fail.
  void missingRecordsFail() {
    const ServerAccess server{"s", "u", {}};
    const ChannelAccess channel{"c", {"Administrator"}, {}};
    QVERIFY(!hasServerPermission(nullptr, "ViewChannel", "u"));
    QVERIFY(!hasChannelPermission(&server, nullptr, "ViewChannel", "u"));
    QVERIFY(!hasChannelPermission(nullptr, &channel, "ViewChannel", "u"));
    // An empty user id never counts as the owner of a server without owner.
    const ServerAccess ownerless{"s", "", {}};
    QVERIFY(!hasServerPermission(&ownerless, "ViewChannel", ""));
  }

  // Acting on someone else takes the permission and a strictly higher rank: "m" at rank 2 may kick
  // "w" at 1, but not "p" at 2. For oneself, moving and role editing need only the permission, and
  // kicking is refused even to the owner.
  void moderationHierarchy_data() {
    QTest::addColumn<QString>("actor");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("kick");
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("editRoles");
    QTest::newRow("owner on admin") << "o"
                                    << "a" << true << true << true;
    QTest::newRow("owner on self: moving oneself is a plain server check") << "o"
                                                                           << "o" << false << true << true;
    QTest::newRow("admin on mod") << "a"
                                  << "m" << true << true << true;
    // The owner has no roles and so rank 0, yet Administrator at rank 3 does not reach them:
    // ownership outweighs rank.
    QTest::newRow("admin on owner") << "a"
                                    << "o" << false << false << false;
    QTest::newRow("mod on equal rank") << "m"
                                       << "p" << false << false << false;
    // Rank would allow the move; it fails because modA lacks MoveMembers.
    QTest::newRow("mod on lower rank") << "m"
                                       << "w" << true << false << true;
    QTest::newRow("mod on plain member") << "m"
                                         << "e" << true << false << true;
    QTest::newRow("mod on self") << "m"
                                 << "m" << false << false << true;
    QTest::newRow("mod with move on self") << "p"
                                           << "p" << false << true << true;
    QTest::newRow("mod on higher rank") << "m"
                                        << "a" << false << false << false;
    // Actor and target are both "e", so rank plays no part and the refusals come from the missing
    // permissions.
    QTest::newRow("plain member on plain member") << "e"
                                                  << "e" << false << false << false;
  }
  void moderationHierarchy() {
    QFETCH(QString, actor);
    QFETCH(QString, target);
    Fixture f;
    const ServerAccess server = f.serverFor(actor);
    const MemberRecord own = f.members.value(actor);
    const MemberRecord other = f.members.value(target);
    QFETCH(bool, kick);
    QCOMPARE(canKick(&server, actor, &own, other, f.roles), kick);
    QFETCH(bool, move);
    QCOMPARE(canMove(&server, actor, &own, other, f.roles), move);
    QFETCH(bool, editRoles);
    QCOMPARE(canEditMemberRoles(&server, actor, &own, other, f.roles), editRoles);
  }

  void noOwnMemberRecordDeniesNonOwners() {
    Fixture f;
    // The list still contains Administrator for "a", so the refusals below come from the null
    // member record alone.
    const ServerAccess server = f.serverFor("a");
    QVERIFY(!canKick(&server, "a", nullptr, f.members["e"], f.roles));
    QVERIFY(!canManageRoles(&server, "a", nullptr, f.roles));
  }

  // A role is editable when its position is below the actor's rank: "a" at 3 gets all but the
  // admin role, and "w" at 1 gets only everyone at 0. The owner is not bound by rank and also gets
  // admin. Ids are expected in the fixture's order.
  void roleManagement_data() {
    QTest::addColumn<QString>("actor");
    QTest::addColumn<bool>("manage");
    QTest::addColumn<QStringList>("editable");
    QTest::newRow("owner") << "o" << true << QStringList{"everyone", "admin", "modB", "modA", "helper"};
    QTest::newRow("admin below nothing of own rank")
        << "a" << true << QStringList{"everyone", "modB", "modA", "helper"};
    QTest::newRow("mod") << "m" << true << QStringList{"everyone", "helper"};
    QTest::newRow("helper edits only everyone") << "w" << true << QStringList{"everyone"};
    QTest::newRow("manage roles at rank 0") << "e" << false << QStringList{};
  }
  void roleManagement() {
    QFETCH(QString, actor);
    QFETCH(QStringList, editable);
    Fixture f;
    ServerAccess server = f.serverFor(actor);
    // Grants the permission without a role, so "e" stays at rank 0. No role lies below that, and
    // even canManageRoles must say no.
    if (actor == "e")
      server.currentUserPermissions.append("ManageRoles");
    const MemberRecord own = f.members.value(actor);
    QFETCH(bool, manage);
    QCOMPARE(canManageRoles(&server, actor, &own, f.roles), manage);
    QStringList actual;
    for (const RoleRecord& role : f.roles)
      if (canEditRole(&server, actor, &own, role, f.roles))
        actual.append(role.id);
    QCOMPARE(actual, editable);
  }

  // Higher positions come first and names break ties: Admin at 3, Mod A and Mod B at 2, Helper at
  // 1. The everyone role is left out, even for the owner.
  void assignableRolesAreRankedThenNamed() {
    Fixture f;
    const ServerAccess server = f.serverFor("o");
    QStringList ids;
    for (const RoleRecord& r : assignableRoles(&server, "o", &f.members["o"], f.roles))
      ids.append(r.id);
    QCOMPARE(ids, (QStringList{"admin", "modA", "modB", "helper"}));
  }

  void topRoleColourAndDisplayRole() {
    Fixture f;
    const MemberRecord both{"x", {"modB", "modA", "helper"}};
    QCOMPARE(memberRank(both, f.roles), 2);
    QCOMPARE(topRole(both, f.roles)->id, QString("modA")); // equal position: name decides
    // modA is the top role but has displaySeparately off, so the display role falls to modB.
    QCOMPARE(displayRole(both, f.roles)->id, QString("modB"));
    // The colour comes from modA; modB has none set.
    QCOMPARE(memberColor(both, f.roles), QString("#00ff00"));
    QVERIFY(!topRole(f.members["e"], f.roles).has_value());
    QCOMPARE(memberRank(f.members["e"], f.roles), 0);
  }

  // ManageMessages counts when it is in the channel's currentUserPermissions or in the server's
  // list. The record named none has it only in effectivePermissions, which must not be enough.
  void messageManagementReadsChannelOrServer() {
    const ServerAccess plain{"s", "o", {}};
    const ServerAccess manager{"s", "o", {"ManageMessages"}};
    const ChannelAccess channelManage{"c", {}, {"ManageMessages"}};
    const ChannelAccess none{"c", {"ManageMessages"}, {}};
    QVERIFY(canManageMessages(&plain, &channelManage, "u"));
    QVERIFY(canManageMessages(&manager, &none, "u"));
    QVERIFY(!canManageMessages(&plain, &none, "u"));
  }

  void permissionSetReadsNamesInEditorOrder() {
    // The unknown name is dropped and the repeated one sets the same bit twice, which leaves two
    // names in enum order.
    const PermissionSet set = PermissionSet::fromNames({"Stream", "bogus", "Administrator", "Stream"});
    QCOMPARE(set.names(), (QStringList{"Administrator", "Stream"}));
    QCOMPARE(PermissionSet::all().names(), allPermissionNames());
    QCOMPARE(allPermissionNames().size(), permissionCount);
    // The groups hold 7 + 2 + 6 + 4 + 6 = 25 entries, so a new permission left out of the role
    // editor's groups makes the sum fall short.
    int grouped = 0;
    for (const PermissionGroup& g : permissionGroups())
      grouped += g.permissions.size();
    QCOMPARE(grouped, permissionCount);
  }
};

// Starts a QCoreApplication, so the test needs no display. The moc include must follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PermissionChecksTest)
#include "tst_permission_checks.moc"
