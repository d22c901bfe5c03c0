/*
 * Starts a real service process and drives it as several users at once, over its HTTP API and over
 * hub connections that receive pushed events. A typical test opens a hub first, makes an HTTP call
 * as one user, waits for the event on another user's hub, and then reads the stored state back
 * over HTTP. One process and four accounts are created up front and shared, so what one test
 * leaves behind is seen by the next. Tests that need a clean set of relationships register
 * accounts of their own, and the seeding test runs a separate process.
 */
#include "HubTestClient.h"
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QTest>

using namespace murmela::testing;

namespace {

// A missing event gives an empty object, as does an event with no arguments, because
// QJsonArray::at() past the end yields an undefined value. The caller's comparison then fails on
// an empty string instead of dereferencing an empty optional.
QJsonObject firstArgument(const std::optional<QJsonObject>& message) {
  return message ? message->value("arguments").toArray().at(0).toObject() : QJsonObject{};
}

} // namespace

// Friends, blocks, direct and group conversations and the notification centre, against the real service.
class ServiceSocialTest : public QObject {
  Q_OBJECT
private slots:
  // Qt Test runs this before the test slots and skips them if it fails. The client is built only
  // after start() has succeeded, because it takes its base URL from the running process. The
  // process output serves as the failure message.
  void initTestCase() {
    QVERIFY2(m_service.start(), qPrintable(m_service.output()));
    m_api = std::make_unique<ServiceClient>(m_service.baseUrl());
    m_ann = m_api->registerUser("ann");
    m_ben = m_api->registerUser("ben");
    m_cat = m_api->registerUser("cat");
    m_dan = m_api->registerUser("dan");
  }

  // Must run before the tests that give Ann or Ben further notifications. It expects Ann's list to
  // be empty and Ben's unread count to be exactly 1, then 2, and friendRequestAcceptRemove later
  // gives Ann a notification in the same service.
  void mentionsBecomeNotificationsOnlyTheirOwnerCanRead() {
    Scenario world(*m_api);
    const ServerSetup server = world.createServer(m_ann);
    QCOMPARE(world.join(server, m_ann, m_ben), 200);
    HubTestClient benHub;
    // Ben's hub is opened before Ann writes, so the events her message causes arrive on a
    // connection that already exists.
    QVERIFY(benHub.open(m_service.baseUrl(), m_ben.accessToken));
    QVERIFY(benHub.handshake());

    // The mention is written as <@userId> inside the content. The returned message id is kept so
    // that the notification can be tied to this very message.
    const QString first = world.sendMessage(server.textChannelId, m_ann, "Hi <@" + m_ben.userId + ">");
    const auto created = benHub.waitFor(1, "NotificationCreated");
    QVERIFY(created);
    const QJsonObject record = created->value("arguments").toArray().at(0).toObject();
    QCOMPARE(record.value("type").toString(), QString("user_tagged"));
    QCOMPARE(record.value("messageId").toString(), first);
    QCOMPARE(record.value("channelName").toString(), QString("general"));
    QCOMPARE(record.value("actor").toObject().value("userId").toString(), m_ann.userId);
    // The new count is pushed as an event of its own beside the notification, so a client can
    // update a badge without asking for it. After one mention it must be 1.
    const auto counts = benHub.waitFor(1, "NotificationCountsUpdated");
    QVERIFY(counts);
    QCOMPARE(counts->value("arguments").toArray().at(0).toObject().value("unreadCount").toInt(), 1);

    world.sendMessage(server.textChannelId, m_ann, "Again <@" + m_ben.userId + ">");
    const QJsonArray list = m_api->get("/api/notifications", m_ben.accessToken).array();
    QCOMPARE(list.size(), 2);
    QCOMPARE(m_api->get("/api/notifications/unread-count", m_ben.accessToken)
                 .object()
                 .value("unreadCount")
                 .toInt(),
             2);
    // Tag counts are grouped by channel, not by message: two mentions in the same channel give one
    // row with a count of 2.
    const QJsonArray tags = m_api->get("/api/notifications/channel-tag-counts", m_ben.accessToken).array();
    QCOMPARE(tags.size(), 1);
    QCOMPARE(tags.at(0).toObject().value("count").toInt(), 2);
    QVERIFY(m_api->get("/api/notifications", m_ann.accessToken).array().isEmpty());

    // Another user naming Ben's notification id changes nothing for Ben.
    const QString id = list.at(0).toObject().value("id").toString();
    // Ann gets 204 even though the id is not hers, so the status alone does not show whether
    // anything was marked. That is why Ben's count is read again below and must still be 2.
    QCOMPARE(m_api
                 ->post("/api/notifications/read", QJsonObject{{"notificationIds", QJsonArray{id}}},
                        m_ann.accessToken)
                 .status,
             204);
    QCOMPARE(m_api->get("/api/notifications/unread-count", m_ben.accessToken)
                 .object()
                 .value("unreadCount")
                 .toInt(),
             2);

    // The same body sent with Ben's token does take effect: one of his two notifications is
    // marked, which leaves 2 - 1 = 1 unread.
    QCOMPARE(m_api
                 ->post("/api/notifications/read", QJsonObject{{"notificationIds", QJsonArray{id}}},
                        m_ben.accessToken)
                 .status,
             204);
    QCOMPARE(m_api->get("/api/notifications/unread-count", m_ben.accessToken)
                 .object()
                 .value("unreadCount")
                 .toInt(),
             1);
    // Selecting by channel marks what is left there without naming ids. The channel then drops out
    // of the tag counts altogether instead of staying with a count of 0.
    QCOMPARE(m_api
                 ->post("/api/notifications/read", QJsonObject{{"channelId", server.textChannelId}},
                        m_ben.accessToken)
                 .status,
             204);
    QVERIFY(m_api->get("/api/notifications/channel-tag-counts", m_ben.accessToken).array().isEmpty());
    // Both forms of marking, by id and by channel, have to set the flag and the time of reading
    // together.
    for (const QJsonValue& n : m_api->get("/api/notifications", m_ben.accessToken).array())
      QVERIFY(n.toObject().value("isRead").toBool() && !n.toObject().value("readAt").isNull());
  }

