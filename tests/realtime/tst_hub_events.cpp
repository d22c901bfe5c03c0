// The hub's events and what they do to the client's state, signed in as ada against the demo service.
// Payloads are handed to the handlers as the connection would; where the service sends the event
// itself, it is made to.
#include "DemoService.h"
#include "core/api/ServerApi.h"
#include "core/hub/HubEvents.h"
#include "core/session/AuthStore.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/MessageStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/QuietReloaders.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceRosterStore.h"
#include "core/state/WorkspaceStore.h"

#include <QUuid>

using namespace murmela;
using namespace murmela::testing;

namespace {

// Gives the id of the server's first voice channel, or an empty string if it has none, which
// callers must check.
QString quietRoomOf(const ServerStore* servers, const QString& serverId) {
  for (const Channel& channel : servers->channels(serverId))
    if (channel.type == QLatin1String("voice"))
      return channel.id;
  return {};
}

// A fresh id keeps a payload from being taken for a repeat of an earlier one.
QString newId() {
  return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Builds a message payload with fixed author names and one fixed time. Tests that look at the
// names must set them afterwards, and two messages built here cannot be told apart by their time.
QJsonObject messageJson(const QString& id, const QString& channelId, const QString& authorId,
                        const QString& content) {
  return {{"id", id},
          {"channelId", channelId},
          {"authorId", authorId},
          {"authorDisplayName", "Someone"},
          {"authorUsername", "someone"},
          {"content", content},
          {"createdAt", "2026-01-01T10:00:00Z"},
          {"attachments", QJsonArray{}},
          {"reactions", QJsonArray{}}};
}

// Copies the match into *out and returns that address, so the result stays valid after a temporary
// list is gone. When nobody matches, *out keeps its old value, which is why callers verify the
// result before reading the entry.
const Member* memberOf(const QList<Member>& members, const QString& userId, Member* out) {
  for (const Member& m : members)
    if (m.userId == userId)
      return &(*out = m);
  return nullptr;
}

} // namespace

// One DemoService runs for the whole class, while init builds a new client for each test. Client
// state therefore starts fresh, but messages posted and channels created on the service are still
// there for later tests, so tests should look things up by id and not count what the service
// holds.
class HubEventsTest : public QObject {
  Q_OBJECT

  DemoService m_service;
  // Read once in initTestCase and shared by the tests, which do not change it.
  DemoIds m_ids;
  std::unique_ptr<TestClient> m_ada;
  // The hooks set in init write here in call order, so a test can compare the whole sequence. An
  // empty list proves that none of those hooks ran.
  QStringList m_hookCalls;

  // Valid only between init and cleanup, while m_ada exists.
  ClientContext* ctx() const { return m_ada->context(); }
  ServerStore* servers() const { return ctx()->servers(); }
  // Handlers run within this call, so local changes can be compared right after it. Effects that
  // need an answer from the service are waited for with QTRY_VERIFY.
  void dispatch(const QString& event, const QJsonObject& payload) {
    ctx()->hubEvents()->dispatch(event, payload);
  }
  // A missing name would give an empty id without any error; initTestCase rules that out for ada
  // and bruno.
  QString adaId() const { return m_ids.userIds.value("ada"); }
  QString brunoId() const { return m_ids.userIds.value("bruno"); }
  QStringList toasts() const {
    QStringList out;
    for (const ToastStore::Toast& t : ctx()->toasts()->toasts())
      out << t.message;
    return out;
  }

  // The newest of ada's notifications on the service, as the service sends it.
  QJsonObject newestNotification() const {
    // Takes the first entry of the list, so the post that causes the notification must be finished
    // before this is called.
    ServiceClient api(m_service.baseUrl());
    return api.get("/api/notifications", m_service.token("ada")).array().first().toObject();
  }
  // Sends a new request on each call, so QTRY_VERIFY can poll it until the client's own request
  // has gone through. A notification that is not listed counts as unread.
  bool readOnTheService(const QString& id) const {
    ServiceClient api(m_service.baseUrl());
    for (const QJsonValue& n : api.get("/api/notifications", m_service.token("ada")).array())
      if (n.toObject().value("id").toString() == id)
        return n.toObject().value("isRead").toBool();
    return false;
  }

  // Ada with the lounge open on #general, its structure loaded and its groups joined.
  void openLounge() {
    // Opening the server must also select #general, since later checks compare against it.
    QVERIFY(m_ada->openServer(m_ids.lounge));
    QCOMPARE(servers()->activeChannelId(), m_ids.general);
    // The join is awaited so that the joined channel is already settled when a test asks whether
    // it was left or kept.
    QVERIFY(awaitHub(ctx()->realtime()->joinChannel(m_ids.general)).ok);
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_service.start());
    m_ids = m_service.ids();
    // The ids come out of hash lookups that give an empty string for an unknown name. Checking
    // here stops the run early, before tests send payloads with empty user ids.
    QVERIFY(!adaId().isEmpty() && !brunoId().isEmpty());
  }

