// The hub's events and what they do to the client's state, signed in as ada against the demo service.
// Payloads are handed to the handlers as the connection would; where the service sends the event
// itself, it is made to.
#include "ServiceProcess.h"
#include "core/api/ServerApi.h"
#include "core/hub/HubEvents.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceRosterStore.h"
#include "support/RealtimeClient.h"

using namespace murmela;
using namespace murmela::testing;

namespace {

QString quietRoomOf(const ServerStore* servers, const QString& serverId) {
  for (const Channel& channel : servers->channels(serverId))
    if (channel.type == QLatin1String("voice"))
      return channel.id;
  return {};
}

const Member* memberOf(const QList<Member>& members, const QString& userId, Member* out) {
  for (const Member& m : members)
    if (m.userId == userId)
      return &(*out = m);
  return nullptr;
}

} // namespace

class HubEventsTest : public QObject {
  Q_OBJECT

  ServiceProcess m_service{{"--seed", "demo"}};
  DemoIds m_ids;
  std::unique_ptr<RealtimeClient> m_ada;
  QStringList m_hookCalls;

  ClientContext* ctx() const { return m_ada->context.get(); }
  ServerStore* servers() const { return ctx()->servers(); }
  void dispatch(const QString& event, const QJsonObject& payload) {
    ctx()->hubEvents()->dispatch(event, payload);
  }
  QString adaId() const { return m_ids.userIds.value("ada"); }
  QString brunoId() const { return m_ids.userIds.value("bruno"); }
  QStringList toasts() const {
    QStringList out;
    for (const ToastStore::Toast& t : ctx()->toasts()->toasts())
      out << t.message;
    return out;
  }

