// The member list over stores filled directly: the grouping rules, the slices and their paging state,
// group sizes once the directory is complete, the status line, the own presence while the hub is down,
// and row-by-row updates (checked by the model tester) when one member changes.
#include "core/ClientContext.h"
#include "core/session/AuthStore.h"
#include "core/session/PresencePreferenceStore.h"
#include "core/settings/SettingsStore.h"
#include "core/state/HubStatusStore.h"
#include "core/state/ServerStore.h"
#include "i18n/Localization.h"
#include "members/MemberGrouping.h"
#include "members/MemberListViewModel.h"
#include "members/OrderedRows.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace murmela;
using namespace murmela::members;

namespace {

// The server that init selects in the list and that setDirectory fills; a test that switches
// servers uses other ids.
const QString serverId = QStringLiteral("s1");

// The id doubles as the username. An empty nickname is not assigned, so the label falls back to
// the display name.
Member member(const QString& id, const QString& name, const QString& status = QStringLiteral("online"),
              const QStringList& roles = {}, const QString& nickname = {}) {
  Member m;
  m.userId = id;
  m.username = id;
  m.displayName = name;
  if (!nickname.isEmpty())
    m.nickname = nickname;
  m.status = status;
  m.roleIds = roles;
  return m;
}

// An empty colour is not assigned, which gives the tests a role without one.
Role role(const QString& id, const QString& name, int position, bool hoisted, const QString& color = {},
          bool isDefault = false) {
  Role r;
  r.id = id;
  r.name = name;
  r.position = position;
  r.displaySeparately = hoisted;
  r.isSystemDefault = isDefault;
  if (!color.isEmpty())
    r.colorHex = color;
  return r;
}

// Each role is there for one rule. The default role is hoisted and coloured, so only its default
// flag can keep it from grouping and colouring. Crew and Alpha tie at position 3, and Alpha has no
// colour. Gamer sits between Moderator and Crew but is not hoisted, so it can win a colour or an
// offline rank without forming a group.
QList<Role> roles() {
  return {role("everyone", "@everyone", 0, true, "#000000", true),
          role("mod", "Moderator", 5, true, "#f6c760"), role("crew", "Crew", 3, true, "#7bd3ff"),
          role("alpha", "Alpha", 3, true), role("gamer", "Gamer", 4, false, "#9b59b6")};
}

// "Group: label, label | Group: ..." as the grouping lays it out.
QString layout(const QList<MemberGroup>& groups) {
  QStringList parts;
  for (const MemberGroup& g : groups) {
    QStringList labels;
    for (const Member* m : g.members)
      labels << memberLabel(*m);
    // Role groups print their name and presence groups their key, so one string checks the groups,
    // their order and the order inside them.
    parts << (g.kind == MemberGroup::Kind::Role ? g.roleName : g.key()) + ": " + labels.join(", ");
  }
  return parts.join(" | ");
}

// Titles and user ids share one list, so a comparison also covers the counts in the titles and
// where each group begins.
QStringList rowKeys(const MemberListViewModel& vm) {
  QStringList keys;
  for (const MemberRow& row : vm.rowModel().items())
    keys << (row.header ? row.title : row.userId);
  return keys;
}

// Leaves out the title rows, because the render limit counts members only.
int memberRows(const MemberListViewModel& vm) {
  int n = 0;
  for (const MemberRow& row : vm.rowModel().items())
    n += row.header ? 0 : 1;
  return n;
}

} // namespace

// Each test writes to the stores and reads the view model's rows back. The comparisons follow the
// write directly, without waiting, so the list has to update within the store's change signal.
class MemberListModelTest : public QObject {
  Q_OBJECT
  QTemporaryDir m_dir;
  // Held by pointer so that init can build a new set for each test and cleanup can drop it.
  std::unique_ptr<ClientContext> m_context;
  std::unique_ptr<MemberListViewModel> m_list;
  std::unique_ptr<QAbstractItemModelTester> m_tester;

  ServerStore* servers() { return m_context->servers(); }