  // Qt Test runs this before each test function and skips the test if it fails here, so tests can
  // rely on ada being signed in.
  void init() {
    m_hookCalls.clear();
    m_ada = std::make_unique<TestClient>(m_service.baseUrl());
    QVERIFY(m_ada->signIn("ada"));
    // Stands in for the voice layer by recording the calls. activeVoiceChannelId is left to each
    // test, because it decides whether an event concerns the room the user is in.
    HubEventHooks& hooks = ctx()->hubEventHooks();
    hooks.leaveVoiceChannel = [this] { m_hookCalls << "leaveVoice"; };
    // Writes the lounge by name, since its id is not known in advance. The flag is formatted as a
    // number, so muting the lounge gives "syncMute lounge 1".
    hooks.syncServerVoiceMuteState = [this](const QString& serverId, bool muted) {
      m_hookCalls
          << QStringLiteral("syncMute %1 %2").arg(serverId == m_ids.lounge ? "lounge" : serverId).arg(muted);
    };
    hooks.addVoiceParticipant = [this](const VoiceParticipant& p) { m_hookCalls << "add " + p.displayName; };
    hooks.removeVoiceParticipant = [this](const QString& userId) { m_hookCalls << "remove " + userId; };
  }
  // Dropping the client drops its hooks too, some of which refer to locals of the test that has
  // just ended.
  void cleanup() { m_ada.reset(); }

  // Only the user's own active ban takes the server away; then the voice room, the channel group and
  // the server group are left and the server is gone with its selection.
  void banEvents_data() {
    QTest::addColumn<QString>("who");
    QTest::addColumn<bool>("isActive");
    QTest::addColumn<bool>("departs");
    // The first two rows each miss one of the two conditions, the right user or an active ban;
    // only the last meets both.
    QTest::newRow("another user banned") << "bruno" << true << false;
    QTest::newRow("own ban lifted") << "ada" << false << false;
    QTest::newRow("own ban") << "ada" << true << true;
  }
  void banEvents() {
    QFETCH(QString, who);
    QFETCH(bool, isActive);
    QFETCH(bool, departs);
    openLounge();
    // A real voice room of the lounge is needed, because the voice room is left only if it belongs
    // to the server that goes away.
    const QString quietRoom = quietRoomOf(servers(), m_ids.lounge);
    QVERIFY(!quietRoom.isEmpty());
    ctx()->hubEventHooks().activeVoiceChannelId = [quietRoom] { return quietRoom; };

    dispatch("ServerBanStateChanged",
             {{"serverId", m_ids.lounge}, {"userId", m_ids.userIds.value(who)}, {"isActive", isActive}});
    // Each comparison uses departs as the expected value, so the same lines check that the server
    // is gone in one row and untouched in the others.
    QCOMPARE(servers()->server(m_ids.lounge) == nullptr, departs);
    QCOMPARE(servers()->activeServerId().isEmpty(), departs);
    QCOMPARE(m_hookCalls, departs ? QStringList{"leaveVoice"} : QStringList{});
    // The desired servers change at once. The joined ones follow when the hub has answered, hence
    // the waiting checks below.
    QCOMPARE(ctx()->realtime()->desiredServerIds().contains(m_ids.lounge), !departs);
    if (departs) {
      QTRY_VERIFY(ctx()->realtime()->joinedChannelId().isEmpty());
      QTRY_VERIFY(ctx()->realtime()->joinedServerIds().isEmpty());
      QVERIFY(servers()->channels(m_ids.lounge).isEmpty());
    } else {
      // For a ban that does not concern the user, the channel group joined in openLounge must
      // still be held.
      QCOMPARE(ctx()->realtime()->joinedChannelId(), m_ids.general);
    }
  }

  // Removed from a server while sitting in another server's voice room: the room stays.
  void serverRemovedLeavesVoiceOnlyWhenTheRoomIsThere() {
    openLounge();
    // This id matches no channel of the lounge, so the leaveVoice hook must stay silent, unlike in
    // banEvents where the room is the lounge's own.
    ctx()->hubEventHooks().activeVoiceChannelId = [] { return QStringLiteral("some-other-room"); };
    dispatch("ServerRemoved", {{"serverId", m_ids.lounge}});
    QVERIFY(!servers()->server(m_ids.lounge));
    QVERIFY(m_hookCalls.isEmpty());
  }

