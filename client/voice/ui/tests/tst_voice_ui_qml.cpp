// The voice room view and the user dock rendered in the whole workspace against the local service, on a
// scripted media room: the stage before joining, while connecting and joined, the speaking count, a
// locally muted speaker, the dock's buttons and leaving from the stage.
#include "DemoService.h"
#include "FakeAudioPort.h"
#include "ShellTestClient.h"
#include "app/VoiceSetup.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ServerStore.h"
#include "core/state/VoiceStore.h"
#include "voice/engine/testing/FakeMediaRoom.h"

#include <QPointer>
#include <QtTest>

using namespace murmela;
using namespace murmela::testing;
using namespace murmela::voice;
using murmela::voice::testing::FakeAudioPort;
using murmela::voice::testing::FakeMediaRoom;

namespace {

// The QVERIFY checks return from this helper only: a failed check marks the test as failed, but
// the calling test runs on after the call. A null item stops at the first check, before anything
// is dereferenced. The click lands on the item's centre, mapped from its own coordinates to the
// scene.
void click(QQuickWindow& window, QQuickItem* item) {
  QVERIFY(item);
  QVERIFY(item->isVisible() && item->isEnabled());
  QTest::mouseClick(&window, Qt::LeftButton, {},
                    item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// A missing item reads as an empty string, so comparing it with an expected text fails as an
// ordinary mismatch instead of crashing.
QString textOf(QQuickItem* item) {
  return item ? item->property("text").toString() : QString();
}

// isVisible() is the effective visibility, so an item under a hidden parent counts as not shown. A
// null item does too, which means !shown() holds both for a hidden item and for a name that
// matches nothing.
bool shown(QQuickItem* item) {
  return item && item->isVisible();
}

} // namespace

// The tests share one service, started once, while each test builds its own client and signs in
// afresh.
class VoiceUiQmlTest : public QObject {
  Q_OBJECT
  std::unique_ptr<DemoService> m_service;

private Q_SLOTS:
  // Runs once before the tests; when a check fails here, Qt Test skips them all.
  void initTestCase() {
    m_service = DemoService::withUnreachableMedia("voice-ui-test");
    QVERIFY(m_service->start());
  }

  void stageAndDockFollowTheRoom() {
    ShellTestClient client(m_service->baseUrl());
    QVERIFY(client.signIn(QStringLiteral("ada")));
    ClientContext* context = client.context();
    // Null until the factory below has run, and null again once the room object is destroyed, so
    // the test can wait on it.
    QPointer<FakeMediaRoom> room;
    installVoice(context, new FakeAudioPort, [&room](QObject* parent) -> MediaRoom* {
      room = new FakeMediaRoom(parent);
      return room;
    });
    QVERIFY(client.show());
    const QString lounge = m_service->ids().lounge;
    // The channels arrive asynchronously from the service, so this waits up to 20 seconds instead
    // of the macro's default five.
    QTRY_VERIFY_WITH_TIMEOUT(context->servers()->hasChannels(lounge), 20000);
    QString voiceChannel;
    // The isEmpty() guard keeps the first voice channel in list order. The dock text expected
    // after joining names its server and channel, so it depends on this choice.
    for (const Channel& c : context->servers()->channels(lounge))
      if (c.type == QLatin1String("voice") && voiceChannel.isEmpty())
        voiceChannel = c.id;
    QVERIFY(!voiceChannel.isEmpty());

    // Signed in and in no room: presence, no voice buttons.
    QTRY_VERIFY(shown(client.find("userDock")));
    // The dock's texts are expected in Turkish (here "online") and the stage's in English. The
    // comparison is exact, so a change of wording or language fails it.
    QCOMPARE(textOf(client.find("presenceButton")), QStringLiteral("Çevrim içi"));
    QVERIFY(!shown(client.find("micButton")));
    QVERIFY(shown(client.find("settingsButton")));

    // On the stage of a room the user is not in: ready, the way in and the empty stage.
    context->servers()->setActiveChannel(voiceChannel);
    // Selecting the channel only opens its view. Joining is a separate click, which is why the
    // leave button must still be hidden.
    QTRY_VERIFY(shown(client.find("voiceRoomView")));
    QCOMPARE(textOf(client.find("stageChip")), QStringLiteral("Waiting stage"));
    QCOMPARE(textOf(client.find("connectionChip")), QStringLiteral("Ready"));
    QVERIFY(shown(client.find("emptyStage")));
    QVERIFY(!shown(client.find("voiceRoomLeave")));

    // Joining: connecting until the media room answers.
    click(client.window(), client.find("voiceRoomJoin"));
    // The pointer is tested first because the factory may not have run yet. The connection stays
    // pending until completeConnect() below, so the connecting state can be checked without
    // further waiting.
    QTRY_VERIFY(room && !room->connectCalls.isEmpty());
    QCOMPARE(textOf(client.find("connectionChip")), QStringLiteral("Connecting"));
    QCOMPARE(textOf(client.find("voiceRoomJoin")), QStringLiteral("Connecting..."));
    QVERIFY(!client.find("voiceRoomJoin")->isEnabled());

    const QString ada = client.userId();
    const QString bruno = QStringLiteral("bruno-id");
    // The local participant carries the id of the signed-in user, while Bruno's id is made up
    // here. One local and one remote participant give the "2 people" expected below.
    room->completeConnect(FakeMediaRoom::participant(ada, "Ada Lovelace"),
                          {FakeMediaRoom::participant(bruno, "Bruno")});
    QTRY_COMPARE(textOf(client.find("connectionChip")), QStringLiteral("Connected"));
    QCOMPARE(textOf(client.find("stageChip")), QStringLiteral("Live stage"));
    QCOMPARE(textOf(client.find("participantsLine")), QStringLiteral("2 people are on the same voice line."));
    QTRY_VERIFY(shown(client.find("participantCard-Bruno")));
    QVERIFY(shown(client.find("participantCard-Ada Lovelace")));
    QVERIFY(!shown(client.find("emptyStage")));
    QVERIFY(!shown(client.find("speakingChip")));
    QTRY_VERIFY(shown(client.find("micButton")));
    QCOMPARE(textOf(client.find("presenceButton")), QStringLiteral("Murmela Lounge / General"));

    // Someone speaks: counted and highlighted; muted only for the user: not highlighted, still counted.
    room->publishRemote(bruno, FakeMediaRoom::audioTrack(QStringLiteral("TR_bruno")));
    room->setSpeakers({bruno});
    QTRY_COMPARE(textOf(client.find("speakingChip")), QStringLiteral("1 speaking"));
    // The pointer is looked up once and used on both sides of the mute, so the checks rely on the
    // view updating this card in place.
    QQuickItem* card = client.find("participantCard-Bruno");
    QTRY_VERIFY(card->property("speaking").toBool());
    // The mute is a local setting stored per server and user. The fake room's speaker list is left
    // as it was, which is why the chip still counts one.
    context->settings()->setMemberLocallyMuted(lounge, bruno, true);
    QTRY_VERIFY(!card->property("speaking").toBool());
    QCOMPARE(textOf(card->findChild<QQuickItem*>("participantState")), QStringLiteral("Locally muted"));
    QCOMPARE(textOf(card->findChild<QQuickItem*>("participantNote")),
             QStringLiteral("Only you cannot hear their audio"));
    QCOMPARE(textOf(client.find("speakingChip")), QStringLiteral("1 speaking"));

    // The dock's microphone and deafen buttons say what a click will do.
    const bool wasMuted = context->voice()->isMuted();
    click(client.window(), client.find("micButton"));
    QTRY_COMPARE(context->voice()->isMuted(), !wasMuted);
    QCOMPARE(client.find("micButton")->property("toolTip").toString(),
             wasMuted ? QStringLiteral("Mikrofonu kapat") : QStringLiteral("Mikrofonu aç"));
    click(client.window(), client.find("deafenButton"));
    QTRY_VERIFY(context->voice()->isDeafened());
    QCOMPARE(client.find("deafenButton")->property("toolTip").toString(), QStringLiteral("Sesi aç"));

    // Leaving from the stage goes back to the text channel.
    click(client.window(), client.find("voiceRoomLeave"));
    QTRY_VERIFY(context->voice()->activeChannelId().isEmpty());
    QTRY_VERIFY(!shown(client.find("voiceRoomView")));
    QVERIFY(!shown(client.find("micButton")));
    QTRY_COMPARE(textOf(client.find("presenceButton")), QStringLiteral("Çevrim içi"));
  }

  void presenceMenuAndSignOut() {
    ShellTestClient client(m_service->baseUrl());
    QVERIFY(client.signIn(QStringLiteral("ada")));
    installVoice(client.context(), new FakeAudioPort,
                 [](QObject* parent) -> MediaRoom* { return new FakeMediaRoom(parent); });
    QVERIFY(client.show());
    QTRY_VERIFY_WITH_TIMEOUT(shown(client.find("presenceButton")), 20000);

    click(client.window(), client.find("presenceButton"));
    QTRY_VERIFY(shown(client.find("presence-dnd")));
    QVERIFY(client.find("presence-online")->property("checked").toBool());
    // Emits the entry's signal directly instead of clicking it with the mouse. invokeMethod()
    // returns false when the entry has no such signal, so the check catches that as well.
    QVERIFY(QMetaObject::invokeMethod(client.find("presence-dnd"), "triggered"));
    QTRY_COMPARE(textOf(client.find("presenceButton")), QStringLiteral("Meşgul"));
    // The menu has to be gone before the next step, which opens it again from the same button.
    QTRY_VERIFY(!shown(client.find("presence-dnd")));

    // Escape closes an open menu without a choice.
    click(client.window(), client.find("presenceButton"));
    QTRY_VERIFY(shown(client.find("presence-idle")));
    QTest::keyClick(&client.window(), Qt::Key_Escape);
    QTRY_VERIFY(!shown(client.find("presence-idle")));
    QCOMPARE(textOf(client.find("presenceButton")), QStringLiteral("Meşgul"));

    click(client.window(), client.find("signOutButton"));
    QTRY_VERIFY(!client.context()->authStore()->isAuthenticated());
    QTRY_VERIFY(!shown(client.find("userDock")));
  }
};

QTEST_MAIN(VoiceUiQmlTest)
#include "tst_voice_ui_qml.moc"
