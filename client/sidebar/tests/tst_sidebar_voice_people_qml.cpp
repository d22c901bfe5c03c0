// People in voice channels in the rendered sidebar against the local service: a click opens the
// profile and moves no one; dragging a person onto another voice channel moves them, and the moved
// member's own client follows into the new room; the person's menu offers the local mute and invites
// to another server.
#include "FakeAudioPort.h"
#include "Scenario.h"
#include "ServiceProcess.h"
#include "ShellTestClient.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceRosterStore.h"
#include "core/state/VoiceStore.h"
#include "voice/engine/testing/FakeMediaRoom.h"
#include "voice/session/VoiceService.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QtQuickTest/quicktest.h>
#include <QtTest>

using namespace murmela;
using namespace murmela::testing;
using murmela::voice::testing::FakeAudioPort;
using murmela::voice::testing::FakeMediaRoom;

namespace {

const QString password = QStringLiteral("password-123");

QPoint centreOf(QQuickItem* item) {
  return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The centre of a channel row's own line, above the people listed under it.
QPoint lineOf(QQuickItem* row) {
  return row->mapToScene(QPointF(row->width() / 2, 17)).toPoint();
}

QQuickItem* shownIn(QQuickItem* item, const QString& name) {
  if (!item->isVisible())
    return nullptr;
  if (item->objectName() == name)
    return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = shownIn(child, name))
      return found;
  return nullptr;
}

bool inRoster(ClientContext* context, const QString& channelId, const QString& userId) {
  const QList<VoiceParticipant> people = context->voiceRosters()->channelParticipants(channelId);
  return std::any_of(people.begin(), people.end(),
                     [&](const VoiceParticipant& p) { return p.userId == userId; });
}

bool hasToast(ClientContext* context, const QString& message) {
  const auto& toasts = context->toasts()->toasts();
  return std::any_of(toasts.begin(), toasts.end(), [&](const auto& t) { return t.message == message; });
}

} // namespace