  // The service announces a structure change to the server's group; the client reads the server again.
  void aLayoutChangeReloadsTheStructure() {
    openLounge();
    // Nothing is dispatched by hand here. The channel is created over REST, and the event has to
    // come back through the hub group that openLounge joined.
    ServiceClient api(m_service.baseUrl());
    const QString token = m_service.token("ada");
    const Reply created = api.post("/api/servers/" + m_ids.lounge + "/channels",
                                   QJsonObject{{"name", "announcements"}, {"type", "text"}}, token);
    QCOMPARE(created.status, 201);
    const QString id = created.object().value("id").toString();
    // Event and reload both arrive through the event loop, so the new channel is polled for by its
    // id.
    QTRY_VERIFY(std::any_of(servers()->channels(m_ids.lounge).cbegin(),
                            servers()->channels(m_ids.lounge).cend(),
                            [&](const Channel& c) { return c.id == id; }));
    // The reload replaces the structure but must not move the user to another channel.
    QCOMPARE(servers()->activeChannelId(), m_ids.general);
  }

  void memberStateEvents() {
    openLounge();
    Member entry;
    // The payload names no user: a mute state without a userId applies to the signed-in user, so
    // ada's own entry is the one to look at. The voice layer is told as well, through
    // syncServerVoiceMuteState.
    dispatch("ServerMuteStateChanged", {{"serverId", m_ids.lounge}, {"isMuted", true}});
    QVERIFY(memberOf(servers()->members(m_ids.lounge), adaId(), &entry));
    QVERIFY(entry.isMuted);
    QCOMPARE(m_hookCalls, QStringList{"syncMute lounge 1"});
    // A text mute sets its own flag; unlike the voice mute it is not expected to reach a hook.
    dispatch("ServerTextMuteStateChanged", {{"serverId", m_ids.lounge}, {"isTextMuted", true}});
    QVERIFY(memberOf(servers()->members(m_ids.lounge), adaId(), &entry));
    QVERIFY(entry.isTextMuted);

    const QString until = "2030-01-01T00:00:00Z";
    // This event does name its user, so bruno's entry changes although ada is signed in. The new
    // value is looked up in the member directory and its removal in the member list, which covers
    // both views.
    dispatch("ServerTimeoutStateChanged",
             {{"serverId", m_ids.lounge}, {"userId", brunoId()}, {"timedOutUntil", until}});
    QVERIFY(memberOf(servers()->memberDirectory(m_ids.lounge), brunoId(), &entry));
    QCOMPARE(entry.timedOutUntil, std::optional<QString>(until));
    // An explicit null ends the timeout and must leave the optional empty, not holding an empty
    // string.
    dispatch("ServerTimeoutStateChanged",
             {{"serverId", m_ids.lounge}, {"userId", brunoId()}, {"timedOutUntil", QJsonValue::Null}});
    QVERIFY(memberOf(servers()->members(m_ids.lounge), brunoId(), &entry));
    QVERIFY(!entry.timedOutUntil);

    // A known status is set first, so that the next step can show a change and not just a default.
    dispatch("PresenceChanged", {{"userId", brunoId()}, {"status", "dnd"}});
    QVERIFY(memberOf(servers()->members(m_ids.lounge), brunoId(), &entry));
    QCOMPARE(entry.status, QStringLiteral("dnd"));
    // A status the client does not know becomes "offline"; it neither keeps the earlier "dnd" nor
    // passes the raw text on.
    dispatch("PresenceChanged", {{"userId", brunoId()}, {"status", "away-ish"}});
    QVERIFY(memberOf(servers()->members(m_ids.lounge), brunoId(), &entry));
    QCOMPARE(entry.status, QStringLiteral("offline"));
  }

  // A new message counts as unread unless the user wrote it or reads along at the bottom of it.
  void newMessagesAndUnreadCounts_data() {
    // An empty viewport means that no viewport state is reported at all, which is not the same as
    // a channel reported as scrolled up.
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("viewport");
    QTest::addColumn<bool>("atBottom");
    QTest::addColumn<bool>("counted");
    QTest::newRow("own message, channel not on screen") << "ada"
                                                        << "" << false << false;
    QTest::newRow("own message, scrolled up") << "ada"
                                              << "general" << false << false;
    QTest::newRow("channel not on screen") << "bruno"
                                           << "" << false << true;
    QTest::newRow("on screen at the bottom") << "bruno"
                                             << "general" << true << false;
    QTest::newRow("on screen, scrolled up") << "bruno"
                                            << "general" << false << true;
    // Being at the bottom helps only for the channel that is on screen: with #random in view,
    // messages in #general still count.
    QTest::newRow("another channel at the bottom") << "bruno"
                                                   << "random" << true << true;
  }
  void newMessagesAndUnreadCounts() {
    QFETCH(QString, author);
    QFETCH(QString, viewport);
    QFETCH(bool, atBottom);
    QFETCH(bool, counted);
    ReadStateStore* reads = ctx()->readStates();
    if (!viewport.isEmpty())
      reads->setViewportState(viewport == "general" ? m_ids.general : m_ids.random, atBottom);
    // Three events carry two ids. The repeat of the first must be ignored, so the list ends with 2
    // messages, and the unread count with 2 and not 3.
    const QString first = newId(), second = newId();
    dispatch("NewMessage", messageJson(first, m_ids.general, m_ids.userIds.value(author), "one"));
    dispatch("NewMessage", messageJson(first, m_ids.general, m_ids.userIds.value(author), "one")); // again
    dispatch("NewMessage", messageJson(second, m_ids.general, m_ids.userIds.value(author), "two"));
    const QList<Message> listed = ctx()->messages()->messages(m_ids.general);
    QCOMPARE(listed.size(), 2);
    // Both messages have the same createdAt, so this also checks that equal times keep the order
    // of arrival.
    QCOMPARE(listed.at(0).id, first);
    QCOMPARE(reads->unreadCount(m_ids.general), counted ? 2 : 0);
    // The marker stays on the first unread message when the second arrives. When nothing was
    // counted there is no marker at all.
    QCOMPARE(reads->markers(m_ids.general).firstUnreadMessageId,
             counted ? std::optional<QString>(first) : std::nullopt);
  }

