/*
 * Checks the membership rules of group conversations against a real service process that all test
 * functions share. A table of routes and blocks drives one function that tries to bring people
 * together and expects either success or a refusal that changes nothing. The other functions let
 * people leave and follow what happens to ownership, access, calls and live events. Each function
 * registers its own users through a running counter, so they do not depend on each other's data,
 * only on the service and client set up at the start.
 */
#include "HubTestClient.h"
#include "Scenario.h"
#include "ServiceClient.h"
#include "ServiceProcess.h"

#include <QTemporaryFile>
#include <QTest>

using namespace murmela::testing;

namespace {

// Keeps the order in which the service lists the members. A reply without a "members" array, such
// as an error, gives an empty list.
QStringList memberIds(const QJsonObject& summary) {
  QStringList out;
  for (const QJsonValue& m : summary.value("members").toArray())
    out << m.toObject().value("userId").toString();
  return out;
}

// Returns the first member flagged as owner, or a null string if there is none, which then fails
// the comparison with a real id.
QString ownerOf(const QJsonObject& summary) {
  for (const QJsonValue& m : summary.value("members").toArray())
    if (m.toObject().value("isOwner").toBool())
      return m.toObject().value("userId").toString();
  return {};
}

} // namespace

// Who may be put into a group conversation (nobody across a block) and how people leave one.
class ServiceGroupMembershipTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    // The order matters: the file has a name only once it is open, and that name goes into the
    // service's arguments.
    QVERIFY(m_secretFile.open());
    m_secretFile.write("group-test-media-secret\n");
    // Without the flush the secret could still sit in Qt's buffer when the service process reads
    // the file.
    m_secretFile.flush();
    // An external media server is configured so conversation calls can be joined without one running.
    m_service = std::make_unique<ServiceProcess>(
        QStringList{"--media-url", "wss://media.example.test", "--media-api-key", "devkey",
                    "--media-api-secret-file", m_secretFile.fileName(), "--voice-grace-seconds", "0"});
    QVERIFY2(m_service->start(), qPrintable(m_service->output()));
    // Created after the start, when the service's base URL can be asked for.
    m_api = std::make_unique<ServiceClient>(m_service->baseUrl());
  }

  void blocksKeepPeopleOutOfGroups_data() {
    // Columns are filled by position and fetched by name and type, so a change here has to be
    // repeated in the rows and in the QFETCH lines. An empty code marks a row that is expected to
    // succeed.
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("block");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    const QString refused = "conversations.member_blocked";
    // "adder" adds "newcomer" (and for "newcomers" a second one); "member" is already in the
    // conversation (for "create": named in the same request).
    const QList<QPair<QString, int>> routes{{"create", 201}, {"add to group", 200}, {"grow direct", 201}};
    // Each route comes with its own success status: 201 where a new conversation arises, 200 where
    // an existing group grows. Three routes with six rows each, plus the two below, make 20 rows.
    for (const auto& [route, ok] : routes) {
      QTest::addRow("%s, no block", qPrintable(route)) << route << "none" << ok << QString();
      // A block is written as blocker>blocked; the test function splits it at the sign.
      QTest::addRow("%s, newcomer blocks adder", qPrintable(route))
          << route << "newcomer>adder" << 403 << refused;
      QTest::addRow("%s, adder blocks newcomer", qPrintable(route))
          << route << "adder>newcomer" << 403 << refused;
      QTest::addRow("%s, newcomer blocks member", qPrintable(route))
          << route << "newcomer>member" << 403 << refused;
      QTest::addRow("%s, member blocks newcomer", qPrintable(route))
          << route << "member>newcomer" << 403 << refused;
      QTest::addRow("%s, newcomers block each other", qPrintable(route))
          << route << "newcomer>second" << 403 << refused;
    }
    // A block between people already together does not stop adding someone else to their group; a
    // direct conversation grown into a group brings both of its people in anew, so there it does.
    QTest::addRow("add to group, member blocks adder") << "add to group"
                                                       << "member>adder" << 200 << QString();
    QTest::addRow("grow direct, member blocks adder") << "grow direct"
                                                      << "member>adder" << 403 << refused;
  }

  void blocksKeepPeopleOutOfGroups() {
    QFETCH(QString, route);
    QFETCH(QString, block);
    QFETCH(int, status);
    QFETCH(QString, code);
    // Every row gets four new users, so a block from one row cannot influence the next.
    QHash<QString, Account> people;
    for (const char* role : {"adder", "member", "newcomer", "second"})
      people.insert(role, newUser(role));
    // Only the adder is befriended with the other three; they are no friends of each other.
    Scenario world(*m_api);
    for (const char* role : {"member", "newcomer", "second"})
      world.befriend(people["adder"], people[role]);
    // The reference stays valid because later lookups use roles that are already in the hash. An
    // unknown role would insert an empty account and could move the entries.
    const Account& adder = people["adder"];

    // Stays empty for "create", where the tested request itself makes the conversation.
    QString conversationId;
    if (route == "add to group")
      conversationId = createGroup(adder, {people["member"].userId}).value("id").toString();
    else if (route == "grow direct")
      conversationId =
          m_api
              ->post("/api/conversations/direct/" + people["member"].userId, QJsonObject{}, adder.accessToken)
              .object()
              .value("id")
              .toString();
    if (route != "create")
      QVERIFY(!conversationId.isEmpty());

    // The block comes after the conversation has been made, so that it meets the tested request
    // and not the setup. In the "member>adder" rows the two have to be together already.
    if (block != "none") {
      const QStringList pair = block.split('>');
      // Integer division accepts any 2xx status: 200 and 204 both give 2.
      QCOMPARE(m_api->post("/api/friends/blocks", QJsonObject{{"targetUserId", people[pair[1]].userId}},
                           people[pair[0]].accessToken)
                       .status /
                   100,
               2);
    }

    // The second newcomer is brought in only for the row in which the two newcomers block each
    // other.
    QJsonArray added{people["newcomer"].userId};
    if (block == "newcomer>second")
      added.append(people["second"].userId);
    // Creating a group has to name the member too. With both newcomers the list is member,
    // newcomer, second, while the other routes send only the last two.
    QJsonArray withMember = added;
    withMember.prepend(people["member"].userId);
    // Taken after the block and right before the request, so that a refusal can be shown to have
    // left the adder's conversations exactly as they were.
    const QByteArray before = m_api->get("/api/conversations", adder.accessToken).body;
    // Adding to a group and growing a direct conversation use the same request; only the kind of
    // conversation behind the id differs.
    const Reply reply = route == "create"
                            ? m_api->post("/api/conversations/group",
                                          QJsonObject{{"memberUserIds", withMember}}, adder.accessToken)
                            : m_api->post("/api/conversations/" + conversationId + "/members",
                                          QJsonObject{{"userIds", added}}, adder.accessToken);
    QCOMPARE(reply.status, status);
    if (!code.isEmpty()) {
      QCOMPARE(reply.code(), code);
      QCOMPARE(m_api->get("/api/conversations", adder.accessToken).body, before);
      return;
    }
    // When a direct conversation grows, the member is not named in the request but has to be in
    // the resulting group all the same.
    const QStringList members = memberIds(reply.object());
    QVERIFY(members.contains(people["newcomer"].userId));
    QVERIFY(members.contains(people["member"].userId));
  }

  // Shrinks a group of four to nobody, one departure at a time, and checks after each who owns it
  // and who can still reach it.
  void leavingAGroup() {
    const Account owner = newUser("owner");
    // Joining order differs from name order: the heir is the longest member, not the first by name.
    const Account zed = newUser("zed");
    const Account amy = newUser("amy");
    const Account late = newUser("aaron");
    Scenario world(*m_api);
    for (const Account* a : {&zed, &amy, &late})
      world.befriend(owner, *a);
    const QString id = createGroup(owner, {zed.userId, amy.userId}).value("id").toString();
    const QString path = "/api/conversations/" + id;
    // Added by a separate request, so this user is certain to have joined after the two named at
    // creation.
    QCOMPARE(
        m_api->post(path + "/members", QJsonObject{{"userIds", QJsonArray{late.userId}}}, owner.accessToken)
            .status,
        200);

    // Connected only after the last member was added, so that the update awaited below comes from
    // the departure and not from that addition.
    HubTestClient amyHub;
    QVERIFY(amyHub.open(m_service->baseUrl(), amy.accessToken));
    QVERIFY(amyHub.handshake());

    // A member leaves: gone from the group, the others hear of it, the owner stays.
    QCOMPARE(m_api->request("DELETE", path + "/members/me", QJsonValue::Undefined, late.accessToken).status,
             204);
    QCOMPARE(amyHub.waitFor(1, "ConversationUpdated")
                 ->value("arguments")
                 .toArray()
                 .at(0)
                 .toObject()
                 .value("conversationId")
                 .toString(),
             id);
    QJsonObject summary = m_api->get(path, amy.accessToken).object();
    QVERIFY(!memberIds(summary).contains(late.userId));
    QCOMPARE(ownerOf(summary), owner.userId);
    // To someone who has left, the group looks as if it did not exist, both when reading it and
    // when leaving it again.
    QCOMPARE(m_api->get(path + "/messages", late.accessToken).code(), QString("conversations.not_found"));
    QCOMPARE(m_api->request("DELETE", path + "/members/me", QJsonValue::Undefined, late.accessToken).code(),
             QString("conversations.not_found"));

    // The owner leaves: the group passes to the member who joined first and only they may add now.
    QCOMPARE(m_api->request("DELETE", path + "/members/me", QJsonValue::Undefined, owner.accessToken).status,
             204);
    summary = m_api->get(path, amy.accessToken).object();
    // Of the two who remain, amy comes first by name, but zed was named first when the group was
    // created.
    QCOMPARE(ownerOf(summary), zed.userId);
    QCOMPARE(memberIds(summary).size(), 2);
    QCOMPARE(
        m_api->post(path + "/members", QJsonObject{{"userIds", QJsonArray{late.userId}}}, amy.accessToken)
            .code(),
        QString("conversations.owner_required"));
    QCOMPARE(m_api->request("PATCH", path, QJsonObject{{"name", "Ours now"}}, zed.accessToken).status, 200);

    // Down to one, then none: the last one out leaves a group nobody can reach.
    QCOMPARE(m_api->request("DELETE", path + "/members/me", QJsonValue::Undefined, zed.accessToken).status,
             204);
    QCOMPARE(ownerOf(m_api->get(path, amy.accessToken).object()), amy.userId);
    QCOMPARE(m_api->request("DELETE", path + "/members/me", QJsonValue::Undefined, amy.accessToken).status,
             204);
    QCOMPARE(m_api->get(path, amy.accessToken).status, 404);
    // Searches the raw list for the id, so the group is noticed in whatever field it might appear.
    QVERIFY(!m_api->get("/api/conversations", amy.accessToken).body.contains(id.toUtf8()));
  }

  // A direct conversation refuses the same request that lets someone leave a group, and the caller
  // has to remain a member of it.
  void onlyGroupsCanBeLeft() {
    const Account a = newUser("alone");
    const Account b = newUser("other");
    const QString direct = m_api->post("/api/conversations/direct/" + b.userId, QJsonObject{}, a.accessToken)
                               .object()
                               .value("id")
                               .toString();
    const Reply reply = m_api->request("DELETE", "/api/conversations/" + direct + "/members/me",
                                       QJsonValue::Undefined, a.accessToken);
    QCOMPARE(reply.status, 400);
    QCOMPARE(reply.code(), QString("conversations.request_invalid"));
    QVERIFY(memberIds(m_api->get("/api/conversations/" + direct, a.accessToken).object()).contains(a.userId));
  }

  // Leaving ends what membership gave: the call and the conversation's hub group (typing).
  void leavingEndsCallAndLiveUpdates() {
    const Account owner = newUser("host");
    const Account guest = newUser("guest");
    Scenario world(*m_api);
    world.befriend(owner, guest);
    const QString id = createGroup(owner, {guest.userId}).value("id").toString();
    const QString path = "/api/conversations/" + id;

    HubTestClient ownerHub, guestHub;
    // Each pair holds a pointer, so the copies made by the loop still act on the two clients
    // above. Both join the conversation's hub group, because the guest's missing typing event
    // proves something only if the guest was in that group before.
    for (auto [hub, token] :
         {std::pair{&ownerHub, owner.accessToken}, std::pair{&guestHub, guest.accessToken}}) {
      QVERIFY(hub->open(m_service->baseUrl(), token));
      QVERIFY(hub->handshake());
      QVERIFY(!hub->invoke("JoinConversation", {id}).contains("error"));
    }
    // The call is joined after both are listening, so the owner's connection sees that event as
    // well.
    QCOMPARE(m_api->post(path + "/voice/join", QJsonObject{}, guest.accessToken).status, 200);

    QCOMPARE(m_api->request("DELETE", path + "/members/me", QJsonValue::Undefined, guest.accessToken).status,
             204);
    // The guest never asks to leave the call: "left" has to follow from the end of the membership
    // alone.
    for (const QString action : {"joined", "left"}) {
      const auto event = ownerHub.waitFor(1, "ConversationVoiceStateChanged");
      QVERIFY(event);
      QCOMPARE(event->value("arguments").toArray().at(0).toObject().value("action").toString(), action);
    }
    QCOMPARE(m_api->get(path + "/voice/participants", owner.accessToken).array().size(), 0);

    // The owner's typing reaches no connection of the one who left; the guest may not type there.
    QVERIFY(!ownerHub.invoke("StartConversationTyping", {id}).contains("error"));
    QVERIFY(guestHub.invoke("StartConversationTyping", {id}).contains("error"));
    // Looked at only after the guest's own call has been answered, which gives an event from the
    // owner's earlier call time to arrive.
    for (const QJsonObject& m : std::as_const(guestHub.received))
      QVERIFY(m.value("target").toString() != QLatin1String("ConversationTypingStarted"));
  }

private:
  // The counter keeps names unique although the table repeats its roles: the first row registers
  // adder1, member2, newcomer3 and second4, the next one starts with adder5.
  Account newUser(const QString& role) {
    return m_api->registerUser(QStringLiteral("%1%2").arg(role).arg(++m_users));
  }

  // The owner is whoever's token sends the request and is not listed among the members. If the
  // request fails, the returned object has no "id", and callers get an empty string from it.
  QJsonObject createGroup(const Account& owner, const QStringList& memberIds) {
    return m_api
        ->post("/api/conversations/group",
               QJsonObject{{"memberUserIds", QJsonArray::fromStringList(memberIds)}}, owner.accessToken)
        .object();
  }

  // Declared before the service so that it is destroyed after it; QTemporaryFile removes the file
  // on destruction.
  QTemporaryFile m_secretFile;
  std::unique_ptr<ServiceProcess> m_service;
  std::unique_ptr<ServiceClient> m_api;
  int m_users = 0;
};

QTEST_GUILESS_MAIN(ServiceGroupMembershipTest)
#include "tst_service_group_membership.moc"
