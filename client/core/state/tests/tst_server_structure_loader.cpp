// Server structure loads against the real local service with the demo data.
#include "Await.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"
#include "TestClient.h"
#include "core/ClientContext.h"
#include "core/api/AuthApi.h"
#include "core/api/ServerApi.h"
#include "core/session/CredentialStore.h"
#include "core/session/Session.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace murmela;
using namespace murmela::testing;

// Lets the snapshot travel in a QVariant, which is how QSignalSpy keeps signal arguments. The
// macro has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(murmela::VoiceChannelsSnapshot)

namespace {

// One client layer signed in as a demo user, on a network that can hold answers back.
struct Client : TestClient {
  // Signs in while being constructed and does not report a failure itself; signedIn() tells
  // whether a token arrived.
  Client(const QUrl& service, const QString& username) : TestClient(service) { signIn(username); }
  bool signedIn() const { return !accessToken().isEmpty(); }
  ServerStore* servers() const { return context()->servers(); }
  ServerStructureLoader* loader() const { return context()->serverStructure(); }
  ServerApi* api() const { return context()->serverApi(); }

  // Fetches the servers and also writes them into the store, which the tests depend on as much as
  // on the returned id. The result is empty if the request fails or no server has that name.
  QString serverNamed(const QString& name) {
    auto all = api()->getAll();
    if (!await(all) || !all.value())
      return {};
    servers()->setServers(*all.value());
    for (const Server& s : *all.value())
      if (s.name == name)
        return s.id;
    return {};
  }
};

// Returns the first match, or an empty string if there is none. Tests use the empty result to show
// that a channel or an old name is gone.
QString idNamed(const QList<Channel>& channels, const QString& name) {
  for (const Channel& c : channels)
    if (c.name == name)
      return c.id;
  return {};
}

QStringList names(const QList<Channel>& channels) {
  QStringList out;
  for (const Channel& c : channels)
    out << c.name;
  return out;
}

} // namespace

// The slots share one service process, so what one test changes there is still seen by the next.
// That is why a joined voice channel is left and a renamed channel gets its old name back at the
// end of the test. The client side starts fresh, with a new Client in each test.
class ServerStructureLoaderTest : public QObject {
  Q_OBJECT
  // A media server address is configured (never dialled here) so that voice joins are accepted.
  ServiceProcess m_service{
      {"--seed", "demo", "--media-url", "ws://127.0.0.1:9", "--media-api-key", "test-key"}};

private Q_SLOTS:
  // Qt Test calls this once before the other slots. If the service does not start, the failure
  // shows its output and the tests are not run.
  void initTestCase() {
    qRegisterMetaType<VoiceChannelsSnapshot>();
    // Set before the start, because a child process receives its environment when it is launched.
    qputenv("MURMELA_MEDIA_API_SECRET", "test-secret-of-at-least-32-bytes-length");
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
  }