  void messageEditsReactionsAndDeletes() {
    MessageStore* messages = ctx()->messages();
    const QString id = newId();
    dispatch("NewMessage", messageJson(id, m_ids.general, brunoId(), "hello"));
    // The update carries an id the store has never seen. The size check further down would give 2
    // if it were inserted.
    dispatch("MessageUpdated", messageJson(newId(), m_ids.general, brunoId(), "not loaded, not added"));
    QJsonObject edited = messageJson(id, m_ids.general, brunoId(), "hello, edited");
    edited["editedAt"] = "2026-01-01T10:01:00Z";
    dispatch("MessageUpdated", edited);
    QCOMPARE(messages->messages(m_ids.general).size(), 1);
    QCOMPARE(messages->message(m_ids.general, id)->content, QStringLiteral("hello, edited"));
    // The event carries the message's reaction list with totals already summed: one entry with
    // count 2 gives a list of size 1, not 2.
    dispatch("MessageReactionUpdated",
             {{"channelId", m_ids.general},
              {"messageId", id},
              {"reactions", QJsonArray{QJsonObject{
                                {"key", "u:👍"}, {"kind", "unicode"}, {"unicodeEmoji", "👍"}, {"count", 2}}}}});
    QCOMPARE(messages->message(m_ids.general, id)->reactions.size(), 1);
    QCOMPARE(messages->message(m_ids.general, id)->reactions.first().count, 2);
    // After this the channel must be empty, which again shows that the update with the unknown id
    // left nothing behind.
    dispatch("MessageDeleted", {{"channelId", m_ids.general}, {"messageId", id}});
    QVERIFY(messages->messages(m_ids.general).isEmpty());
  }

  void conversationEvents() {
    ConversationStore* conversations = ctx()->conversations();
    // A conversation message has the same fields as a channel message, except that conversationId
    // takes the place of channelId.
    QJsonObject message = messageJson(newId(), QString(), brunoId(), "in the group");
    message.remove("channelId");
    message["conversationId"] = m_ids.weekendPlans;
    dispatch("ConversationMessageCreated", message);
    dispatch("ConversationMessageCreated", message); // the sender's copy came first: ignored
    QCOMPARE(conversations->messages(m_ids.weekendPlans).size(), 1);
    // The id stays the same and only the content changes, so the update must find the message
    // already listed.
    message["content"] = "in the group, edited";
    dispatch("ConversationMessageUpdated", message);
    QCOMPARE(conversations->messages(m_ids.weekendPlans).first().content,
             QStringLiteral("in the group, edited"));
    dispatch("ConversationMessageReactionUpdated",
             {{"conversationId", m_ids.weekendPlans},
              {"messageId", message["id"]},
              {"reactions", QJsonArray{QJsonObject{
                                {"key", "u:🎉"}, {"kind", "unicode"}, {"unicodeEmoji", "🎉"}, {"count", 1}}}}});
    QCOMPARE(conversations->messages(m_ids.weekendPlans).first().reactions.size(), 1);
    dispatch("ConversationMessageDeleted",
             {{"conversationId", m_ids.weekendPlans}, {"messageId", message["id"]}});
    QVERIFY(conversations->messages(m_ids.weekendPlans).isEmpty());

    // A changed conversation is read again from the service.
    QVERIFY(!conversations->summary(m_ids.weekendPlans));
    // The event carries nothing but the id, so the name checked below can only have come from the
    // service.
    dispatch("ConversationUpdated", {{"conversationId", m_ids.weekendPlans}});
    QTRY_VERIFY(conversations->summary(m_ids.weekendPlans));
    QCOMPARE(conversations->summary(m_ids.weekendPlans)->name, std::optional<QString>("Weekend Plans"));
  }