  // Each row becomes one run of markReadNeedsExactlyOneSelector. The selectors are
  // notificationIds, channelId and markAll; the rows send none of them, two at once, and one whose
  // value is a string where an array is expected.
  void markReadNeedsExactlyOneSelector_data() {
    QTest::addColumn<QJsonObject>("body");
    QTest::newRow("none") << QJsonObject{};
    QTest::newRow("two") << QJsonObject{{"markAll", true}, {"channelId", "x"}};
    QTest::newRow("wrong type") << QJsonObject{{"notificationIds", "x"}};
  }
  void markReadNeedsExactlyOneSelector() {
    QFETCH(QJsonObject, body);
    QCOMPARE(m_api->post("/api/notifications/read", body, m_ben.accessToken).status, 400);
  }

  // Follows one friendship from request to removal, with Cat asking and Ann answering. It must run
  // before searchShowsTheRelationship, which makes Ann and Dan friends: the last check here wants
  // Ann's friend list to be empty. Ann's hub stays open throughout, since her online status
  // depends on it.
  void friendRequestAcceptRemove() {
    HubTestClient annHub;
    QVERIFY(annHub.open(m_service.baseUrl(), m_ann.accessToken));
    QVERIFY(annHub.handshake());
    const Reply sent =
        m_api->post("/api/friends/requests", QJsonObject{{"targetUserId", m_ann.userId}}, m_cat.accessToken);
    QCOMPARE(sent.status, 201);
    const QString friendshipId = sent.object().value("id").toString();
    // Repeating the request while the first is still pending is a conflict and creates no second
    // one, so Ann's list of incoming requests below still has one entry.
    QCOMPARE(
        m_api->post("/api/friends/requests", QJsonObject{{"targetUserId", m_ann.userId}}, m_cat.accessToken)
            .status,
        409);
    QVERIFY(annHub.waitFor(1, "FriendshipUpdated"));
    const auto note = annHub.waitFor(1, "NotificationCreated");
    QVERIFY(note);
    const QJsonObject n = note->value("arguments").toArray().at(0).toObject();
    QCOMPARE(n.value("type").toString(), QString("friend_request_received"));
    // The notification carries the id that the sender got back from the request, so the receiver
    // can accept straight from it.
    QCOMPARE(n.value("friendshipId").toString(), friendshipId);

    const QJsonObject annView = m_api->get("/api/friends", m_ann.accessToken).object();
    QCOMPARE(annView.value("incomingRequests").toArray().size(), 1);
    QCOMPARE(annView.value("incomingRequests")
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("user")
                 .toObject()
                 .value("userId")
                 .toString(),
             m_cat.userId);
    QCOMPARE(
        m_api->get("/api/friends", m_cat.accessToken).object().value("outgoingRequests").toArray().size(), 1);

    // Only the addressee can accept.
    QCOMPARE(
        m_api->post("/api/friends/requests/" + friendshipId + "/accept", QJsonObject{}, m_cat.accessToken)
            .status,
        404);
    // Cat's attempt was answered with 404, as if the request did not exist, and left it pending.
    // Ann can therefore still accept it with the same id.
    QCOMPARE(
        m_api->post("/api/friends/requests/" + friendshipId + "/accept", QJsonObject{}, m_ann.accessToken)
            .status,
        200);
    const QJsonArray friends =
        m_api->get("/api/friends", m_cat.accessToken).object().value("friends").toArray();
    QCOMPARE(friends.size(), 1);
    QCOMPARE(friends.at(0).toObject().value("userId").toString(), m_ann.userId);
    QCOMPARE(friends.at(0).toObject().value("status").toString(), QString("online")); // Ann's hub is open
    // Cat's list is scanned as a whole, so the check does not depend on where the acceptance
    // stands among her notifications.
    bool accepted = false;
    for (const QJsonValue& v : m_api->get("/api/notifications", m_cat.accessToken).array())
      accepted |= v.toObject().value("type").toString() == "friend_request_accepted";
    QVERIFY(accepted);
    QVERIFY(m_api->get("/api/users/" + m_cat.userId + "/profile", m_ann.accessToken)
                .object()
                .value("isFriend")
                .toBool());

    // A friend's connection is announced to the other.
    HubTestClient catHub;
    // Cat connects only now, after the friendship exists, so that her coming online has a friend
    // to be announced to.
    QVERIFY(catHub.open(m_service.baseUrl(), m_cat.accessToken));
    QVERIFY(catHub.handshake());
    const auto presence = annHub.waitFor(1, "FriendPresenceChanged");
    QVERIFY(presence);
    QCOMPARE(presence->value("arguments").toArray().at(0).toObject().value("userId").toString(),
             m_cat.userId);

    // Friends who share no server still hear of each other's profile changes.
    m_api->request("PATCH", "/api/users/me", QJsonObject{{"displayName", "Cat Power"}}, m_cat.accessToken);
    QCOMPARE(firstArgument(annHub.waitFor(1, "UserProfileUpdated")).value("displayName").toString(),
             QString("Cat Power"));

    // A friendship is removed by the other user's id, not by the friendship id used for accepting.
    // Either side may end it: here it is Cat, who sent the request, and Ann is told with Cat's id.
    QCOMPARE(
        m_api->request("DELETE", "/api/friends/" + m_ann.userId, QJsonValue::Undefined, m_cat.accessToken)
            .status,
        204);
    const auto removed = annHub.waitFor(1, "FriendshipRemoved");
    QVERIFY(removed);
    QCOMPARE(removed->value("arguments").toArray().at(0).toObject().value("userId").toString(), m_cat.userId);
    QVERIFY(m_api->get("/api/friends", m_ann.accessToken).object().value("friends").toArray().isEmpty());
  }