  void loadFillsEveryListOfTheServer() {
    Client ada(m_service.baseUrl(), "ada");
    QVERIFY(ada.signedIn());
    const QString lounge = ada.serverNamed("Murmela Lounge");
    QVERIFY(!lounge.isEmpty());

    // Someone sits in the voice channel, so the voice roster has an entry.
    ServiceClient raw(m_service.baseUrl());
    // A second user signs in over plain HTTP, so his actions do not pass through the client under
    // test.
    const QString brunoToken =
        raw.post("/api/auth/login", QJsonObject{{"identifier", "bruno"}, {"password", "murmela-demo"}})
            .object()
            .value("accessToken")
            .toString();
    QString quietRoom;
    for (const QJsonValue& c : raw.get("/api/servers/" + lounge + "/channels", brunoToken).array())
      if (c.toObject().value("name").toString() == "Quiet Room")
        quietRoom = c.toObject().value("id").toString();
    // Checked at once, as a refused join would otherwise show up much later as an empty roster.
    QCOMPARE(raw.post("/api/channels/" + quietRoom + "/voice/join", QJsonObject{}, brunoToken).status, 200);

    QSignalSpy voice(ada.loader(), &ServerStructureLoader::voiceChannelsLoaded);
    // The model is requested before the server has any channels, so the first fill arrives as
    // inserted rows that the spy can count.
    QSignalSpy channelRows(ada.servers()->channelsModel(lounge), &QAbstractItemModel::rowsInserted);
    auto load = ada.loader()->loadServerStructure(lounge);
    QVERIFY(await(load));
    // Having finished is not enough, as a load can also finish with an error; a value means that
    // it succeeded.
    QVERIFY(load.value());

    ServerStore* store = ada.servers();
    const QList<Channel> channels = store->channels(lounge);
    // The caller gets the same channels in the same order as the store.
    QCOMPARE(names(*load.value()), names(channels));
    for (const QString name : {"general", "random", "staff-only", "Quiet Room"})
      QVERIFY2(names(channels).contains(name), qPrintable(name));
    QCOMPARE(channelRows.size(), 1); // the whole first list in one insert
    QVERIFY(store->hasCategories(lounge));
    QVERIFY(store->categories(lounge).size() >= 2);
    QCOMPARE(store->members(lounge).size(), 5);
    QCOMPARE(store->memberDirectory(lounge).size(), 5);
    // The demo members fit into the first page, so there is neither a cursor nor a load in
    // progress.
    QCOMPARE(*store->memberDirectoryState(lounge), MemberDirectoryState{});
    QStringList roleNames;
    for (const Role& r : store->roles(lounge))
      roleNames << r.name;
    QVERIFY(roleNames.contains("Moderator") && roleNames.contains("Crew"));
    QCOMPARE(store->commands(lounge).size(), 1);
    QCOMPARE(store->commands(lounge).first().name, QStringLiteral("roll"));

    // Every text channel has a count now; the service's own numbers for the unread ones.
    ReadStateStore* reads = ada.context()->readStates();
    // Asks the service again, independently of the loader, for the numbers to compare with.
    auto serviceStates = ada.api()->getChannelReadStates(lounge);
    QVERIFY(await(serviceStates));
    for (const Channel& c : channels) {
      // Channels other than text ones must have no count at all, not a count of 0.
      if (c.type != "text") {
        QVERIFY(!reads->count(c.id));
        continue;
      }
      // A channel the answer does not mention is expected at 0, and a negative number is raised to
      // 0, matching what the store does with a snapshot.
      int expected = 0;
      for (const ChannelReadState& s : *serviceStates.value())
        if (s.channelId == c.id)
          expected = std::max(0, s.unreadCount);
      QCOMPARE(reads->count(c.id), std::optional<int>(expected));
    }
    // Keeps the loop above meaningful: if nothing were unread, a loader that wrote 0 everywhere
    // would pass it.
    QVERIFY(reads->unreadCount(idNamed(channels, "general")) > 0);

    QCOMPARE(voice.size(), 1);
    // The first argument of the first recorded signal, converted back from its variant.
    const auto snapshot = voice.first().first().value<VoiceChannelsSnapshot>();
    QCOMPARE(snapshot.serverId, lounge);
    QVERIFY(snapshot.voiceChannelIds.contains(quietRoom));
    // The snapshot's channel list holds voice channels and leaves text channels such as "general"
    // out.
    QVERIFY(!snapshot.voiceChannelIds.contains(idNamed(channels, "general")));
    QCOMPARE(snapshot.participants.value(quietRoom).size(), 1);
    QCOMPARE(snapshot.participants.value(quietRoom).first().displayName, QStringLiteral("Bruno"));
    // Takes bruno out again, so the shared service does not keep him in the voice channel for
    // later tests.
    raw.post("/api/channels/" + quietRoom + "/voice/leave", QJsonObject{}, brunoToken);

    // The same structure again: no list changes, so nobody is told.
    QSignalSpy changed(store, &ServerStore::channelsChanged);
    QSignalSpy members(store, &ServerStore::membersChanged);
    QSignalSpy countsChanged(reads, &ReadStateStore::countsChanged);
    // The spies above were created after the first load, so they count the changes of this one
    // alone.
    auto again = ada.loader()->loadServerStructure(lounge);
    QVERIFY(await(again));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(members.size(), 0);
    QCOMPARE(countsChanged.size(), 0);
  }

  // Loads a server that belongs to another user. The load must end in an error and leave channels,
  // members, directory state and read counts as empty as before, not partly filled.
  void aFailedLoadWritesNothing() {
    ServiceClient raw(m_service.baseUrl());
    const Account stranger = raw.registerUser("stranger");
    const QString foreign = raw.post("/api/servers", QJsonObject{{"name", "Elsewhere"}}, stranger.accessToken)
                                .object()
                                .value("id")
                                .toString();
    QVERIFY(!foreign.isEmpty());

    Client ada(m_service.baseUrl(), "ada");
    auto load = ada.loader()->loadServerStructure(foreign);
    QVERIFY(await(load));
    QVERIFY(load.error());
    QVERIFY(!ada.servers()->hasChannels(foreign));
    QVERIFY(!ada.servers()->hasMembers(foreign));
    QVERIFY(!ada.servers()->memberDirectoryState(foreign));
    QVERIFY(ada.context()->readStates()->countsMap().isEmpty());
  }