  // The notification for the channel on screen is read at once: marked on the service, never listed.
  void notificationForTheOpenChannel() {
    ServiceClient api(m_service.baseUrl());
    // Bruno mentions ada over REST to get a record the service really holds. A made-up id would do
    // for the local checks, but could not be seen as marked read on the service.
    api.post("/api/channels/" + m_ids.general + "/messages",
             QJsonObject{{"content", QStringLiteral("<@%1> look at this").arg(adaId())}},
             m_service.token("bruno"));
    const QJsonObject record = newestNotification();
    QCOMPARE(record.value("channelId").toString(), m_ids.general);
    QVERIFY(!record.value("isRead").toBool());
    int offered = 0;
    ctx()->hubEventHooks().offerDesktopNotification = [&](const Notification&) { ++offered; };

    // Set before the dispatch, because the handler decides by the channel that is active when the
    // event arrives.
    servers()->setActiveChannel(m_ids.general);
    dispatch("NotificationCreated", record);
    QVERIFY(ctx()->notifications()->notifications().isEmpty());
    QCOMPARE(ctx()->notifications()->unreadCount(), 0);
    // The local state is settled at once, while marking on the service takes a request of its own
    // and has to be waited for.
    QTRY_VERIFY(readOnTheService(record.value("id").toString()));
    // Checked after the wait, so that a desktop notification offered late would be counted too.
    QCOMPARE(offered, 0);
  }

  // A server opened for the first time puts its first text channel on stage without an active channel.
  void notificationForTheTextChannelOnStage() {
    ServiceClient api(m_service.baseUrl());
    // Called twice, so that each half of the test has its own unread record from the service.
    const auto mentionAda = [&] {
      api.post("/api/channels/" + m_ids.general + "/messages",
               QJsonObject{{"content", QStringLiteral("<@%1> over here").arg(adaId())}},
               m_service.token("bruno"));
      return newestNotification();
    };
    // Clears the active channel and sets just the text channel, so the handler has to use the
    // latter to see that #general is in view.
    servers()->setActiveChannel(QString());
    servers()->setActiveTextChannel(m_ids.general);
    // The text channel counts as in view only while the server workspace is showing.
    ctx()->workspace()->setActiveWorkspace(WorkspaceStore::server);
    const QJsonObject onStage = mentionAda();
    dispatch("NotificationCreated", onStage);
    QVERIFY(ctx()->notifications()->notifications().isEmpty());
    QTRY_VERIFY(readOnTheService(onStage.value("id").toString()));

    // In the home space no channel is in view: the mention is kept for the user.
    ctx()->workspace()->setActiveWorkspace(WorkspaceStore::friends);
    // The text channel is still set from before; just the workspace has changed. That alone must
    // turn a mention that was read at once into one that is listed and unread.
    const QJsonObject atHome = mentionAda();
    dispatch("NotificationCreated", atHome);
    QCOMPARE(ctx()->notifications()->notifications().size(), 1);
    QCOMPARE(ctx()->notifications()->unreadCount(), 1);
  }

  void notificationForTheOpenConversation() {
    NotificationStore* notifications = ctx()->notifications();
    // This record exists in the client alone, so its read mark is checked locally, while the one
    // bruno causes below is checked on the service.
    QJsonObject earlier{{"id", newId()},
                        {"type", "conversation_message_received"},
                        {"conversationId", m_ids.weekendPlans},
                        {"title", "t"},
                        {"body", "b"},
                        {"isRead", false},
                        {"createdAt", "2026-01-01T09:00:00Z"}};
    dispatch("NotificationCreated", earlier); // nothing open yet: listed
    QCOMPARE(notifications->unreadCount(), 1);

    ServiceClient api(m_service.baseUrl());
    // A plain message is enough to notify the members of a conversation; no mention is needed as
    // in a channel.
    api.post("/api/conversations/" + m_ids.weekendPlans + "/messages",
             QJsonObject{{"content", "see you at 9"}}, m_service.token("bruno"));
    const QJsonObject record = newestNotification();
    QCOMPARE(record.value("conversationId").toString(), m_ids.weekendPlans);
    // Opened after the earlier notification was listed and before the new one is dispatched, so
    // that the handler meets one old unread entry and one new record for the same conversation.
    ctx()->conversations()->setActiveConversation(m_ids.weekendPlans);
    dispatch("NotificationCreated", record);
    // The new record is not added, so the single entry is the earlier one. With that marked as
    // read the unread count falls from 1 to 0.
    QCOMPARE(notifications->notifications().size(), 1);
    QVERIFY(notifications->notifications().first().isRead); // the conversation's earlier one too
    QCOMPARE(notifications->unreadCount(), 0);
    QTRY_VERIFY(readOnTheService(record.value("id").toString()));
  }

