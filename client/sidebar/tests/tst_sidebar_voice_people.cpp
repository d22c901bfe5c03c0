// The people in voice channels: which marks a person's line shows, who may be dragged to another
// channel, which servers a person can be invited to, and the drag itself against the local service.
#include "Scenario.h"
#include "ServiceProcess.h"
#include "TestClient.h"
#include "core/api/ServerApi.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "sidebar/VoiceMemberDrag.h"
#include "sidebar/VoicePersonRules.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtTest>

// Checks the rules and the drag behind people listed in voice channels. Two table-driven tests
// feed hand-built facts to the mark and drag rules, a third filters and sorts the servers for an
// invitation, and none of the three touches the network. The last test drives the drag object
// through press, move, hover and release with a signed-in client, and waits for the service's
// answer. Its steps share one drag, one signal spy and one request log, so their order matters.
// The metatype declaration lets the facts struct travel as a test data column.
Q_DECLARE_METATYPE(murmela::sidebar::VoicePersonFacts)

using namespace murmela;
using namespace murmela::sidebar;
using namespace murmela::testing;

namespace {

Member member(const QString& id, const QStringList& roles = {}, bool bot = false) {
  Member m;
  m.userId = id;
  m.displayName = id;
  m.roleIds = roles;
  m.isBot = bot;
  return m;
}

// The position ranks the role: the drag rows treat a larger number as the higher role.
Role role(const QString& id, int position) {
  Role r;
  r.id = id;
  r.name = id;
  r.position = position;
  return r;
}

// The server "s" owned by "owner": "me" holds the middle role, "low" the lower, "high" the higher one,
// "peer" the same as "me", "plain" none; "bot" is a bot with no role.
VoiceDragContext dragFixture(const Server& server, const QString& userId) {
  // The context keeps only the server's address, so the caller's Server must outlive it.
  VoiceDragContext c;
  c.server = &server;
  c.userId = userId;
  c.members = {member("owner"),           member("me", {"mid"}),   member("low", {"lower"}),
               member("high", {"upper"}), member("peer", {"mid"}), member("plain"),
               member("bot", {}, true)};
  // Positions rise from 0 to 3, so "me" at 2 stands above "low" at 1, level with "peer" and below
  // "high" at 3.
  c.roles = {role("everyone", 0), role("lower", 1), role("mid", 2), role("upper", 3)};
  // Relies on "everyone" being the first entry; reordering the list above would mark another role
  // as the default.
  c.roles[0].isSystemDefault = true;
  return c;
}

// The message must match in full, so these checks also pin the wording shown to the user.
bool hasToast(ClientContext* context, const QString& message) {
  const auto& toasts = context->toasts()->toasts();
  return std::any_of(toasts.begin(), toasts.end(), [&](const auto& t) { return t.message == message; });
}

} // namespace

// Qt Test runs initTestCase before the other slots wherever it is declared, and a failure there
// skips them, including the table tests that need no service.
class VoicePeopleTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ServiceProcess> m_service;
  std::unique_ptr<ServiceClient> m_api;
  // A member, because the service process gets only the file's name and QTemporaryFile deletes the
  // file when destroyed.
  QTemporaryFile m_secret;

