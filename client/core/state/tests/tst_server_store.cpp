/*
 * Checks a ServerStore, which holds the server list, the active selection and the channels,
 * members, member directory, roles, categories and commands of a server. Choosing a server also
 * picks a channel from its loaded list, and removing a server drops its lists together with any
 * selection that pointed at it. Member updates have to reach two separate lists, the members and
 * the paged directory. Spies count the signals throughout, because updates that change nothing
 * must stay silent.
 */
#include "core/ClientContext.h"
#include "core/state/ServerStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;

namespace {
Server server(const QString& id, const QString& name = QStringLiteral("S")) {
  Server s;
  s.id = id;
  s.name = name;
  return s;
}
// The id doubles as the name, and the type is text unless a test asks for voice.
Channel channel(const QString& serverId, const QString& id, const QString& type = QStringLiteral("text")) {
  Channel c;
  c.id = id;
  c.serverId = serverId;
  c.name = id;
  c.type = type;
  return c;
}
// Without a name the display name falls back to the user id, so member("b") and member("b", "Bea")
// are the same user with different content.
Member member(const QString& userId, const QString& name = {}) {
  Member m;
  m.userId = userId;
  m.username = userId;
  m.displayName = name.isEmpty() ? userId : name;
  m.status = QStringLiteral("online");
  return m;
}
QStringList userIds(const QList<Member>& members) {
  QStringList ids;
  for (const Member& m : members)
    ids << m.userId;
  return ids;
}
} // namespace

class ServerStoreTest : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void activeServerSelectsItsFirstTextChannel() {
    ServerStore store(nullptr);
    store.setServers({server("a"), server("b")});
    QSignalSpy text(&store, &ServerStore::activeTextChannelIdChanged);

    // Channels not loaded yet: no channel can be chosen.
    store.setActiveServer("a");
    QCOMPARE(store.activeServerId(), QStringLiteral("a"));
    QVERIFY(store.activeChannelId().isEmpty());
    QVERIFY(store.activeTextChannelId().isEmpty());
    // The text channel was empty before and still is, so there is nothing to announce.
    QCOMPARE(text.size(), 0);