class VoicePeopleQmlTest : public QObject {
  Q_OBJECT
  std::unique_ptr<ServiceProcess> m_service;
  std::unique_ptr<ServiceClient> m_api;
  QTemporaryFile m_secret;

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_secret.open());
    m_secret.write("voice-people-qml-secret-0123456789");
    m_secret.flush();
    // Grants name a media server the fake rooms never dial.
    m_service = std::make_unique<ServiceProcess>(QStringList{"--media-url", "ws://127.0.0.1:9",
                                                             "--media-api-key", "voice-people",
                                                             "--media-api-secret-file", m_secret.fileName()});
    QVERIFY2(m_service->start(), qPrintable(m_service->output()));
    m_api = std::make_unique<ServiceClient>(m_service->baseUrl());
  }

  void draggingAPersonMovesThemAndTheirClientFollows() {
    Scenario scenario(*m_api);
    const Account owner = m_api->registerUser(QStringLiteral("host"));
    const Account member = m_api->registerUser(QStringLiteral("bruno"));
    const ServerSetup server = scenario.createServer(owner, QStringLiteral("Hall"));
    QCOMPARE(scenario.join(server, owner, member), 200);
    // A second server of the owner's without the member: offered in the invite submenu.
    scenario.createServer(owner, QStringLiteral("Annex"));
    const QString stage = m_api
                              ->post("/api/servers/" + server.serverId + "/channels",
                                     QJsonObject{{"name", "Stage"}, {"type", "voice"}}, owner.accessToken)
                              .object()["id"]
                              .toString();

    // The member sits in the server's voice channel with a voice session of their own.
    TestClient memberClient(m_service->baseUrl());
    QVERIFY(memberClient.signIn(member.username, password));
    QVERIFY(memberClient.openServer(server.serverId));
    const QString identity = memberClient.userId();
    auto* voice =
        voice::VoiceService::install(memberClient.context(), new FakeAudioPort, [identity](QObject* parent) {
          auto* room = new FakeMediaRoom(parent);
          room->joinAs = FakeMediaRoom::participant(identity);
          return room;
        });
    VoiceStore* memberVoice = memberClient.context()->voice();
    voice->joinVoiceChannel(server.voiceChannelId);
    QTRY_VERIFY(memberVoice->activeChannelId() == server.voiceChannelId && !memberVoice->connecting());

    ShellTestClient client(m_service->baseUrl());
    QVERIFY(client.signIn(owner.username, password));
    QVERIFY(client.show());
    QQuickWindow& window = client.window();
    ClientContext* context = client.context();
    QTRY_VERIFY_WITH_TIMEOUT(client.find(QStringLiteral("serverButton-Hall")), 20000);
    QTest::mouseClick(&window, Qt::LeftButton, {},
                      centreOf(client.find(QStringLiteral("serverButton-Hall"))));
    QQuickItem* person = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((person = client.find("voicePerson-" + member.username)), 20000);
    QTRY_VERIFY(client.find(QStringLiteral("channelRow-Stage")));
    QQuickItem* sidebar = client.find(QStringLiteral("channelSidebar"));
    QSignalSpy profile(sidebar, SIGNAL(memberProfileRequested(QString)));
    const QString path = "/api/servers/" + server.serverId + "/members/" + member.userId + "/voice-channel";

    // A press and release with a 3 px slip is a click: the profile, and no move.
    QTRY_VERIFY(person->property("draggable").toBool());
    const QPoint from = centreOf(person);
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    QTest::mouseMove(&window, from + QPoint(3, 0), 5);
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from + QPoint(3, 0), 5);
    QCOMPARE(profile.count(), 1);
    QCOMPARE(profile.first().first().toString(), member.userId);
    QCOMPARE(client.network().count("PUT", path), 0);
    QVERIFY(!client.find(QStringLiteral("voiceDragPreview"))->isVisible());

    // Drag onto the other voice channel: the preview follows, the row is the target, the move is sent.
    const QPoint to = lineOf(client.find(QStringLiteral("channelRow-Stage")));
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 8; ++i)
      QTest::mouseMove(&window, from + (to - from) * i / 8, 5);
    QQuickItem* preview = client.find(QStringLiteral("voiceDragPreview"));
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->mapToScene({0, 0}).toPoint(), to + QPoint(8, 8));
    QVERIFY(client.find(QStringLiteral("channelRow-Stage"))->property("voiceTarget").toBool());
    QTest::mouseRelease(&window, Qt::LeftButton, {}, to, 5);
    QVERIFY(!preview->isVisible());
    QTRY_COMPARE(client.network().count("PUT", path), 1);

    // The member's client is asked to move and rejoins there; the owner's sidebar follows the hub.
    QTRY_COMPARE_WITH_TIMEOUT(memberVoice->activeChannelId(), stage, 15000);
    QTRY_VERIFY(inRoster(context, stage, member.userId));
    QTRY_VERIFY(!inRoster(context, server.voiceChannelId, member.userId));
    // The release that ended the drag opened nothing.
    QCOMPARE(profile.count(), 1);

    // The person's menu at the right edge stays 12 px inside the window; the local mute is announced.
    // The line under the new room's row: the old room's line may linger until its roster row goes.
    QTRY_VERIFY((
        person = shownIn(client.find(QStringLiteral("channelRow-Stage")), "voicePerson-" + member.username)));
    // The rosters settle row by row after the move: click once the line has stopped moving.
    QPoint settled;
    QTRY_VERIFY(std::exchange(settled, centreOf(person)) == centreOf(person) &&
                !QQuickTest::qIsPolishScheduled(&window));
    QTest::mouseClick(&window, Qt::RightButton, {}, centreOf(person));
    QQuickItem* mute = nullptr;
    QTRY_VERIFY((mute = shownIn(window.contentItem(), QStringLiteral("memberLocalMute"))));
    auto* menu = sidebar->findChild<QObject*>(QStringLiteral("voiceMemberMenu"));
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("width").toReal(), 232.0);
    auto* card = menu->property("background").value<QQuickItem*>();
    QTRY_VERIFY(card->mapToScene({card->width(), 0}).x() <= window.width() - 12);
    QVERIFY(shownIn(window.contentItem(), QStringLiteral("voiceMenuMessage")));
    QVERIFY(shownIn(window.contentItem(), QStringLiteral("voiceMenuBlock")));
    QVERIFY(QMetaObject::invokeMethod(mute, "clicked"));
    QVERIFY(context->settings()->isMemberLocallyMuted(server.serverId, member.userId));
    QVERIFY(hasToast(context, member.username + " is now muted only for you"));

    // Inviting to the other server: the menu closes once the invite is sent (and the sidebar may go
    // with it, as the invite opens the direct conversation).
    const QPointer<QObject> openMenu = menu;
    auto* invites = sidebar->findChild<QObject*>(QStringLiteral("voiceInviteMenu"));
    QVERIFY(invites);
    QVERIFY(QMetaObject::invokeMethod(invites, "open"));
    QQuickItem* annex = nullptr;
    QTRY_VERIFY((annex = shownIn(window.contentItem(), QStringLiteral("voiceInvite-Annex"))));
    QVERIFY(!shownIn(window.contentItem(), QStringLiteral("voiceInvite-Hall")));
    QVERIFY(QMetaObject::invokeMethod(annex, "clicked"));
    QTRY_VERIFY(hasToast(context, "Annex invite was sent to " + member.username));
    QTRY_VERIFY(!openMenu || !openMenu->property("visible").toBool());
  }
};

QTEST_MAIN(VoicePeopleQmlTest)
#include "tst_sidebar_voice_people_qml.moc"