  void refreshMovesTheSelectionOffADeletedChannel() {
    Client ada(m_service.baseUrl(), "ada");
    const QString lounge = ada.serverNamed("Murmela Lounge");
    const QString games = ada.serverNamed("Game Night");
    // Created before the structure is loaded, so the channel is in the store's list and can be
    // selected.
    auto created = ada.api()->createChannel(lounge, "doomed", {}, "text", std::nullopt);
    QVERIFY(await(created) && created.value());
    const QString doomed = created.value()->id;

    QVERIFY(await(ada.loader()->loadServerStructure(lounge)));
    ServerStore* store = ada.servers();
    store->setActiveServer(lounge);
    // Remembers the channel the store chose by itself; this is where the selection should return
    // once the other one is deleted.
    const QString first = store->activeTextChannelId();
    QVERIFY(!first.isEmpty() && first != doomed);
    // Both the active channel and the active text channel point at the doomed one, so the refresh
    // has two selections to correct.
    store->setActiveChannel(doomed);
    store->setActiveTextChannel(doomed);

    // Another server's refresh leaves the selection alone.
    auto other = ada.loader()->refreshServerStructure(games);
    // The refresh of the other server must succeed, or the unchanged selection below would prove
    // nothing.
    QVERIFY(await(other) && other.value());
    QVERIFY(store->hasChannels(games));
    QCOMPARE(store->activeChannelId(), doomed);

    auto removed = ada.api()->deleteChannel(lounge, doomed);
    QVERIFY(await(removed) && removed.value());
    auto refresh = ada.loader()->refreshServerStructure(lounge);
    QVERIFY(await(refresh) && refresh.value());
    QVERIFY(idNamed(store->channels(lounge), "doomed").isEmpty());
    // With its channel gone from the fresh list, the selection falls back to the first choice for
    // text and active channel alike.
    QCOMPARE(store->activeTextChannelId(), first);
    QCOMPARE(store->activeChannelId(), first);

    // A selected voice channel that still exists stays selected.
    const QString voice = idNamed(store->channels(lounge), "Quiet Room");
    // From here the active channel and the active text channel differ; the refresh must not pull
    // them together.
    store->setActiveChannel(voice);
    QVERIFY(await(ada.loader()->refreshServerStructure(lounge)));
    QCOMPARE(store->activeChannelId(), voice);
    QCOMPARE(store->activeTextChannelId(), first);
  }

  // Two loads of one server finish in the opposite order to their start. The first is held with
  // the name "general", the channel is renamed to "lobby", the second load completes, and then the
  // first is let through.
  void anOlderAnswerArrivingLastIsNotWritten() {
    Client ada(m_service.baseUrl(), "ada");
    const QString games = ada.serverNamed("Game Night");
    ServiceClient raw(m_service.baseUrl());
    const QString brunoToken =
        raw.post("/api/auth/login", QJsonObject{{"identifier", "bruno"}, {"password", "murmela-demo"}})
            .object()
            .value("accessToken")
            .toString();
    QString lobby;
    for (const QJsonValue& c : raw.get("/api/servers/" + games + "/channels", brunoToken).array())
      if (c.toObject().value("name").toString() == "general")
        lobby = c.toObject().value("id").toString();

    // The first load reads the old name, but its answer is held back.
    ada.network().setHolding(true);
    auto older = ada.loader()->loadServerStructure(games);
    // Holding concerns the requests made while it was on. Turning it off does not let the older
    // answers go, and the newer load can pass them.
    ada.network().setHolding(false);
    // Waits until the nine answers of the first load are in and held. Renaming earlier could let
    // the service answer with the new name, and the load would no longer be outdated.
    QTRY_COMPARE(ada.network().heldCount(), 9);
    QCOMPARE(raw.request("PATCH", "/api/servers/" + games + "/channels/" + lobby,
                         QJsonObject{{"name", "lobby"}, {"topic", QJsonValue::Null}}, brunoToken)
                 .status,
             200);
    auto newer = ada.loader()->loadServerStructure(games);
    // The newer load must be written before the release, otherwise the older one would not arrive
    // last.
    QVERIFY(await(newer) && newer.value());
    QVERIFY(!idNamed(ada.servers()->channels(games), "lobby").isEmpty());

    // Starts after the newer load was written, so a count of zero says that the late answer
    // changed nothing.
    QSignalSpy changed(ada.servers(), &ServerStore::channelsChanged);
    ada.network().release();
    QVERIFY(await(older));
    QVERIFY(older.value());
    // The late answer is not written, and its caller gets the lists as they now stand.
    QCOMPARE(changed.size(), 0);
    QVERIFY(!idNamed(ada.servers()->channels(games), "lobby").isEmpty());
    // The older load had read "general", yet it hands its caller "lobby": the result comes from
    // the store, not from its own answer.
    QVERIFY(!idNamed(*older.value(), "lobby").isEmpty());
    // Restores the name for whatever else uses the shared service.
    raw.request("PATCH", "/api/servers/" + games + "/channels/" + lobby,
                QJsonObject{{"name", "general"}, {"topic", QJsonValue::Null}}, brunoToken);
  }