    store.setChannels("b", {channel("b", "voice1", "voice"), channel("b", "t1"), channel("b", "t2")});
    store.setActiveServer("b");
    // "voice1" stands first in the list but is skipped, as the choice falls on the first text
    // channel.
    QCOMPARE(store.activeChannelId(), QStringLiteral("t1"));
    QCOMPARE(store.activeTextChannelId(), QStringLiteral("t1"));
    store.setActiveChannel("voice1");
    QCOMPARE(store.activeTextChannelId(), QStringLiteral("t1"));
    // Going to the voice channel moved the active channel but kept the text channel, so the one
    // signal is from selecting server "b".
    QCOMPARE(text.size(), 1);
  }

  void removingAServerDropsItsListsAndOnlyItsSelection() {
    ServerStore store(nullptr);
    store.setServers({server("a"), server("b")});
    // Fills the per-server lists for both servers, so anything left behind by a removal, or taken
    // from the wrong server, would show.
    for (const QString id : {"a", "b"}) {
      store.setChannels(id, {channel(id, id + "-t")});
      store.setMembers(id, {member("u1")});
      store.setMemberDirectoryPage(id, {{member("u1")}, QStringLiteral("next")});
      store.setRoles(id, {});
      store.setCategories(id, {});
      store.setCommands(id, {});
    }
    store.setActiveServer("a");

    QSignalSpy servers(&store, &ServerStore::serversChanged);
    QSignalSpy selection(&store, &ServerStore::activeServerIdChanged);
    store.removeServer("b");
    QCOMPARE(servers.size(), 1);
    // "b" was not the active server, so its removal leaves the selection alone.
    QCOMPARE(selection.size(), 0);
    QCOMPARE(store.activeTextChannelId(), QStringLiteral("a-t"));
    QVERIFY(!store.hasChannels("b") && !store.hasMembers("b") && !store.hasCategories("b"));
    // No state at all, rather than a state without a cursor: the stored "next" must not survive
    // the server.
    QVERIFY(!store.memberDirectoryState("b"));
    QVERIFY(store.roles("b").isEmpty() && store.commands("b").isEmpty());

    store.removeServer("a");
    QVERIFY(store.servers().isEmpty());
    QVERIFY(store.activeServerId().isEmpty());
    QVERIFY(store.activeChannelId().isEmpty());
    QVERIFY(store.activeTextChannelId().isEmpty());

    // Nothing left to remove: nobody hears of it.
    QSignalSpy removed(&store, &ServerStore::serverRemoved);
    store.removeServer("a");
    QCOMPARE(removed.size(), 0);
    // One signal for each of the two removals that found a server; the repeated one stays silent.
    QCOMPARE(servers.size(), 2);
  }

  void operationsThatChangeNothingNotifyNobody() {
    ServerStore store(nullptr);
    store.setServers({server("a")});
    store.setChannels("a", {channel("a", "t1")});
    QSignalSpy servers(&store, &ServerStore::serversChanged);
    QSignalSpy channels(&store, &ServerStore::channelsChanged);
    QSignalSpy members(&store, &ServerStore::membersChanged);
    // The model is fetched after the first list is set, so the spies below see later changes and
    // not the initial fill.
    auto* rows = store.channelsModel("a");
    QSignalSpy rowsChanged(rows, &QAbstractItemModel::dataChanged);
    QSignalSpy rowsInserted(rows, &QAbstractItemModel::rowsInserted);

    store.updateServer(server("zzz")); // not listed: not added
    store.updateServer(server("a"));
    store.setServers({server("a")});
    store.setChannels("a", {channel("a", "t1")});
    // No channel is selected yet, so clearing the selection changes nothing.
    store.setActiveChannel({});
    store.updateMemberStatus("u1", "idle"); // no member lists loaded
    QCOMPARE(store.servers().size(), 1);
    QCOMPARE(servers.size(), 0);
    QCOMPARE(channels.size(), 0);
    QCOMPARE(members.size(), 0);
    // Setting an equal list must not announce its rows as changed either, since views would redraw
    // for nothing.
    QCOMPARE(rowsChanged.size(), 0);

    // The first members list, even empty, is news: the server's members are now known.
    store.setMembers("a", {});
    QCOMPARE(members.size(), 1);
    QVERIFY(store.hasMembers("a"));

    store.updateServer(server("a", "Renamed"));
    QCOMPARE(servers.size(), 1);
    store.addChannel(channel("a", "t2"));
    store.addChannel(channel("a", "t2"));
    // The second add has the same id and content: one signal, one inserted row and no duplicate.
    QCOMPARE(channels.size(), 1);
    QCOMPARE(rowsInserted.size(), 1);
    // A channel of a server without a loaded list starts that list.
    store.addChannel(channel("c", "c-t"));
    QCOMPARE(store.channels("c").size(), 1);
  }

  void memberDirectoryPages() {
    ServerStore store(nullptr);
    // The first page sets both the list and the cursor that the next request would use.
    store.setMemberDirectoryPage("s", {{member("a"), member("b")}, QStringLiteral("c1")});
    QCOMPARE(store.memberDirectoryState("s")->nextCursor, std::optional<QString>("c1"));
    store.setMemberDirectoryLoading("s", true);
    // Raising the loading flag keeps the cursor, which is still needed to continue the directory.
    QCOMPARE(*store.memberDirectoryState("s"), (MemberDirectoryState{QStringLiteral("c1"), true}));

    QSignalSpy inserted(store.memberDirectoryModel("s"), &QAbstractItemModel::rowsInserted);
    // "b" comes again with a new name: replaced where it stands; "c" and "d" are appended in page order.
    store.appendMemberDirectoryPage("s", {{member("c"), member("b", "Bea"), member("d")}, std::nullopt});
    QCOMPARE(userIds(store.memberDirectory("s")), QStringList({"a", "b", "c", "d"}));
    QCOMPARE(store.memberDirectory("s").at(1).displayName, QStringLiteral("Bea"));
    // "c" and "d" go in as one insert, although "b" stands between them in the page.
    QCOMPARE(inserted.size(), 1);
    // The appended page has no cursor, so the state is back to a default one and the directory is
    // complete.
    QCOMPARE(*store.memberDirectoryState("s"), MemberDirectoryState{});
    // In the map form an absent cursor is an invalid variant, not an empty string.
    QCOMPARE(store.memberDirectoryStateFor("s").value("nextCursor"), QVariant());

    // Loading state for a server without a directory keeps a null cursor.
    store.setMemberDirectoryLoading("t", true);
    QCOMPARE(*store.memberDirectoryState("t"), (MemberDirectoryState{std::nullopt, true}));
  }

  void memberUpdatesReachBothListsOfEveryServer() {
    ServerStore store(nullptr);
    Member ada = member("ada", "Ada");
    ada.nickname = QStringLiteral("Countess");
    // The two lists hold the same users in opposite order: ada is at 0 among the members and at 1
    // in the directory. An update that reused one list's position for the other would hit bruno.
    for (const QString id : {"s1", "s2"}) {
      store.setMembers(id, {ada, member("bruno")});
      store.setMemberDirectoryPage(id, {{member("bruno"), ada}, std::nullopt});
    }
    QSignalSpy members(&store, &ServerStore::membersChanged);
    QSignalSpy directory(&store, &ServerStore::memberDirectoryChanged);

    store.updateMemberRoles("s1", "ada", {"r1"});
    store.updateMemberMute("s1", "ada", true);
    store.updateMemberTextMute("s1", "ada", true);
    store.updateMemberTimeout("s1", "ada", QStringLiteral("2030-01-01T00:00:00Z"));
    store.updateMemberMentionsEnabled("s1", "ada", false);
    for (const QList<Member>& list : {store.members("s1"), store.memberDirectory("s1")}) {
      // Finds ada in either order, so the same checks serve both lists.
      const Member& m = list.at(list.at(0).userId == "ada" ? 0 : 1);
      QCOMPARE(m.roleIds, QStringList({"r1"}));
      QVERIFY(m.isMuted && m.isTextMuted && !m.mentionsEnabled);
      QCOMPARE(m.timedOutUntil, std::optional<QString>("2030-01-01T00:00:00Z"));
    }
    QVERIFY(store.members("s2").at(0).roleIds.isEmpty()); // other server untouched
    // Five updates to one server give five signals for each kind of list.
    QCOMPARE(members.size(), 5);
    QCOMPARE(directory.size(), 5);

    // The status call names no server, so it must reach the user in both servers and in both
    // lists.
    store.updateMemberStatus("ada", "dnd");
    QCOMPARE(store.members("s2").at(0).status, QStringLiteral("dnd"));
    QCOMPARE(store.memberDirectory("s1").at(1).status, QStringLiteral("dnd"));

    // Without a username the stored one stays; the nickname always stays.
    store.updateMemberProfile("ada", {QStringLiteral("Ada L."), std::nullopt, std::nullopt});
    Member updated = store.members("s2").at(0);
    QCOMPARE(updated.displayName, QStringLiteral("Ada L."));
    QCOMPARE(updated.username, QStringLiteral("ada"));
    QCOMPARE(updated.nickname, std::optional<QString>("Countess"));
    // The fields are display name, avatar and username, in that order; this time all three are
    // given and replace the stored ones.
    store.updateMemberProfile("ada",
                              {QStringLiteral("Ada L."), QStringLiteral("/a.png"), QStringLiteral("ada2")});
    updated = store.memberDirectory("s1").at(1);
    QCOMPARE(updated.username, QStringLiteral("ada2"));
    QCOMPARE(updated.avatarUrl, std::optional<QString>("/a.png"));
    // The other member in the same list keeps his own profile.
    QCOMPARE(store.members("s1").at(1).displayName, QStringLiteral("bruno"));
  }

  void signOutResetsIt() {
    QTemporaryDir dir;
    ClientContext context(dir.filePath("storage.json"), nullptr);
    ServerStore* store = context.servers();
    store->setServers({server("a")});
    store->setChannels("a", {channel("a", "t1")});
    store->setMemberDirectoryPage("a", {{member("u")}, QStringLiteral("next")});
    store->setActiveServer("a");
    // Created after the setup, so it counts nothing but the reset.
    QSignalSpy channels(store, &ServerStore::channelsChanged);
    context.runSignOutResets();
    QVERIFY(store->servers().isEmpty());
    QVERIFY(!store->hasChannels("a"));
    QVERIFY(!store->memberDirectoryState("a"));
    QVERIFY(store->activeServerId().isEmpty() && store->activeTextChannelId().isEmpty());
    // One server had a channel list, so the reset reports one change.
    QCOMPARE(channels.size(), 1);
    // The model can still be asked for after the reset and has no rows.
    QCOMPARE(store->channelsModel("a")->rowCount(), 0);
  }
};

QTEST_GUILESS_MAIN(ServerStoreTest)
#include "tst_server_store.moc"