  // Ada with the lounge open on #general, its structure loaded and its groups joined.
  void openLounge() {
    auto list = ctx()->serverApi()->getAll();
    QVERIFY(await(list) && list.value());
    servers()->setServers(*list.value());
    auto loaded = ctx()->serverStructure()->refreshServerStructure(m_ids.lounge);
    QVERIFY(await(loaded));
    servers()->setActiveServer(m_ids.lounge);
    QCOMPARE(servers()->activeChannelId(), m_ids.general);
    ctx()->realtime()->joinServer(m_ids.lounge);
    QVERIFY(awaitHub(ctx()->realtime()->joinChannel(m_ids.general)).ok);
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_service.start());
    m_ids = DemoIds::read(m_service.baseUrl());
    QVERIFY(!adaId().isEmpty() && !brunoId().isEmpty());
  }

  void init() {
    m_hookCalls.clear();
    m_ada = std::make_unique<RealtimeClient>(m_service.baseUrl());
    QVERIFY(m_ada->signIn("ada"));
    ctx()->settings()->setLocalePreference("en");
    HubEventHooks& hooks = ctx()->hubEventHooks();
    hooks.leaveVoiceChannel = [this] { m_hookCalls << "leaveVoice"; };
    hooks.syncServerVoiceMuteState = [this](const QString& serverId, bool muted) {
      m_hookCalls
          << QStringLiteral("syncMute %1 %2").arg(serverId == m_ids.lounge ? "lounge" : serverId).arg(muted);
    };
    hooks.addVoiceParticipant = [this](const VoiceParticipant& p) { m_hookCalls << "add " + p.displayName; };
    hooks.removeVoiceParticipant = [this](const QString& userId) { m_hookCalls << "remove " + userId; };
  }
  void cleanup() { m_ada.reset(); }

  // Only the user's own active ban takes the server away; then the voice room, the channel group and
  // the server group are left and the server is gone with its selection.
  void banEvents_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("isActive");
    QTest::addColumn<bool>("departs");
    QTest::newRow("another user banned") << "bruno" << true << false;
    QTest::newRow("own ban lifted") << "ada" << false << false;
    QTest::newRow("own ban") << "ada" << true << true;
  }
  void banEvents() {
    QFETCH(QString, who);
    QFETCH(bool, isActive);
    QFETCH(bool, departs);
    openLounge();
    const QString quietRoom = quietRoomOf(servers(), m_ids.lounge);
    QVERIFY(!quietRoom.isEmpty());
    ctx()->hubEventHooks().activeVoiceChannelId = [quietRoom] { return quietRoom; };

    dispatch("ServerBanStateChanged",
             {{"serverId", m_ids.lounge}, {"userId", m_ids.userIds.value(who)}, {"isActive", isActive}});
    QCOMPARE(servers()->server(m_ids.lounge) == nullptr, departs);
    QCOMPARE(servers()->activeServerId().isEmpty(), departs);
    QCOMPARE(m_hookCalls, departs ? QStringList{"leaveVoice"} : QStringList{});
    QCOMPARE(ctx()->realtime()->desiredServerIds().contains(m_ids.lounge), !departs);
    if (departs) {
      QTRY_VERIFY(ctx()->realtime()->joinedChannelId().isEmpty());
      QTRY_VERIFY(ctx()->realtime()->joinedServerIds().isEmpty());
      QVERIFY(servers()->channels(m_ids.lounge).isEmpty());
    } else {
      QCOMPARE(ctx()->realtime()->joinedChannelId(), m_ids.general);
    }
  }

  // Removed from a server while sitting in another server's voice room: the room stays.
  void serverRemovedLeavesVoiceOnlyWhenTheRoomIsThere() {
    openLounge();
    ctx()->hubEventHooks().activeVoiceChannelId = [] { return QStringLiteral("some-other-room"); };
    dispatch("ServerRemoved", {{"serverId", m_ids.lounge}});
    QVERIFY(!servers()->server(m_ids.lounge));
    QVERIFY(m_hookCalls.isEmpty());
  }

  // The service announces a structure change to the server's group; the client reads the server again.
  void aLayoutChangeReloadsTheStructure() {
    openLounge();
    ServiceClient api(m_service.baseUrl());
    const QString token =
        api.post("/api/auth/login", QJsonObject{{"identifier", "ada"}, {"password", demoPassword}})
            .object()
            .value("accessToken")
            .toString();
    const Reply created = api.post("/api/servers/" + m_ids.lounge + "/channels",
                                   QJsonObject{{"name", "announcements"}, {"type", "text"}}, token);
    QCOMPARE(created.status, 201);
    const QString id = created.object().value("id").toString();
    QTRY_VERIFY(std::any_of(servers()->channels(m_ids.lounge).cbegin(),
                            servers()->channels(m_ids.lounge).cend(),
                            [&](const Channel& c) { return c.id == id; }));
    QCOMPARE(servers()->activeChannelId(), m_ids.general);
  }

  void memberStateEvents() {
    openLounge();
    Member entry;
    dispatch("ServerMuteStateChanged", {{"serverId", m_ids.lounge}, {"isMuted", true}});
    QVERIFY(memberOf(servers()->members(m_ids.lounge), adaId(), &entry));
    QVERIFY(entry.isMuted);
    QCOMPARE(m_hookCalls, QStringList{"syncMute lounge 1"});
    dispatch("ServerTextMuteStateChanged", {{"serverId", m_ids.lounge}, {"isTextMuted", true}});
    QVERIFY(memberOf(servers()->members(m_ids.lounge), adaId(), &entry));
    QVERIFY(entry.isTextMuted);

    const QString until = "2030-01-01T00:00:00Z";
    dispatch("ServerTimeoutStateChanged",
             {{"serverId", m_ids.lounge}, {"userId", brunoId()}, {"timedOutUntil", until}});
    QVERIFY(memberOf(servers()->memberDirectory(m_ids.lounge), brunoId(), &entry));
    QCOMPARE(entry.timedOutUntil, std::optional<QString>(until));
    dispatch("ServerTimeoutStateChanged",
             {{"serverId", m_ids.lounge}, {"userId", brunoId()}, {"timedOutUntil", QJsonValue::Null}});
    QVERIFY(memberOf(servers()->members(m_ids.lounge), brunoId(), &entry));
    QVERIFY(!entry.timedOutUntil);

    dispatch("PresenceChanged", {{"userId", brunoId()}, {"status", "dnd"}});
    QVERIFY(memberOf(servers()->members(m_ids.lounge), brunoId(), &entry));
    QCOMPARE(entry.status, QStringLiteral("dnd"));
    dispatch("PresenceChanged", {{"userId", brunoId()}, {"status", "away-ish"}});
    QVERIFY(memberOf(servers()->members(m_ids.lounge), brunoId(), &entry));
    QCOMPARE(entry.status, QStringLiteral("offline"));
  }

  void voiceRosters() {
    VoiceRosterStore* rosters = ctx()->voiceRosters();
    dispatch("VoiceStateChanged", {{"action", "joined"}, {"channelId", "room-1"}, {"userId", "u-1"}});
    QCOMPARE(rosters->channelParticipants("room-1"),
             QList<VoiceParticipant>{VoiceParticipant::reported("u-1", "u-1", std::nullopt)});
    dispatch("VoiceStateChanged", {{"action", "joined"},
                                   {"channelId", "room-1"},
                                   {"userId", "u-1"},
                                   {"displayName", "Una"},
                                   {"avatarUrl", "https://cdn.test/u.png"}});
    QCOMPARE(rosters->channelParticipants("room-1").size(), 1);
    QCOMPARE(rosters->channelParticipants("room-1").first().displayName, QStringLiteral("Una"));
    QVERIFY(m_hookCalls.isEmpty()); // not the user's room

    ctx()->hubEventHooks().activeVoiceChannelId = [] { return QStringLiteral("room-1"); };
    dispatch("VoiceStateChanged",
             {{"action", "joined"}, {"channelId", "room-1"}, {"userId", "u-2"}, {"displayName", "Vic"}});
    dispatch("VoiceStateChanged", {{"action", "left"}, {"channelId", "room-1"}, {"userId", "u-1"}});
    QCOMPARE(rosters->channelParticipants("room-1").size(), 1);
    QCOMPARE(m_hookCalls, (QStringList{"add Vic", "remove u-1"}));

    m_hookCalls.clear();
    ctx()->hubEventHooks().activeVoiceConversationId = [] { return QStringLiteral("call-1"); };
    dispatch("ConversationVoiceStateChanged",
             {{"action", "joined"}, {"conversationId", "call-1"}, {"userId", "u-3"}});
    dispatch("ConversationVoiceStateChanged",
             {{"action", "joined"}, {"conversationId", "call-2"}, {"userId", "u-4"}});
    QCOMPARE(rosters->conversationParticipants("call-1").size(), 1);
    QCOMPARE(rosters->conversationParticipants("call-2").size(), 1);
    QCOMPARE(m_hookCalls, QStringList{"add u-3"});
  }

  void forcedVoiceMoves() {
    QStringList joins;
    bool succeed = true;
    HubEventHooks& hooks = ctx()->hubEventHooks();
    hooks.activeVoiceChannelId = [] { return QStringLiteral("room-1"); };
    hooks.joinVoiceChannel = [&](const QString& to, std::function<void(bool)> done) {
      joins << to;
      done(succeed);
    };
    dispatch("VoiceChannelMoveRequested", {{"fromChannelId", "room-9"}, {"toChannelId", "room-2"}});
    QVERIFY(joins.isEmpty()); // not the user's room
    dispatch("VoiceChannelMoveRequested", {{"fromChannelId", "room-1"}, {"toChannelId", "room-2"}});
    QCOMPARE(joins, QStringList{"room-2"});
    QVERIFY(toasts().isEmpty());
    succeed = false;
    QTest::ignoreMessage(QtWarningMsg, "[signalr] forced voice move failed");
    dispatch("VoiceChannelMoveRequested", {{"fromChannelId", "room-1"}, {"toChannelId", "room-3"}});
    QCOMPARE(toasts(), QStringList{"The voice channel could not be changed."});
  }

  void voicePings() {
    QStringList refreshed;
    ctx()->hubEventHooks().refreshConversationVoiceParticipants = [&](const QString& id) { refreshed << id; };
    dispatch("ConversationVoicePingReceived",
             {{"conversationId", m_ids.weekendPlans}, {"actorUserId", adaId()}, {"actorDisplayName", "Ada"}});
    QVERIFY(toasts().isEmpty());
    QVERIFY(refreshed.isEmpty());
    dispatch(
        "ConversationVoicePingReceived",
        {{"conversationId", m_ids.weekendPlans}, {"actorUserId", brunoId()}, {"actorDisplayName", "  "}});
    dispatch("ConversationVoicePingReceived", {{"conversationId", m_ids.weekendPlans},
                                               {"actorUserId", brunoId()},
                                               {"actorDisplayName", " Bruno "},
                                               {"conversationName", "Weekend Plans"}});
    QCOMPARE(toasts(), (QStringList{"Unknown is inviting you to voice chat for voice chat",
                                    "Bruno is inviting you to voice chat for Weekend Plans"}));
    QCOMPARE(refreshed, (QStringList{m_ids.weekendPlans, m_ids.weekendPlans}));
  }

  void platformAccessRevokedSignsOut() {
    QVERIFY(awaitHub(ctx()->realtime()->startSignalR()).ok);
    dispatch("PlatformAccessRevoked", {});
    QTRY_VERIFY(!ctx()->authStore()->isAuthenticated());
    QCOMPARE(m_ada->status()->status(), QStringLiteral("disconnected"));
    QVERIFY(!m_ada->credentials.read(CredentialStore::accessTokenKey));
  }
};

QTEST_GUILESS_MAIN(HubEventsTest)
#include "tst_hub_events.moc"