  // Covers two events that overtake a running load: signing out and removing the server. In both
  // cases the held answers are released afterwards and must not bring the lists back.
  void answersAfterSignOutOrRemovalAreDropped() {
    Client ada(m_service.baseUrl(), "ada");
    const QString lounge = ada.serverNamed("Murmela Lounge");
    ada.network().setHolding(true);
    auto beforeSignOut = ada.loader()->loadServerStructure(lounge);
    ada.network().setHolding(false);
    // Runs while the answers are still held, so they arrive at a store that has been reset.
    ada.context()->runSignOutResets();
    ada.network().release();
    QTRY_VERIFY(beforeSignOut.isFinished());
    // The load ends as dropped, a separate outcome that can be told from one that ended normally.
    QVERIFY(beforeSignOut.isDropped());
    QVERIFY(!ada.servers()->hasChannels(lounge));

    // Called for its side effect: the reset emptied the server list, and this puts the server back
    // for the second case.
    ada.serverNamed("Murmela Lounge");
    ada.network().setHolding(true);
    auto beforeRemoval = ada.loader()->loadServerStructure(lounge);
    ada.network().setHolding(false);
    // This time the user stays signed in and just the one server goes, so the loader must notice
    // the removal by itself.
    ada.servers()->removeServer(lounge);
    ada.network().release();
    QTRY_VERIFY(beforeRemoval.isFinished());
    QVERIFY(!ada.servers()->hasChannels(lounge));
    QVERIFY(!ada.servers()->hasMembers(lounge));

    // A load started after the removal writes again.
    QVERIFY(await(ada.loader()->loadServerStructure(lounge)));
    // The removal shuts out the load that was running at the time, not the server for good.
    QVERIFY(ada.servers()->hasChannels(lounge));
  }

  void loadingMoreMembersContinuesTheDirectory() {
    Client ada(m_service.baseUrl(), "ada");
    const QString lounge = ada.serverNamed("Murmela Lounge");
    ServerStore* store = ada.servers();
    // A page size of 2 for five members leaves a cursor, so there is something to continue from.
    auto first = ada.api()->getMemberDirectoryPage(lounge, 2);
    QVERIFY(await(first) && first.value());
    QVERIFY(first.value()->nextCursor);
    // Puts the short page into the store by hand, because a full structure load would bring in all
    // five members at once.
    store->setMemberDirectoryPage(lounge, *first.value());

    QSignalSpy inserted(store->memberDirectoryModel(lounge), &QAbstractItemModel::rowsInserted);
    ada.loader()->loadMoreMembers(lounge);
    // The flag is up as soon as the call returns, before any answer; that is what lets the next
    // call see a load in progress.
    QVERIFY(store->memberDirectoryState(lounge)->loading);
    ada.loader()->loadMoreMembers(lounge); // one load at a time
    // Keeps the event loop running until the flag drops or the time runs out.
    QTRY_VERIFY(!store->memberDirectoryState(lounge)->loading);
    QCOMPARE(store->memberDirectory(lounge).size(), 5);
    // The two members already there stay and the other three arrive in a single insert, 2 + 3 = 5.
    QCOMPARE(inserted.size(), 1);
    QVERIFY(!store->memberDirectoryState(lounge)->nextCursor);
    ada.loader()->loadMoreMembers(lounge); // no further page: nothing is asked
    // Can be checked without waiting, since a load that had started would have raised the flag
    // already.
    QVERIFY(!store->memberDirectoryState(lounge)->loading);

    // A cursor the service refuses: the loaded members stay, the loading flag clears, the user is told.
    store->setMemberDirectoryPage(lounge, {first.value()->members, QStringLiteral("not-a-cursor")});
    // The directory is back to two members with a cursor that the service does not accept, so this
    // request fails.
    ada.loader()->loadMoreMembers(lounge);
    QTRY_VERIFY(!store->memberDirectoryState(lounge)->loading);
    QCOMPARE(store->memberDirectory(lounge).size(), 2);
    // One failed load gives one toast. The earlier calls, including the two that did nothing, gave
    // none.
    QCOMPARE(ada.context()->toasts()->toasts().size(), 1);
    QCOMPARE(ada.context()->toasts()->toasts().first().type, ToastStore::Type::Error);
  }
};

QTEST_GUILESS_MAIN(ServerStructureLoaderTest)
#include "tst_server_structure_loader.moc"