  void notificationsElsewhereAreListedAndOffered() {
    NotificationStore* notifications = ctx()->notifications();
    QList<Notification> offered;
    ctx()->hubEventHooks().offerDesktopNotification = [&](const Notification& n) { offered << n; };
    // Another channel is open, so the mention in #general is not in view and goes the normal way:
    // listed, counted and offered once.
    servers()->setActiveChannel(m_ids.random);
    QJsonObject mention{{"id", newId()},
                        {"type", "user_tagged"},
                        {"channelId", m_ids.general},
                        {"actor", QJsonObject{{"userId", brunoId()}, {"displayName", "Bruno"}}},
                        {"title", "Bruno mentioned you"},
                        {"body", "look"},
                        {"isRead", false},
                        {"createdAt", "2026-01-01T09:00:00Z"}};
    dispatch("NotificationCreated", mention);
    QCOMPARE(notifications->notifications().size(), 1);
    QCOMPARE(notifications->unreadCount(), 1);
    QCOMPARE(offered.size(), 1);
    // The service's "user_tagged" reaches the hook under the client's own type name, so code
    // behind the hook must compare with "channelTag".
    QCOMPARE(offered.first().type, QStringLiteral("channelTag"));

    // One the user caused is dropped.
    QJsonObject own = mention;
    // A new id makes sure that the record is dropped because of its actor and not as a repeat of
    // the first one.
    own["id"] = newId();
    own["actor"] = QJsonObject{{"userId", adaId()}};
    dispatch("NotificationCreated", own);
    QCOMPARE(notifications->notifications().size(), 1);
    QCOMPARE(offered.size(), 1);

    // A friend request also reads the friends overview again.
    QVERIFY(!ctx()->friends()->overviewLoaded());
    // The payload has neither actor nor body, and must still be listed: the unread count goes from
    // 1 to 2.
    dispatch("NotificationCreated", {{"id", newId()},
                                     {"type", "friend_request_received"},
                                     {"title", "t"},
                                     {"isRead", false},
                                     {"createdAt", "2026-01-01T11:00:00Z"}});
    QCOMPARE(notifications->unreadCount(), 2);
    QTRY_VERIFY(ctx()->friends()->overviewLoaded());

    // A count that is not a number becomes 0 and does not spoil the rest of the payload: the tag
    // count of 3 is still taken.
    dispatch("NotificationCountsUpdated",
             {{"unreadCount", "many"}, {"channelTagCounts", QJsonObject{{m_ids.general, 3}}}});
    QCOMPARE(notifications->unreadCount(), 0);
    QCOMPARE(notifications->tagCount(m_ids.general), 3);
    // The count is taken from the service as it stands. It reads 7 while the list still holds 2,
    // since the list need not contain every unread notification.
    dispatch("NotificationCountsUpdated", {{"unreadCount", 7}, {"channelTagCounts", QJsonObject{}}});
    QCOMPARE(notifications->unreadCount(), 7);
    QCOMPARE(notifications->notifications().size(), 2);
  }

  // A profile change reaches every list that shows the user; a username only when one is sent.
  void profileUpdates_data() {
    // Undefined stands for a payload without the field and Null for one that sends it empty. Both
    // must keep the old name.
    QTest::addColumn<QJsonValue>("username");
    QTest::addColumn<QString>("expectedUsername");
    QTest::newRow("without username") << QJsonValue(QJsonValue::Undefined) << "bruno";
    QTest::newRow("null username") << QJsonValue(QJsonValue::Null) << "bruno";
    QTest::newRow("with username") << QJsonValue("bruno.b") << "bruno.b";
  }
  void profileUpdates() {
    QFETCH(QJsonValue, username);
    QFETCH(QString, expectedUsername);
    // The profile is shown in four places, and each has to be filled before the event: server
    // members here, then friends, a message and a voice roster.
    openLounge();
    auto overview = ctx()->quietReloaders()->reloadFriendsOverview();
    QVERIFY(await(overview));
    QVERIFY(ctx()->friends()->findFriend(brunoId()));
    const QString messageId = newId();
    QJsonObject message = messageJson(messageId, m_ids.general, brunoId(), "hi");
    // messageJson writes "someone" as the username. It is set to the real one, so that the rows
    // without a new username can expect "bruno" here as in the other lists.
    message["authorUsername"] = "bruno";
    dispatch("NewMessage", message);
    ctx()->voiceRosters()->upsertChannelParticipant("room-1",
                                                    VoiceParticipant::reported(brunoId(), "Bruno", {}));

    QJsonObject update{{"userId", brunoId()}, {"displayName", "Bruno B."}, {"avatarUrl", QJsonValue::Null}};
    // Leaves the key out for the undefined row, so the handler sees a payload without a username.
    if (!username.isUndefined())
      update["username"] = username;
    dispatch("UserProfileUpdated", update);

    Member entry;
    QVERIFY(memberOf(servers()->members(m_ids.lounge), brunoId(), &entry));
    QCOMPARE(entry.displayName, QStringLiteral("Bruno B."));
    QCOMPARE(entry.username, expectedUsername);
    // Looked up after the dispatch, so that the checks read the message as the store holds it now.
    const Message* authored = ctx()->messages()->message(m_ids.general, messageId);
    QCOMPARE(authored->authorDisplayName, QStringLiteral("Bruno B."));
    QCOMPARE(authored->authorUsername, expectedUsername);
    QCOMPARE(ctx()->friends()->findFriend(brunoId())->user.displayName, QStringLiteral("Bruno B."));
    QCOMPARE(ctx()->friends()->findFriend(brunoId())->user.username, expectedUsername);
    QCOMPARE(ctx()->voiceRosters()->channelParticipants("room-1").first().displayName,
             QStringLiteral("Bruno B."));
    // Someone else's profile leaves the signed-in user's record alone.
    QCOMPARE(ctx()->authStore()->user()->displayName, QStringLiteral("Ada Lovelace"));
  }