private Q_SLOTS:
  // The facts are filled by position, so a new or moved field in the struct silently shifts the
  // meaning of each row here.
  void marks_data() {
    QTest::addColumn<VoicePersonFacts>("facts");
    QTest::addColumn<QString>("shown"); // the marks that show, in a fixed order

    // inRoom, isSelf, muted, speaking, serverMuted, deafened, locallyMuted, sharing
    QTest::newRow("outside the room nothing live shows")
        << VoicePersonFacts{false, false, true, true, true, true, true, true} << "";
    QTest::newRow("speaking") << VoicePersonFacts{true, false, false, true, false, false, false, false}
                              << "speaking";
    // Muted and speaking are both set, yet only the microphone mark is expected: a mute suppresses
    // the highlight.
    QTest::newRow("self-muted and speaking")
        << VoicePersonFacts{true, false, true, true, false, false, false, false} << "micOff";
    QTest::newRow("server-muted wins over self-muted")
        << VoicePersonFacts{true, false, true, true, true, false, false, false} << "serverMuted";
    QTest::newRow("server-muted alone silences the highlight")
        << VoicePersonFacts{true, false, false, true, true, false, false, false} << "serverMuted";
    QTest::newRow("locally muted and speaking: no highlight")
        << VoicePersonFacts{true, false, false, true, false, false, true, false} << "locallyMuted";
    // Same facts as the row before except that the person is the user: the local mute is then
    // ignored entirely, so it neither shows a mark nor hides the highlight.
    QTest::newRow("the user's own local-mute entry is not shown")
        << VoicePersonFacts{true, true, false, true, false, false, true, false} << "speaking";
    QTest::newRow("the user deafened")
        << VoicePersonFacts{true, true, false, false, false, true, false, false} << "deafened";
    QTest::newRow("deafened is only the user's own mark")
        << VoicePersonFacts{true, false, false, false, false, true, false, false} << "";
    QTest::newRow("sharing") << VoicePersonFacts{true, false, false, false, false, false, false, true}
                             << "live";
  }
  void marks() {
    QFETCH(VoicePersonFacts, facts);
    QFETCH(QString, shown);
    const VoicePersonMarks m = voicePersonMarks(facts);
    QStringList out;
    // The order of this table is the order of the words in the expected string, so a row expecting
    // two marks would have to list them in this sequence.
    const std::pair<bool, const char*> all[] = {
        {m.speaking, "speaking"}, {m.serverMuted, "serverMuted"},   {m.micOff, "micOff"},
        {m.deafened, "deafened"}, {m.locallyMuted, "locallyMuted"}, {m.live, "live"}};
    for (const auto& [on, name] : all)
      if (on)
        out << QString::fromLatin1(name);
    QCOMPARE(out.join(' '), shown);
  }

  void dragRules_data() {
    QTest::addColumn<QString>("actor");
    QTest::addColumn<bool>("moveMembers"); // the actor holds MoveMembers on the server
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("busy"); // "", "layout" or "move"
    QTest::addColumn<bool>("allowed");

    QTest::newRow("self with the right") << "me" << true << "me"
                                         << "" << true;
    QTest::newRow("self without the right") << "me" << false << "me"
                                            << "" << false;
    QTest::newRow("a lower role") << "me" << true << "low"
                                  << "" << true;
    // "plain" has no role ids at all, and must still rank below the actor's middle role.
    QTest::newRow("no role is lowest") << "me" << true << "plain"
                                       << "" << true;
    QTest::newRow("the same role") << "me" << true << "peer"
                                   << "" << false;
    QTest::newRow("a higher role") << "me" << true << "high"
                                   << "" << false;
    // The owner holds no role in the fixture, so rank alone would let "me" move them; the refusal
    // has to come from ownership.
    QTest::newRow("the owner") << "me" << true << "owner"
                               << "" << false;
    QTest::newRow("a lower role without the right") << "me" << false << "low"
                                                    << "" << false;
    // The right is withheld on purpose: ownership is enough by itself, even against the highest
    // role.
    QTest::newRow("the owner moves anyone") << "owner" << false << "high"
                                            << "" << true;
    // The actor is the owner with the right, which leaves the bot flag as the only ground for
    // refusal.
    QTest::newRow("bots never") << "owner" << true << "bot"
                                << "" << false;
    QTest::newRow("not a loaded member") << "owner" << true << "stranger"
                                         << "" << false;
    QTest::newRow("while the layout is saved") << "owner" << true << "low"
                                               << "layout" << false;
    // The person is the actor, who could otherwise be dragged, so the refusal rests on the running
    // move alone.
    QTest::newRow("while another move runs") << "owner" << true << "me"
                                             << "move" << false;
  }
  void dragRules() {
    QFETCH(QString, actor);
    QFETCH(bool, moveMembers);
    QFETCH(QString, person);
    QFETCH(QString, busy);
    QFETCH(bool, allowed);
    Server server;
    server.id = QStringLiteral("s");
    server.ownerId = QStringLiteral("owner");
    // Without the right the permission list stays as a new Server has it; the owner's rows depend
    // on ownerId instead.
    if (moveMembers)
      server.currentUserPermissions = {QStringLiteral("ViewChannel"), QStringLiteral("MoveMembers")};
    VoiceDragContext c = dragFixture(server, actor);
    // Each flag is set by its own word, so an empty column leaves both off and a row tests one
    // kind of busy at a time.
    c.layoutBusy = busy == QLatin1String("layout");
    c.moveRunning = busy == QLatin1String("move");
    QCOMPARE(mayDragVoicePerson(c, person), allowed);
  }

  // The owner is "someone" and the asking user "me", so the right to invite can come only from the
  // permission list.
  void inviteCandidatesNeedTheRightALoadedListAndNoMembership() {
    const auto server = [](const QString& id, const QString& name, bool invites) {
      Server s;
      s.id = id;
      s.name = name;
      s.ownerId = QStringLiteral("someone");
      s.memberCount = 3;
      if (invites)
        s.currentUserPermissions = {QStringLiteral("CreateInvites")};
      return s;
    };
    // After the server come two flags: whether its members are loaded and whether the person is
    // already in it. Servers 3, 4 and 5 each fail exactly one condition, which leaves 1 and 2.
    const QList<InviteServerFacts> facts = {{server("1", "zeta", true), true, false},
                                            {server("2", "Alpha", true), true, false},
                                            {server("3", "no right", false), true, false},
                                            {server("4", "not loaded", true), false, false},
                                            {server("5", "already there", true), true, true}};
    // Case does not count in the collation.
    const auto compare = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive); };
    QStringList names;
    for (const InviteCandidate& c : inviteCandidates(facts, QStringLiteral("me"), compare))
      names << c.name;
    // "zeta" was given first, so this also proves that the result is sorted with the comparison
    // passed in.
    QCOMPARE(names, (QStringList{"Alpha", "zeta"}));
  }

  // The state machine and the move request against the local service. The member joins voice over the
  // API (the grants name a media server nobody dials).
  void initTestCase() {
    // The file has to be open before its name is used below, as QTemporaryFile picks the name on
    // opening.
    QVERIFY(m_secret.open());
    m_secret.write("voice-people-test-secret-0123456789");
    // The service reads the file from another process, so the buffered text must reach the disk
    // before it starts.
    m_secret.flush();
    m_service = std::make_unique<ServiceProcess>(QStringList{"--media-url", "ws://127.0.0.1:9",
                                                             "--media-api-key", "voice-people",
                                                             "--media-api-secret-file", m_secret.fileName()});
    QVERIFY2(m_service->start(), qPrintable(m_service->output()));
    m_api = std::make_unique<ServiceClient>(m_service->baseUrl());
  }

  void dragMovesAMemberAndShowsAFailedMove() {
    Scenario scenario(*m_api);
    const Account owner = m_api->registerUser(QStringLiteral("dragowner"));
    const Account member = m_api->registerUser(QStringLiteral("dragmember"));
    const ServerSetup server = scenario.createServer(owner, QStringLiteral("Drag"));
    QCOMPARE(scenario.join(server, owner, member), 200);
    const QString stage = m_api
                              ->post("/api/servers/" + server.serverId + "/channels",
                                     QJsonObject{{"name", "Stage"}, {"type", "voice"}}, owner.accessToken)
                              .object()["id"]
                              .toString();
    TestClient client(m_service->baseUrl());
    // The accounts were registered without naming a password, so this literal has to equal the
    // default of registerUser.
    QVERIFY(client.signIn(owner.username, QStringLiteral("password-123")));
    QVERIFY(client.openServer(server.serverId));
    ClientContext* context = client.context();

    VoiceMemberDrag drag;
    drag.attach(context);
    drag.setServerId(server.serverId);
    const QString general = server.voiceChannelId;

    // Pending until 6 px; the source and text channels are no targets; a move without a button cancels.
    QVERIFY(drag.press(member.userId, general, {10, 10}));
    QCOMPARE(drag.phase(), VoiceMemberDrag::Phase::Pending);
    drag.move({14, 13}); // 5 px
    QCOMPARE(drag.phase(), VoiceMemberDrag::Phase::Pending);
    drag.move({14, 15}); // 6.4 px
    QVERIFY(drag.dragging());
    QCOMPARE(drag.label(), member.username);
    drag.hover(general);
    QVERIFY(drag.targetChannelId().isEmpty());
    drag.hover(server.textChannelId);
    QVERIFY(drag.targetChannelId().isEmpty());
    drag.hover(stage);
    QCOMPARE(drag.targetChannelId(), stage);
    // The target was already set to the stage; losing the button must drop the whole drag, so the
    // release that follows has nothing to send.
    drag.move({40, 40}, false);
    QCOMPARE(drag.phase(), VoiceMemberDrag::Phase::Idle);
    QVERIFY(!drag.release());
    const QString path = "/api/servers/" + server.serverId + "/members/" + member.userId + "/voice-channel";
    QCOMPARE(client.network().count("PUT", path), 0);

    // A press and release without a drag sends nothing and is an ordinary click.
    QVERIFY(drag.press(member.userId, general, {10, 10}));
    // Still pending, as no move came between; false tells the caller that no drag was finished.
    QVERIFY(!drag.release());
    QCOMPARE(client.network().count("PUT", path), 0);

    // The member is in no voice room yet: the service's reason is shown, and the pending mark clears.
    QSignalSpy finished(&drag, &VoiceMemberDrag::moveFinished);
    QVERIFY(drag.press(member.userId, general, {0, 0}));
    // One 30 px step passes the threshold at once, so no intermediate moves are needed.
    drag.move({0, 30});
    drag.hover(stage);
    // True means only that the request was started; its outcome arrives later through
    // moveFinished.
    QVERIFY(drag.release());
    QCOMPARE(drag.movingUserId(), member.userId);
    // One move at a time.
    QVERIFY(!drag.canDrag(owner.userId));
    QVERIFY(!drag.press(owner.userId, general, {0, 0}));
    // Spins the event loop until the answer arrives; the checks below would run too early without
    // it.
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(hasToast(context, QStringLiteral("This member is not in a voice channel.")));
    QVERIFY(drag.movingUserId().isEmpty());
    // The same call was refused while the request ran, which shows that the running move was the
    // cause.
    QVERIFY(drag.canDrag(owner.userId));

    // In the room, the move goes through.
    QCOMPARE(
        m_api->post("/api/channels/" + general + "/voice/join", QJsonObject{}, member.accessToken).status,
        200);
    QVERIFY(drag.press(member.userId, general, {0, 0}));
    drag.move({0, 30});
    drag.hover(stage);
    QVERIFY(drag.release());
    // The spy is never cleared, so the second move brings the total to 2 and its result is the
    // last entry.
    QTRY_COMPARE(finished.count(), 2);
    QCOMPARE(finished.last().first().toBool(), true);
    // The refused move and the successful one make two; the cancelled drag and the plain click
    // added none.
    QCOMPARE(client.network().count("PUT", path), 2);
  }
};

// Supplies main() for the test class; the moc output is included after it because a Q_OBJECT class
// defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(VoicePeopleTest)
#include "tst_sidebar_voice_people.moc"