  // Ann searches for people who stand in different relations to her: Dan is a friend, evana has a
  // request from her, and evelyn has sent her one. The names evelyn and evana share the prefix
  // "ev", so one query must return both.
  void searchShowsTheRelationship() {
    Scenario(*m_api).befriend(m_ann, m_dan);
    const Account eve = m_api->registerUser("evelyn");
    const Account fay = m_api->registerUser("evana");
    m_api->post("/api/friends/requests", QJsonObject{{"targetUserId", fay.userId}}, m_ann.accessToken);
    const QString incoming =
        m_api->post("/api/friends/requests", QJsonObject{{"targetUserId", m_ann.userId}}, eve.accessToken)
            .object()
            .value("id")
            .toString();
    // Keyed by username so that the order of the results does not matter. If a name is missing,
    // value() gives an empty object and the comparison fails on an empty string.
    QHash<QString, QJsonObject> byName;
    for (const QJsonValue& v : m_api->get("/api/friends/search?q=ev", m_ann.accessToken).array())
      byName.insert(v.toObject().value("username").toString(), v.toObject());
    QCOMPARE(byName.value("evelyn").value("relationshipState").toString(), QString("incoming"));
    // For an incoming request the search result also carries the friendship id, which is what the
    // accept call needs.
    QCOMPARE(byName.value("evelyn").value("friendshipId").toString(), incoming);
    QCOMPARE(byName.value("evana").value("relationshipState").toString(), QString("outgoing"));
    QCOMPARE(m_api->get("/api/friends/search?q=dan", m_ann.accessToken)
                 .array()
                 .at(0)
                 .toObject()
                 .value("relationshipState"),
             QJsonValue("friends"));
    QCOMPARE(m_api->get("/api/friends/search?q=%25", m_ann.accessToken).array().size(), 0); // a literal %
    // One letter is too short and is refused with 400, while the two letters "ev" were accepted
    // above.
    QCOMPARE(m_api->get("/api/friends/search?q=e", m_ann.accessToken).status, 400);

    // Someone who blocked Ann is not found by her.
    m_api->post("/api/friends/blocks", QJsonObject{{"targetUserId", m_ann.userId}}, eve.accessToken);
    for (const QJsonValue& v : m_api->get("/api/friends/search?q=ev", m_ann.accessToken).array())
      QVERIFY(v.toObject().value("username").toString() != "evelyn");
  }