  // The update sends no username, so "ada" must survive while the display name and avatar are
  // replaced in the signed-in user's record.
  void ownProfileUpdateRewritesTheStoredUser() {
    dispatch("UserProfileUpdated",
             {{"userId", adaId()}, {"displayName", "Ada L."}, {"avatarUrl", "https://cdn.test/a.png"}});
    QCOMPARE(ctx()->authStore()->user()->displayName, QStringLiteral("Ada L."));
    QCOMPARE(ctx()->authStore()->user()->username, QStringLiteral("ada"));
    QCOMPARE(ctx()->authStore()->user()->avatarUrl, std::optional<QString>("https://cdn.test/a.png"));
  }

  void friendEvents() {
    openLounge();
    FriendsStore* friends = ctx()->friends();
    // The overview must be loaded first, or there would be no friend entry for the presence event
    // to change.
    auto overview = ctx()->quietReloaders()->reloadFriendsOverview();
    QVERIFY(await(overview));
    // One event has to reach two stores: the friend's entry and the same user's entry in the open
    // server's member list.
    dispatch("FriendPresenceChanged", {{"userId", brunoId()}, {"status", "idle"}});
    QCOMPARE(friends->findFriend(brunoId())->user.status, QStringLiteral("idle"));
    Member entry;
    QVERIFY(memberOf(servers()->members(m_ids.lounge), brunoId(), &entry));
    QCOMPARE(entry.status, QStringLiteral("idle"));

    // Removed locally at once; the overview read afterwards is the service's word.
    dispatch("FriendshipRemoved", {{"userId", brunoId()}});
    QVERIFY(!friends->findFriend(brunoId()));
    QTRY_VERIFY(friends->findFriend(brunoId())); // still friends on the service

    // Empties the summaries, so that the conversation can only come back by being read again from
    // the service.
    ctx()->conversations()->setConversationSummaries({});
    // The friendship payload points to the direct conversation by id, and that id is what makes
    // the client load its summary.
    dispatch("FriendshipUpdated", {{"id", newId()}, {"directConversationId", m_ids.adaBrunoDirect}});
    QTRY_VERIFY(ctx()->conversations()->summary(m_ids.adaBrunoDirect));
  }

  void voiceRosters() {
    VoiceRosterStore* rosters = ctx()->voiceRosters();
    // Without a displayName the user id is shown in its place, so the expected participant has
    // "u-1" twice.
    dispatch("VoiceStateChanged", {{"action", "joined"}, {"channelId", "room-1"}, {"userId", "u-1"}});
    QCOMPARE(rosters->channelParticipants("room-1"),
             QList<VoiceParticipant>{VoiceParticipant::reported("u-1", "u-1", std::nullopt)});
    // The same user joins again with full details. The entry is replaced, not added, so the size
    // stays 1 and the name becomes "Una".
    dispatch("VoiceStateChanged", {{"action", "joined"},
                                   {"channelId", "room-1"},
                                   {"userId", "u-1"},
                                   {"displayName", "Una"},
                                   {"avatarUrl", "https://cdn.test/u.png"}});
    QCOMPARE(rosters->channelParticipants("room-1").size(), 1);
    QCOMPARE(rosters->channelParticipants("room-1").first().displayName, QStringLiteral("Una"));
    QVERIFY(m_hookCalls.isEmpty()); // not the user's room

    // From here on room-1 is the room the user is in, so roster changes there are passed to the
    // voice hooks as well.
    ctx()->hubEventHooks().activeVoiceChannelId = [] { return QStringLiteral("room-1"); };
    dispatch("VoiceStateChanged",
             {{"action", "joined"}, {"channelId", "room-1"}, {"userId", "u-2"}, {"displayName", "Vic"}});
    dispatch("VoiceStateChanged", {{"action", "left"}, {"channelId", "room-1"}, {"userId", "u-1"}});
    QCOMPARE(rosters->channelParticipants("room-1").size(), 1);
    // Una's removal is reported by user id and Vic's arrival by name, in the order the events
    // came.
    QCOMPARE(m_hookCalls, (QStringList{"add Vic", "remove u-1"}));

    m_hookCalls.clear();
    // Calls in conversations are matched through a hook of their own, separate from the voice
    // channel's.
    ctx()->hubEventHooks().activeVoiceConversationId = [] { return QStringLiteral("call-1"); };
    dispatch("ConversationVoiceStateChanged",
             {{"action", "joined"}, {"conversationId", "call-1"}, {"userId", "u-3"}});
    // Both calls get their roster entry, but only call-1 is the user's, so a single "add" follows.
    // It shows "u-3" because no name was sent.
    dispatch("ConversationVoiceStateChanged",
             {{"action", "joined"}, {"conversationId", "call-2"}, {"userId", "u-4"}});
    QCOMPARE(rosters->conversationParticipants("call-1").size(), 1);
    QCOMPARE(rosters->conversationParticipants("call-2").size(), 1);
    QCOMPARE(m_hookCalls, QStringList{"add u-3"});
  }

