/*
 * Checks how roles and overwrites combine into a member's final permissions. Small builders make
 * the overwrites, and each row of the channel table names the member's roles, a category list and
 * a channel list. The test resolves them for user "u" on a server owned by "o" and looks at two
 * bits, ViewChannel and SendMessages. The server-level and owner cases compare whole sets instead.
 */
#include "PermissionResolver.h"

#include <QTest>

using namespace murmela;

namespace {

// The everyone role already grants viewing and sending, so a false in the channel table shows a
// deny at work. The muted role has no permissions of its own and matters only through overwrites
// aimed at it.
QList<RoleRecord> roles() {
  return {
      {"everyone", "@everyone", 0, true, {"ViewChannel", "SendMessages", "AddReactions"}, {}, false},
      {"mod", "Mod", 2, false, {"KickMembers", "ManageMessages"}, {}, false},
      {"muted", "Muted", 1, false, {}, {}, false},
      {"admin", "Admin", 3, false, {"Administrator"}, {}, false},
  };
}

// The builders fill in only the target id that their type is matched by; the resolver ignores the
// other.
PermissionOverwrite everyone(QStringList allow, QStringList deny) {
  return {"", OverwriteTarget::Everyone, {}, {}, allow, deny};
}
PermissionOverwrite role(QString id, QStringList allow, QStringList deny) {
  return {"", OverwriteTarget::Role, id, {}, allow, deny};
}
PermissionOverwrite member(QString id, QStringList allow, QStringList deny) {
  return {"", OverwriteTarget::Member, {}, id, allow, deny};
}

} // namespace

using Overwrites = QList<PermissionOverwrite>;

class PermissionResolverTest : public QObject {
  Q_OBJECT
private slots:
  void serverLevel() {
    // The names follow the enum, not the roles: KickMembers is 9, ManageMessages 12, AddReactions
    // 13, ViewChannel 19 and SendMessages 20.
    QCOMPARE(resolveServerPermissions({"o", "u", {"mod"}, roles()}).names(),
             (QStringList{"KickMembers", "ManageMessages", "AddReactions", "ViewChannel", "SendMessages"}));
    QCOMPARE(resolveServerPermissions({"o", "o", {}, roles()}), PermissionSet::all());
    QCOMPARE(resolveServerPermissions({"o", "u", {"admin"}, roles()}), PermissionSet::all());
    // A role id that the server does not have grants nothing.
    QCOMPARE(resolveServerPermissions({"o", "u", {"ghost"}, {}}), PermissionSet());
  }

  void channelOverwrites_data() {
    QTest::addColumn<QStringList>("memberRoles");
    QTest::addColumn<Overwrites>("category");
    QTest::addColumn<Overwrites>("channel");
    QTest::addColumn<bool>("canView");
    QTest::addColumn<bool>("canSend");

    QTest::newRow("no overwrites") << QStringList{} << Overwrites{} << Overwrites{} << true << true;
    // The bits are independent: losing ViewChannel leaves SendMessages set.
    QTest::newRow("everyone denied on category")
        << QStringList{} << Overwrites{everyone({}, {"ViewChannel"})} << Overwrites{} << false << true;
    QTest::newRow("channel allow beats category deny")
        << QStringList{} << Overwrites{everyone({}, {"ViewChannel"})}
        << Overwrites{everyone({"ViewChannel"}, {})} << true << true;
    QTest::newRow("role allow beats everyone deny on same level")
        << QStringList{"mod"} << Overwrites{}
        << Overwrites{everyone({}, {"ViewChannel"}), role("mod", {"ViewChannel"}, {})} << true << true;
    // The deny comes first in the list and the allow second, but both roles' overwrites are
    // pooled, so swapping them gives the same result.
    QTest::newRow("role allow wins over another role's deny")
        << QStringList{"mod", "muted"} << Overwrites{}
        << Overwrites{role("muted", {}, {"SendMessages"}), role("mod", {"SendMessages"}, {})} << true << true;
    QTest::newRow("role deny alone") << QStringList{"muted"} << Overwrites{}
                                     << Overwrites{role("muted", {}, {"SendMessages"})} << true << false;
    QTest::newRow("role overwrite of a role the member lacks")
        << QStringList{} << Overwrites{} << Overwrites{role("muted", {}, {"SendMessages"})} << true << true;
    QTest::newRow("member overwrite beats role allow")
        << QStringList{"mod"} << Overwrites{}
        << Overwrites{role("mod", {"SendMessages"}, {}), member("u", {}, {"SendMessages"})} << true << false;
    QTest::newRow("member overwrite for someone else")
        << QStringList{} << Overwrites{} << Overwrites{member("v", {}, {"SendMessages"})} << true << true;
    // Levels outrank targets: the category is finished before the channel starts, so even the
    // channel's weakest kind of overwrite undoes a deny aimed at the member.
    QTest::newRow("category member deny undone by channel everyone allow")
        << QStringList{} << Overwrites{member("u", {}, {"SendMessages"})}
        << Overwrites{everyone({"SendMessages"}, {})} << true << true;
    QTest::newRow("administrator ignores overwrites")
        << QStringList{"admin"} << Overwrites{everyone({}, {"ViewChannel"})}
        << Overwrites{member("u", {}, {"SendMessages"})} << true << true;
  }
  void channelOverwrites() {
    QFETCH(QStringList, memberRoles);
    QFETCH(Overwrites, category);
    QFETCH(Overwrites, channel);
    const PermissionSet perms =
        resolveChannelPermissions({"o", "u", memberRoles, roles()}, category, channel);
    QFETCH(bool, canView);
    QCOMPARE(perms.has(Permission::ViewChannel), canView);
    QFETCH(bool, canSend);
    QCOMPARE(perms.has(Permission::SendMessages), canSend);
  }

  void ownerIgnoresOverwrites() {
    // The deny names the owner directly, the strongest overwrite there is, and still changes
    // nothing.
    const PermissionSet perms =
        resolveChannelPermissions({"o", "o", {}, roles()}, {}, {member("o", {}, {"ViewChannel"})});
    QCOMPARE(perms, PermissionSet::all());
  }
};

QTEST_GUILESS_MAIN(PermissionResolverTest)
#include "tst_permission_resolver.moc"