  // Hal blocks Gus after the two have become friends and opened a conversation, so the test can
  // tell what a block ends from what it only suspends. The friendship is gone for good; the
  // conversation stays and works again once the block is lifted.
  void blocksStopRequestsAndDirectMessages() {
    const Account gus = m_api->registerUser("gus");
    const Account hal = m_api->registerUser("hal");
    Scenario(*m_api).befriend(gus, hal);
    const Reply direct =
        m_api->post("/api/conversations/direct/" + hal.userId, QJsonObject{}, gus.accessToken);
    QCOMPARE(direct.status, 201);
    const QString conversationId = direct.object().value("id").toString();
    QCOMPARE(m_api->post("/api/conversations/direct/" + hal.userId, QJsonObject{}, gus.accessToken)
                 .object()
                 .value("id")
                 .toString(),
             conversationId); // one direct conversation per pair

    QCOMPARE(
        m_api->post("/api/friends/blocks", QJsonObject{{"targetUserId", gus.userId}}, hal.accessToken).status,
        200);
    // A block is visible from both sides: Gus finds Hal under blockedByUsers, and Hal finds Gus
    // under blockedUsers.
    const QJsonObject gusView = m_api->get("/api/friends", gus.accessToken).object();
    QVERIFY(gusView.value("friends").toArray().isEmpty()); // the block ended the friendship
    QCOMPARE(gusView.value("blockedByUsers").toArray().at(0).toObject().value("userId").toString(),
             hal.userId);
    QCOMPARE(m_api->get("/api/friends", hal.accessToken).object().value("blockedUsers").toArray().size(), 1);

    // The conversation from before the block still exists, so the refusal has to come when a
    // message is posted, not only when a conversation is opened.
    const Reply refused = m_api->post("/api/conversations/" + conversationId + "/messages",
                                      QJsonObject{{"content", "hey"}}, gus.accessToken);
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.code(), QString("messages.direct_message_blocked"));
    QCOMPARE(m_api->post("/api/friends/requests", QJsonObject{{"targetUserId", hal.userId}}, gus.accessToken)
                 .status,
             403);
    // Ivy and Gus have no conversation yet. The block is therefore met when she tries to open one,
    // with the same code that Gus got for his message.
    const Account ivy = m_api->registerUser("ivy");
    m_api->post("/api/friends/blocks", QJsonObject{{"targetUserId", ivy.userId}}, gus.accessToken);
    QCOMPARE(m_api->post("/api/conversations/direct/" + gus.userId, QJsonObject{}, ivy.accessToken).code(),
             QString("messages.direct_message_blocked"));