  void forcedVoiceMoves() {
    QStringList joins;
    // The hook below reads this by reference, so changing it later makes the next move fail
    // without setting the hook again.
    bool succeed = true;
    HubEventHooks& hooks = ctx()->hubEventHooks();
    hooks.activeVoiceChannelId = [] { return QStringLiteral("room-1"); };
    // Calls done before it returns, so the outcome of a move, including a toast, can be checked
    // straight after the dispatch.
    hooks.joinVoiceChannel = [&](const QString& to, std::function<void(bool)> done) {
      joins << to;
      done(succeed);
    };
    dispatch("VoiceChannelMoveRequested", {{"fromChannelId", "room-9"}, {"toChannelId", "room-2"}});
    QVERIFY(joins.isEmpty()); // not the user's room
    // The room being left matches the active one, so the client joins the target. A move that
    // succeeds shows no toast.
    dispatch("VoiceChannelMoveRequested", {{"fromChannelId", "room-1"}, {"toChannelId", "room-2"}});
    QCOMPARE(joins, QStringList{"room-2"});
    QVERIFY(toasts().isEmpty());
    succeed = false;
    // Has to come before the dispatch that logs it. Qt Test also fails the test if the announced
    // warning does not appear.
    QTest::ignoreMessage(QtWarningMsg, "[signalr] forced voice move failed");
    dispatch("VoiceChannelMoveRequested", {{"fromChannelId", "room-1"}, {"toChannelId", "room-3"}});
    QCOMPARE(toasts(), QStringList{"The voice channel could not be changed."});
  }

  void voicePings() {
    QStringList refreshed;
    ctx()->hubEventHooks().refreshConversationVoiceParticipants = [&](const QString& id) { refreshed << id; };
    // A ping the user sent comes back to them as well, and must cause neither a toast nor a
    // refresh.
    dispatch("ConversationVoicePingReceived",
             {{"conversationId", m_ids.weekendPlans}, {"actorUserId", adaId()}, {"actorDisplayName", "Ada"}});
    QVERIFY(toasts().isEmpty());
    QVERIFY(refreshed.isEmpty());
    // A name of blanks counts as missing and becomes "Unknown"; without a conversation name the
    // text falls back to "voice chat".
    dispatch(
        "ConversationVoicePingReceived",
        {{"conversationId", m_ids.weekendPlans}, {"actorUserId", brunoId()}, {"actorDisplayName", "  "}});
    // The blanks around the name are trimmed for the toast, so " Bruno " appears as "Bruno".
    dispatch("ConversationVoicePingReceived", {{"conversationId", m_ids.weekendPlans},
                                               {"actorUserId", brunoId()},
                                               {"actorDisplayName", " Bruno "},
                                               {"conversationName", "Weekend Plans"}});
    QCOMPARE(toasts(), (QStringList{"Unknown is inviting you to voice chat for voice chat",
                                    "Bruno is inviting you to voice chat for Weekend Plans"}));
    // Both of bruno's pings refresh the participants, so a missing name does not stop the refresh.
    QCOMPARE(refreshed, (QStringList{m_ids.weekendPlans, m_ids.weekendPlans}));
  }

  void platformAccessRevokedSignsOut() {
    // The connection must be up first, or the "disconnected" status checked below would not show
    // that signing out closed it.
    QVERIFY(awaitHub(ctx()->realtime()->startSignalR()).ok);
    dispatch("PlatformAccessRevoked", {});
    // Signing out finishes through the event loop. Once it has, the hub must be down and the
    // access token gone from the credential store, so the session cannot be picked up from there
    // again.
    QTRY_VERIFY(!ctx()->authStore()->isAuthenticated());
    QCOMPARE(m_ada->status()->status(), QStringLiteral("disconnected"));
    QVERIFY(!m_ada->credentials().read(CredentialStore::accessTokenKey));
  }
};

// Runs with a core application and no window system, which still gives the event loop that the hub
// and network need.
QTEST_GUILESS_MAIN(HubEventsTest)
#include "tst_hub_events.moc"