  // Replaces the whole directory of the server. Without a next cursor the page counts as the last
  // one, and group titles then carry their sizes.
  void setDirectory(const QList<Member>& members, const std::optional<QString>& next = std::nullopt) {
    servers()->setMemberDirectoryPage(serverId, MemberDirectoryPage{members, next});
  }

private Q_SLOTS:
  // Qt Test runs this before each test function and each data row. Language, user, hub status and
  // roles are set before the list is attached, so its first fill already sees them.
  void init() {
    m_context = std::make_unique<ClientContext>(m_dir.filePath(QStringLiteral("store.json")), nullptr);
    m_context->localization()->setPreference(QStringLiteral("en"));
    User me;
    me.id = QStringLiteral("me");
    me.username = QStringLiteral("me");
    me.displayName = QStringLiteral("Me");
    m_context->authStore()->setAuth(me, QStringLiteral("access"), QStringLiteral("refresh"));
    m_context->hubStatus()->setStatus(QStringLiteral("connected"));
    servers()->setRoles(serverId, roles());
    m_list = std::make_unique<MemberListViewModel>();
    // Created while the list is still empty, so the tester also checks the signals of the first
    // fill.
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_list->rows(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    m_list->setServerId(serverId);
    m_list->attach(m_context.get());
  }
  // Takes things down in the reverse order of init: the tester watches the list's model, and the
  // list reads the stores of the context.
  void cleanup() {
    m_tester.reset();
    m_list.reset();
    m_context.reset();
  }

  // Each row is a member list and the text that layout should give for it, always with the roles
  // from roles().
  void grouping_data() {
    QTest::addColumn<QList<Member>>("members");
    QTest::addColumn<QString>("expected");
    // Ann has Crew at 3 and Moderator at 5, so she goes under Moderator. Cy's two roles tie at 3
    // and Alpha comes before Crew by name, which also orders the two groups.
    QTest::newRow("highest hoisted role wins, ties by name")
        << QList<Member>{member("a", "Ann", "online", {"crew", "mod"}), member("b", "Bo", "idle", {"crew"}),
                         member("c", "Cy", "dnd", {"alpha", "crew"})}
        << "Moderator: Ann | Alpha: Cy | Crew: Bo";
    QTest::newRow("a role that is not hoisted does not group")
        << QList<Member>{member("a", "Ann", "online", {"gamer"}), member("b", "Bo")} << "online: Ann, Bo";
    QTest::newRow("the default role never groups")
        << QList<Member>{member("a", "Ann", "online", {"everyone"})} << "online: Ann";
    // Ann's counterpart here, Zed, sorts as Ace because the nickname replaces the display name.
    // The lower-case ada lands between Ace and Bea, so case does not decide the order.
    QTest::newRow("online in label order, nicknames count")
        << QList<Member>{member("a", "Zed", "online", {}, "Ace"), member("b", "Bea"), member("c", "ada")}
        << "online: Ace, ada, Bea";
    // Cy ranks by Moderator at 5 and Bo by Gamer at 4, although Gamer is not hoisted. Al and Ann
    // have no roles and follow by label.
    QTest::newRow("offline by highest role of any kind, then label")
        << QList<Member>{member("a", "Ann", "offline"), member("b", "Bo", "offline", {"gamer"}),
                         member("c", "Cy", "offline", {"mod"}), member("d", "Al", "offline")}
        << "offline: Cy, Bo, Al, Ann";
    // Both members have the hoisted Moderator role, yet no Moderator group appears: a role groups
    // only members who are present.
    QTest::newRow("unknown status is offline, empty groups left out")
        << QList<Member>{member("a", "Ann", "invisible", {"mod"}), member("b", "Bo", "", {"mod"})}
        << "offline: Ann, Bo";
    QTest::newRow("role groups, then online, then offline")
        << QList<Member>{member("a", "Ann", "offline", {"mod"}), member("b", "Bo"),
                         member("c", "Cy", "online", {"crew"})}
        << "Crew: Cy | online: Bo | offline: Ann";
  }
  // Calls the grouping directly, without the view model. The groups point to members, and the
  // fetched list stays in scope until the comparison is done.
  void grouping() {
    QFETCH(QList<Member>, members);
    QFETCH(QString, expected);
    LabelOrder order;
    QCOMPARE(layout(groupMembers(members, roles(), {}, order)), expected);
  }

  void ownPresenceShowsOfflineWhileTheHubIsDown() {
    setDirectory({member("me", "Me", "online", {"mod"}), member("b", "Bo")});
    QCOMPARE(rowKeys(*m_list), (QStringList{"Moderator — 1", "me", "Online — 1", "b"}));
    m_context->hubStatus()->setStatus(QStringLiteral("error"));
    // The directory still says online for the own user; only the hub status changed. The Moderator
    // group goes with its single member, and the other member keeps the stored status.
    QCOMPARE(rowKeys(*m_list), (QStringList{"Online — 1", "b", "Offline — 1", "me"}));
    m_context->hubStatus()->setStatus(QStringLiteral("connected"));
    m_context->presencePreference()->setPreference(QStringLiteral("dnd"));
    // Do not disturb still counts as present, so the layout is the same as for online and only the
    // row's status differs.
    QCOMPARE(rowKeys(*m_list), (QStringList{"Moderator — 1", "me", "Online — 1", "b"}));
    QCOMPARE(m_list->rowModel().find("member:me")->status, QStringLiteral("dnd"));
    QCOMPARE(m_list->rowModel().find("member:me")->statusLine, QStringLiteral("Do not disturb"));
  }

  void statusLineAndNameColour() {
    Member muted = member("a", "Ann", "online", {"gamer", "crew"});
    muted.isMuted = true;
    Member bot = member("b", "Dice", "online", {"alpha"});
    bot.isBot = true;
    setDirectory({muted, bot, member("c", "Cy", "idle", {"everyone"})});
    // Finds the row again on each call and returns a copy, so a check after a change reads current
    // values. The member has to be among the shown rows.
    const auto row = [&](const char* id) { return *m_list->rowModel().find(QStringLiteral("member:") + id); };
    QCOMPARE(row("a").statusLine, QStringLiteral("Muted on server"));
    QCOMPARE(row("a").nameColor, QStringLiteral("#9b59b6")); // gamer outranks crew; hoisting does not matter
    QCOMPARE(row("b").nameColor, QString());                 // alpha has no colour
    QVERIFY(row("b").isBot);
    QCOMPARE(row("c").nameColor, QString()); // the default role's colour is not a name colour
    QCOMPARE(row("c").statusLine, QStringLiteral("Away"));

    // The local mute lives in the settings, not in the directory, so this also checks that the
    // list follows the settings. It takes the place of the Away line.
    m_context->settings()->setMemberLocallyMuted(serverId, "c", true);
    QCOMPARE(row("c").statusLine, QStringLiteral("Muted locally"));
    m_context->settings()->setMemberLocallyMuted(serverId, "a", true);
    QCOMPARE(row("a").statusLine, QStringLiteral("Muted on server")); // the server's mute comes first
  }

  void slicesGrowByEightyAndCountsWaitForTheLastPage() {
    QList<Member> many;
    // Odd numbers are online and even ones offline, 125 of each. Ids are padded to three digits
    // while the labels are not.
    for (int i = 0; i < 250; ++i)
      many << member(QStringLiteral("u%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("User %1").arg(i),
                     i % 2 ? "online" : "offline");
    // The cursor marks the directory as incomplete: 200 members are loaded and at least one more
    // page remains.
    setDirectory(many.mid(0, 200), QStringLiteral("cursor-1"));
    QCOMPARE(m_list->renderLimit(), 120);
    QCOMPARE(memberRows(*m_list), 120);
    QCOMPARE(m_list->footer(), QStringLiteral("render"));
    QCOMPARE(m_list->footerText(), QStringLiteral("Show more people"));
    QCOMPARE(m_list->rowModel().at(0).title, QStringLiteral("Online")); // no count while pages remain

    m_list->showMore();
    // The limit goes from 120 to 200, which is all that is loaded, so the footer turns from render
    // to fetch.
    QCOMPARE(memberRows(*m_list), 200);
    QCOMPARE(m_list->footer(), QStringLiteral("fetch"));
    QCOMPARE(m_list->footerText(), QStringLiteral("Load more people"));

    servers()->setMemberDirectoryLoading(serverId, true);
    QCOMPARE(m_list->footer(), QStringLiteral("loading"));
    QCOMPARE(m_list->footerText(), QStringLiteral("Loading..."));
    // Nothing sets loading back to false here: the footer below shows that the arriving page ends
    // it.
    servers()->appendMemberDirectoryPage(serverId, MemberDirectoryPage{many.mid(200), std::nullopt});
    QCOMPARE(m_list->total(), 250);
    QCOMPARE(memberRows(*m_list), 200); // a new page does not widen the slice by itself
    QCOMPARE(m_list->footer(), QStringLiteral("render"));
    // The size counts all 125 online members of the directory, not just those within the 200
    // rendered.
    QCOMPARE(m_list->rowModel().at(0).title, QStringLiteral("Online — 125"));
    m_list->showMore();
    // Another 80 would reach 280, but only 250 members exist.
    QCOMPARE(memberRows(*m_list), 250);
    QCOMPARE(m_list->footer(), QString());
    // In plain text order "User 98" would come last. Ending on u248 shows that digits in labels
    // compare as numbers.
    QCOMPARE(rowKeys(*m_list).last(), QStringLiteral("u248"));
    QVERIFY(rowKeys(*m_list).contains(QStringLiteral("Offline — 125")));

    // The list shrinks: the slice follows; another server starts over at 120.
    setDirectory(many.mid(0, 10));
    QCOMPARE(m_list->renderLimit(), 10);
    servers()->setMemberDirectoryPage(QStringLiteral("s2"), MemberDirectoryPage{many, std::nullopt});
    m_list->setServerId(QStringLiteral("s2"));
    // This server has 250 members on a single page, so 120 is the starting limit and neither the
    // total nor the 10 left from before.
    QCOMPARE(m_list->renderLimit(), 120);
    // No directory was ever stored under this id; the rows of the previous server must still go.
    m_list->setServerId(QStringLiteral("empty"));
    QVERIFY(m_list->empty());
    QCOMPARE(m_list->rowModel().size(), 0);
  }

  // All 100 members fit into the first slice of 120, so every move happens among the shown rows.
  void onePresenceChangeMovesOneRow() {
    QList<Member> many;
    for (int i = 0; i < 100; ++i)
      many << member(QStringLiteral("u%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("User %1").arg(i),
                     "online", i == 3 ? QStringList{"mod"} : QStringList{});
    setDirectory(many);
    QCOMPARE(rowKeys(*m_list).mid(0, 3), (QStringList{"Moderator — 1", "u003", "Online — 99"}));
    // The spies start after the first fill, so they count only what the status change causes.
    QSignalSpy removed(m_list->rows(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(m_list->rows(), &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(m_list->rows(), &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(m_list->rows(), &QAbstractItemModel::modelReset);

    servers()->updateMemberStatus(QStringLiteral("u050"), QStringLiteral("offline"));
    QCOMPARE(rowKeys(*m_list).mid(rowKeys(*m_list).size() - 2), (QStringList{"Offline — 1", "u050"}));
    QCOMPARE(reset.count(), 0);
    // One remove takes u050 out, and one or two inserts add the Offline title and the member.
    // Passing the 49 rows from u051 to u099 one by one would break the limit. The new count in the
    // Online title is a change of data, not of rows.
    QVERIFY2(removed.count() + inserted.count() + moved.count() <= 3,
             qPrintable(QStringLiteral("%1 removes, %2 inserts, %3 moves")
                            .arg(removed.count())
                            .arg(inserted.count())
                            .arg(moved.count())));

    // The hoisted member goes offline: the role group goes, the member joins the offline group.
    servers()->updateMemberStatus(QStringLiteral("u003"), QStringLiteral("offline"));
    // Still 98 after the second change: u003 was listed under Moderator, so the Online group loses
    // nobody.
    QCOMPARE(rowKeys(*m_list).first(), QStringLiteral("Online — 98"));
    QCOMPARE(rowKeys(*m_list).mid(rowKeys(*m_list).size() - 3),
             (QStringList{"Offline — 2", "u003", "u050"})); // the higher role first
  }

  // Each letter is the key of one row, and a pair gives the order before and after.
  void rowsFollowAnyNewOrder_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The new positions of a to f are 4, 0, 1, 2, 3, 5. The run 0, 1, 2, 3, 5 stays, so only a
    // leaves and is inserted again.
    QTest::newRow("one forward") << "abcdef"
                                 << "bcdeaf";
    QTest::newRow("one back") << "abcdef"
                              << "eabcdf";
    // The worst case: no two rows keep their relative order, so a single row stays and five are
    // inserted again.
    QTest::newRow("reversed") << "abcdef"
                              << "fedcba";
    // Of the kept rows, b and d stay in order while f has to jump ahead of them. Rows a, c and e
    // disappear, and x and z are new.
    QTest::newRow("removed, added and moved") << "abcdef"
                                              << "xfbzd";
    // With no rows on one side nothing is kept, and the search for the longest run has to cope
    // with an empty list.
    QTest::newRow("from empty") << ""
                                << "abc";
    QTest::newRow("to empty") << "abc"
                              << "";
  }
  void rowsFollowAnyNewOrder() {
    QFETCH(QString, from);
    QFETCH(QString, to);
    // The version tells old content from new under the same key.
    struct Item {
      QString key;
      int version = 0;
    };
    KeyedListModel<Item> model([](const Item& i) { return i.key; });
    model.addRole("version", &Item::version);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    const auto items = [](const QString& keys, int version) {
      QList<Item> out;
      for (QChar c : keys)
        out.append({QString(c), version});
      return out;
    };
    model.setItems(items(from, 1));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The type is spelled out because it cannot be deduced from a lambda passed as a
    // std::function.
    setRowsInOrder<Item>(model, items(to, 2), [](const Item& i) { return i.key; });
    QString now;
    for (const Item& i : model.items()) {
      now += i.key;
      // Rows that stay in place must take over the new content as well, not only those that were
      // inserted again.
      QCOMPARE(i.version, 2);
    }
    QCOMPARE(now, to);
  }
};

// Supplies main with an application object. The class with Q_OBJECT is defined in this source
// file, so its generated moc code has to be included after it.
QTEST_MAIN(MemberListModelTest)
#include "tst_member_list_model.moc"