    QCOMPARE(
        m_api->request("DELETE", "/api/friends/blocks/" + gus.userId, QJsonValue::Undefined, hal.accessToken)
            .status,
        204);
    // Unblocking does not bring the friendship back, and none is made here. The message goes
    // through all the same, because the conversation already exists.
    QCOMPARE(m_api
                 ->post("/api/conversations/" + conversationId + "/messages",
                        QJsonObject{{"content", "back"}}, gus.accessToken)
                 .status,
             201);
  }

  // The switch governs who may open a conversation, not who may go on writing in one. Joe opens
  // his while it is on, Lux tries after it is off and is refused, and becoming Kim's friend then
  // lets her in with the switch still off.
  void nonFriendsNeedOpenDirectMessages() {
    const Account jo = m_api->registerUser("joe");
    const Account kim = m_api->registerUser("kim");
    const Account lu = m_api->registerUser("lux");
    QCOMPARE(m_api
                 ->request("PATCH", "/api/users/me", QJsonObject{{"allowDirectMessagesFromNonFriends", true}},
                           kim.accessToken)
                 .status,
             200);
    // An existing conversation keeps working after the switch is turned off.
    const QString existing =
        m_api->post("/api/conversations/direct/" + kim.userId, QJsonObject{}, jo.accessToken)
            .object()
            .value("id")
            .toString();
    m_api->request("PATCH", "/api/users/me", QJsonObject{{"allowDirectMessagesFromNonFriends", false}},
                   kim.accessToken);
    const Reply refused =
        m_api->post("/api/conversations/direct/" + kim.userId, QJsonObject{}, lu.accessToken);
    QCOMPARE(refused.status, 403);
    QCOMPARE(refused.code(), QString("messages.direct_message_blocked"));
    QCOMPARE(m_api
                 ->post("/api/conversations/" + existing + "/messages",
                        QJsonObject{{"content", "still here"}}, jo.accessToken)
                 .status,
             201);
    Scenario(*m_api).befriend(lu, kim);
    QCOMPARE(m_api->post("/api/conversations/direct/" + kim.userId, QJsonObject{}, lu.accessToken).status,
             201);
  }

  // Takes one group through its whole life. Moe is friends with Ned and Oli, while Pat has no
  // friends and plays the outsider. Later steps build on the messages sent earlier, so their order
  // matters.
  void conversationMessagesReachMembersOnly() {
    const Account mo = m_api->registerUser("moe");
    const Account ned = m_api->registerUser("ned");
    const Account oli = m_api->registerUser("oli");
    const Account pat = m_api->registerUser("pat");
    Scenario world(*m_api);
    world.befriend(mo, ned);
    world.befriend(mo, oli);
    // One person who is not a friend is enough to refuse the whole group, although Ned alone would
    // have been accepted, as the next request shows.
    QCOMPARE(m_api
                 ->post("/api/conversations/group",
                        QJsonObject{{"memberUserIds", QJsonArray{ned.userId, pat.userId}}}, mo.accessToken)
                 .status,
             403); // pat is no friend of mo
    const Reply group =
        m_api->post("/api/conversations/group",
                    QJsonObject{{"memberUserIds", QJsonArray{ned.userId}}, {"name", "Trip"}}, mo.accessToken);
    QCOMPARE(group.status, 201);
    const QString id = group.object().value("id").toString();
    QCOMPARE(group.object().value("type").toString(), QString("group"));
    // The creator is counted although not named in the request: Moe and Ned make 2.
    QCOMPARE(group.object().value("members").toArray().size(), 2);

    HubTestClient nedHub;
    QVERIFY(nedHub.open(m_service.baseUrl(), ned.accessToken));
    QVERIFY(nedHub.handshake());
    HubTestClient patHub;
    QVERIFY(patHub.open(m_service.baseUrl(), pat.accessToken));
    QVERIFY(patHub.handshake());
    // Pat's connection itself is valid, so the error concerns only this conversation, of which Pat
    // is not a member.
    QVERIFY(patHub.invoke("JoinConversation", {id}).contains("error"));

    const QString base = "/api/conversations/" + id;
    // Holds the ids of m0, m1 and m2 in the order they were sent. The steps below rely on these
    // positions: 0 is edited and reported, 1 marks the page border, and 2 is deleted.
    QStringList sent;
    for (int i = 0; i < 3; ++i)
      sent << m_api->post(base + "/messages", QJsonObject{{"content", QString("m%1").arg(i)}}, mo.accessToken)
                  .object()
                  .value("id")
                  .toString();
    // Ned receives this without the test invoking JoinConversation for him, so membership and an
    // open hub are enough.
    const auto created = nedHub.waitFor(1, "ConversationMessageCreated");
    QVERIFY(created);
    QCOMPARE(created->value("arguments").toArray().at(0).toObject().value("conversationId").toString(), id);
    const auto note = nedHub.waitFor(1, "NotificationCreated");
    QVERIFY(note);
    QCOMPARE(note->value("arguments").toArray().at(0).toObject().value("conversationName").toString(),
             QString("Trip"));

    // A page holds the newest messages. With three sent and a limit of 2 it contains m1 and m2, so
    // oldestId is the id of m1, and hasMore is true because m0 is left over.
    const QJsonObject page = m_api->get(base + "/messages?limit=2", ned.accessToken).object();
    QCOMPARE(page.value("messages").toArray().size(), 2);
    QVERIFY(page.value("hasMore").toBool());
    QCOMPARE(page.value("oldestId").toString(), sent.at(1));
    // The before cursor is exclusive: asking for what precedes m1 returns only m0. Passing
    // oldestId as the next cursor therefore neither repeats nor skips a message.
    QCOMPARE(m_api->get(base + "/messages?before=" + sent.at(1), ned.accessToken)
                 .object()
                 .value("messages")
                 .toArray()
                 .size(),
             1);

    // Outsiders see nothing and change nothing.
    for (const auto& [method, path] :
         QList<QPair<QByteArray, QString>>{{"GET", base},
                                           {"GET", base + "/messages"},
                                           {"POST", base + "/messages"},
                                           {"PATCH", base},
                                           {"GET", base + "/voice/participants"}})
      QCOMPARE(
          m_api->request(method, path, QJsonObject{{"content", "x"}, {"name", "x"}}, pat.accessToken).status,
          404);

    // Reactions, edits, deletes and reports.
    QCOMPARE(m_api
                 ->request("PUT", base + "/messages/" + sent.at(0) + "/reactions/me",
                           QJsonObject{{"unicodeEmoji", "🎉"}}, ned.accessToken)
                 .object()
                 .value("reactions")
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("count")
                 .toInt(),
             1);
    QVERIFY(nedHub.waitFor(1, "ConversationMessageReactionUpdated"));
    // Ned is a member and may see the message, so he gets 403 for editing someone else's.
    // Outsiders got 404 above, which does not even confirm that the conversation exists.
    QCOMPARE(m_api
                 ->request("PATCH", base + "/messages/" + sent.at(0), QJsonObject{{"content", "edited"}},
                           ned.accessToken)
                 .status,
             403);
    const Reply edited = m_api->request("PATCH", base + "/messages/" + sent.at(0),
                                        QJsonObject{{"content", "edited"}}, mo.accessToken);
    QVERIFY(!edited.object().value("editedAt").isNull());
    QCOMPARE(m_api
                 ->post(base + "/messages/" + sent.at(0) + "/report", QJsonObject{{"reason", "spam"}},
                        ned.accessToken)
                 .status,
             204);
    // A second report of the same message by the same user is a conflict, even though this one
    // gives no reason.
    QCOMPARE(m_api->post(base + "/messages/" + sent.at(0) + "/report", QJsonObject{}, ned.accessToken).status,
             409);
    QCOMPARE(m_api->request("DELETE", base + "/messages/" + sent.at(2), QJsonValue::Undefined, mo.accessToken)
                 .status,
             204);
    QVERIFY(nedHub.waitFor(1, "ConversationMessageDeleted"));
    // With m2 deleted, the conversation's preview has to fall back to the newest message that
    // remains, which is m1.
    QCOMPARE(m_api->get(base, ned.accessToken)
                 .object()
                 .value("lastMessage")
                 .toObject()
                 .value("content")
                 .toString(),
             QString("m1"));

    // Only the owner renames; adding to a group keeps its id.
    QCOMPARE(m_api->request("PATCH", base, QJsonObject{{"name", "Hijack"}}, ned.accessToken).status, 403);
    QCOMPARE(m_api->request("PATCH", base, QJsonObject{{"name", "Trip 2"}}, mo.accessToken)
                 .object()
                 .value("name")
                 .toString(),
             QString("Trip 2"));
    QVERIFY(nedHub.waitFor(1, "ConversationUpdated"));
    // Two members and Oli make 3. The group grows in place, unlike a direct conversation, which
    // addingPeopleToADirectConversationMakesAGroup covers.
    const Reply grown =
        m_api->post(base + "/members", QJsonObject{{"userIds", QJsonArray{oli.userId}}}, mo.accessToken);
    QCOMPARE(grown.object().value("id").toString(), id);
    QCOMPARE(grown.object().value("members").toArray().size(), 3);
  }

  // A direct conversation belongs to exactly two people, so adding a third must not let the
  // newcomer into what those two wrote. The same members call creates a separate group instead,
  // which is why it answers 201 with a new id.
  void addingPeopleToADirectConversationMakesAGroup() {
    const Account quin = m_api->registerUser("quin");
    const Account rae = m_api->registerUser("rae");
    const Account sol = m_api->registerUser("sol");
    Scenario world(*m_api);
    world.befriend(quin, rae);
    world.befriend(quin, sol);
    const QString direct =
        m_api->post("/api/conversations/direct/" + rae.userId, QJsonObject{}, quin.accessToken)
            .object()
            .value("id")
            .toString();
    const Reply group =
        m_api->post("/api/conversations/" + direct + "/members",
                    QJsonObject{{"userIds", QJsonArray{sol.userId}}, {"name", "Three"}}, quin.accessToken);
    QCOMPARE(group.status, 201);
    QVERIFY(group.object().value("id").toString() != direct);
    QCOMPARE(group.object().value("type").toString(), QString("group"));
    // The two people of the direct conversation are carried over and Sol is added, which makes 3.
    QCOMPARE(group.object().value("members").toArray().size(), 3);
    QCOMPARE(m_api->get("/api/conversations", rae.accessToken).array().size(), 2); // the direct one stays
  }

  // Uses a process of its own, because the seeded users and conversations would otherwise mix with
  // the accounts the other tests count.
  void demoSeedFillsTheHomeSpaceOnce() {
    ServiceProcess seeded({"--seed", "demo"});
    QVERIFY2(seeded.start(), qPrintable(seeded.output()));
    QVERIFY2(seeded.restart(), qPrintable(seeded.output())); // a second seeding adds nothing
    // Built after the restart, so the client gets the address of the process that is running now.
    ServiceClient api(seeded.baseUrl());
    const Reply login =
        api.post("/api/auth/login", QJsonObject{{"identifier", "ada"}, {"password", "murmela-demo"}});
    QCOMPARE(login.status, 200);
    const QString token = login.object().value("accessToken").toString();
    const QJsonObject friends = api.get("/api/friends", token).object();
    // Exact counts are what reveal a repeated seeding: if the restart had added the data again,
    // there could be more than two friends, one request or two conversations.
    QCOMPARE(friends.value("friends").toArray().size(), 2);
    QCOMPARE(friends.value("incomingRequests").toArray().size(), 1);
    const QJsonArray conversations = api.get("/api/conversations", token).array();
    QCOMPARE(conversations.size(), 2);
    QCOMPARE(conversations.at(0).toObject().value("name").toString(), QString("Weekend Plans"));
    QVERIFY(api.get("/api/notifications/unread-count", token).object().value("unreadCount").toInt() > 0);
    QCOMPARE(api.get("/api/invites/lounge-demo", token).object().value("serverName").toString(),
             QString("Murmela Lounge"));
  }

private:
  // Declared before the client, so it is destroyed after it: members are destroyed in reverse
  // order.
  ServiceProcess m_service;
  std::unique_ptr<ServiceClient> m_api;
  // Registered once in initTestCase and shared by the tests, so friendships and notifications
  // gathered by one test remain for those that follow.
  Account m_ann, m_ben, m_cat, m_dan;
};

// Gives the program a main() with a QCoreApplication, so it needs no display. The .moc include
// below is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ServiceSocialTest)
#include "tst_service_social.moc"
