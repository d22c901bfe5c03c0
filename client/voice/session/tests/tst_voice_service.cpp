// The voice session against the local service: real joins, leaves and hub events, with the media room
// and the sound devices played by the test.
#include "DemoService.h"
#include "FakeAudioPort.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceStore.h"
#include "core/storage/SessionStorage.h"
#include "core/storage/VoiceResume.h"
#include "voice/engine/testing/FakeMediaRoom.h"
#include "voice/session/VoiceService.h"

#include <QJsonArray>
#include <QtTest>

using namespace murmela;
using namespace murmela::testing;
using namespace murmela::voice;
using murmela::voice::testing::FakeAudioPort;
using murmela::voice::testing::FakeMediaRoom;

namespace {

// One signed-in client with its voice engine on a fake room and fake devices.
struct VoiceClient {
  // Owns the context that the service is installed on; the audio and service pointers below are
  // only borrowed.
  std::unique_ptr<TestClient> client;
  FakeAudioPort* audio = nullptr;
  VoiceService* service = nullptr;
  // Each room the service has made, in order. An entry turns null when its room is deleted but
  // keeps its place, so the size still counts the rooms made.
  QList<QPointer<FakeMediaRoom>> rooms;
  // Read when a room is made; changing it later affects the next room, not those already there.
  bool joinRooms = true; // rooms join as soon as they connect

  ClientContext* context() const { return client->context(); }
  VoiceStore* store() const { return context()->voice(); }
  // The newest room, which after a switch is the one joined last; null before the first join or
  // once that room is gone.
  FakeMediaRoom* room() const { return rooms.isEmpty() ? nullptr : rooms.last().data(); }
  int posts(const QString& path) const { return client->network().count("POST", path); }
  QStringList sounds() const {
    QStringList out;
    for (RoomSound sound : audio->soundsPlayed())
      out.append(sound == RoomSound::Join ? "join" : "leave");
    return out;
  }
  QStringList toasts() const {
    QStringList out;
    for (const ToastStore::Toast& t : context()->toasts()->toasts())
      out.append(t.message);
    return out;
  }
};

// Signs in and installs the voice service, but joins nothing. Returns null when the sign-in fails,
// so callers check the result before using it.
std::unique_ptr<VoiceClient> voiceClient(const DemoService& service, const QString& user) {
  auto v = std::make_unique<VoiceClient>();
  v->client = service.connect(user);
  if (!v->client)
    return nullptr;
  // The factory below outlives this function. It may keep this pointer because the object stays at
  // the same heap address when the unique_ptr is handed to the caller.
  VoiceClient* raw = v.get();
  v->audio = new FakeAudioPort;
  const QString identity = v->client->userId();
  v->service = VoiceService::install(v->context(), v->audio, [raw, identity, user](QObject* parent) {
    auto* room = new FakeMediaRoom(parent);
    // With joinAs set the room connects as this user. Otherwise the test itself ends the attempt
    // with failConnect.
    if (raw->joinRooms) {
      MediaParticipant self = FakeMediaRoom::participant(identity, user);
      room->joinAs = self;
    }
    raw->rooms.append(room);
    return room;
  });
  return v;
}

// Picks the first voice channel in the order the store lists them; empty when the server has none.
QString quietRoomOf(ClientContext* context, const QString& serverId) {
  for (const Channel& c : context->servers()->channels(serverId))
    if (c.type == QLatin1String("voice"))
      return c.id;
  return {};
}

// A participant whose microphone is already published. The track id is the identity behind "TR_",
// which is how a test names the track again when it mutes it.
MediaParticipant speaker(const QString& identity, const QString& name) {
  MediaParticipant p = FakeMediaRoom::participant(identity, name);
  p.tracks.append(FakeMediaRoom::audioTrack(QStringLiteral("TR_") + identity));
  return p;
}

} // namespace

// All tests run against one service started in initTestCase, while each builds its own client.
// What a test leaves behind there can reach the next one, so most tests leave their room at the
// end and put changed member settings back.
class VoiceServiceTest : public QObject {
  Q_OBJECT

  std::unique_ptr<DemoService> m_service;
  // Id of the voice channel of the running test, set by joined() or by the test itself.
  QString m_quiet;

  // Brings a user all the way into the voice channel: sign-in, opening the server, then the join.
  // Returns null if a step fails or the join does not finish in time, and sets m_quiet for the
  // paths the test builds later.
  std::unique_ptr<VoiceClient> joined(const QString& user) {
    auto v = voiceClient(*m_service, user);
    if (!v || !v->client->openServer(m_service->ids().lounge))
      return nullptr;
    m_quiet = quietRoomOf(v->context(), m_service->ids().lounge);
    v->service->joinVoiceChannel(m_quiet);
    // The active channel alone is not enough, since connecting() must also have ended before a
    // test may look at the room or the microphone.
    if (!QTest::qWaitFor(
            [&] { return v->store()->activeChannelId() == m_quiet && !v->store()->connecting(); }))
      return nullptr;
    return v;
  }

private Q_SLOTS:
  void initTestCase() {
    // Grants name a media server the fake rooms never dial.
    m_service = DemoService::withUnreachableMedia("voice-session-test");
    QVERIFY(m_service->start());
  }

  // Follows one session from join to leave, so each block builds on the state the one before it
  // left. Checks that wait cover effects that arrive through the event loop; the plain ones demand
  // that the effect is there when the call returns.
  void aJoinConnectsPublishesAndPlaysTheRoom() {
    auto ada = joined("ada");
    QVERIFY(ada);
    FakeMediaRoom* room = ada->room();
    QCOMPARE(ada->rooms.size(), 1);
    QCOMPARE(room->connectCalls.first().url, QString("ws://127.0.0.1:9"));
    QCOMPARE(room->publishCalls, 1);
    QVERIFY(room->isMicrophonePublished() && !room->microphoneMuted);
    QVERIFY(ada->audio->capturing && ada->audio->room == room);
    QVERIFY(ada->audio->monitors.contains(QString()));
    QCOMPARE(ada->sounds(), QStringList{"join"});
    QVERIFY(ada->store()->participant(ada->client->userId()));
    // The connect stores the room for a later rejoin, along with the server, which a channel id
    // alone does not give.
    const auto resume = readVoiceResume(ada->context()->sessionStorage());
    QVERIFY(resume);
    QCOMPARE(*resume, (VoiceResumeRecord{"channel", m_quiet, m_service->ids().lounge}));
    // The sidebar's list of the room shows the live entry.
    QCOMPARE(ada->context()->voiceRosters()->channelParticipants(m_quiet).size(), 1);

    // Someone arrives: listed, heard, watched for speaking, at the member's own volume.
    const QString bruno = m_service->ids().userIds.value("bruno");
    room->joinRemote(speaker(bruno, "Bruno"));
    QTRY_VERIFY(ada->store()->participant(bruno));
    QVERIFY(room->isAudioStarted(bruno, TrackSource::Microphone));
    QVERIFY(ada->audio->monitors.contains(bruno));
    QCOMPARE(room->volume(bruno, TrackSource::Microphone), 1.0);
    // The setting is a percentage and the room takes a factor: 200 becomes 2.0, and the untouched
    // volume above was 1.0. The change reaches a room that is already playing.
    ada->context()->settings()->setMemberVolume(m_service->ids().lounge, bruno, 200);
    QCOMPARE(room->volume(bruno, TrackSource::Microphone), 2.0);
    ada->context()->settings()->setMemberLocallyMuted(m_service->ids().lounge, bruno, true);
    // Checked on the screen share to show that a local mute silences that audio as well, not just
    // the voice.
    QCOMPARE(room->volume(bruno, TrackSource::ScreenShareAudio), 0.0);
    ada->context()->settings()->setMemberLocallyMuted(m_service->ids().lounge, bruno, false);
    ada->context()->settings()->setMemberVolume(m_service->ids().lounge, bruno, 100);

    // Someone who joins before publishing a microphone shows muted until it is published.
    const QString chen = m_service->ids().userIds.value("chen");
    room->joinRemote(FakeMediaRoom::participant(chen, "Chen"));
    QTRY_VERIFY(ada->store()->participant(chen) && ada->store()->participant(chen)->isMuted);
    // Publishing the track is what clears the muted flag; being in the room was not enough.
    room->publishRemote(chen, FakeMediaRoom::audioTrack("TR_chen"));
    QTRY_VERIFY(!ada->store()->participant(chen)->isMuted);
    room->leaveRemote(chen);
    QTRY_VERIFY(!ada->store()->participant(chen));

    // Speaking shows only while the entry is not muted.
    ada->audio->reportVoice(bruno, true);
    QVERIFY(ada->store()->participant(bruno)->isSpeaking);
    room->muteRemote(bruno, "TR_" + bruno, true);
    QTRY_VERIFY(ada->store()->participant(bruno)->isMuted);
    // The same report that was accepted above must now be ignored, because the entry is muted.
    ada->audio->reportVoice(bruno, true);
    QVERIFY(!ada->store()->participant(bruno)->isSpeaking);

    // Deafened, nobody is heard and the own microphone is off; undeafened, both come back.
    ada->service->toggleDeafen();
    // Playback stops inside the call, while muting the own microphone goes through a sync that
    // finishes later. That is why only the latter is waited for.
    QVERIFY(!room->isAudioStarted(bruno, TrackSource::Microphone));
    QTRY_VERIFY(room->microphoneMuted);
    QVERIFY(ada->store()->isMuted());
    ada->service->toggleDeafen();
    QVERIFY(room->isAudioStarted(bruno, TrackSource::Microphone));
    QTRY_VERIFY(!room->microphoneMuted);

    room->leaveRemote(bruno);
    QTRY_VERIFY(!ada->store()->participant(bruno));
    // Three joins are the user, Bruno and Chen; the two leaves are Chen and then Bruno. Mute,
    // volume and deafen changes add no sound.
    QCOMPARE(ada->sounds(), (QStringList{"join", "join", "join", "leave", "leave"}));

    const QString leavePath = "/api/channels/" + m_quiet + "/voice/leave";
    ada->service->leaveVoiceChannel();
    // The store is idle at once; the post to the service follows and does not hold up the user.
    QVERIFY(ada->store()->activeScope().isEmpty());
    QTRY_COMPARE(ada->posts(leavePath), 1);
    QCOMPARE(room ? room->disconnectCalls : 1, 1);
    QVERIFY(!ada->audio->capturing && ada->audio->monitors.isEmpty());
    // A deliberate leave also forgets the room, so a reload will not rejoin it.
    QVERIFY(!readVoiceResume(ada->context()->sessionStorage()));
    QCOMPARE(ada->sounds().last(), QString("leave"));
  }

  // A switch plays just the sound of the new room, with none for the room left behind. A failed
  // join and a dropped connection stay silent even though the user was in a room before.
  void roomSoundsPlayAtTheirMoments_data() {
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("own join connected") << "join" << QStringList{"join"};
    QTest::newRow("another connects") << "remote join" << QStringList{"join"};
    QTest::newRow("another leaves") << "remote leave" << QStringList{"leave"};
    QTest::newRow("own leave") << "leave" << QStringList{"leave"};
    QTest::newRow("switch") << "switch" << QStringList{"join"};
    QTest::newRow("failed join from a room") << "failed join" << QStringList{};
    QTest::newRow("the room drops by itself") << "drop" << QStringList{};
  }
  // Every row first joins the channel, then plays out its moment from there, so the same checks on
  // volume and room state apply to all.
  void roomSoundsPlayAtTheirMoments() {
    QFETCH(QString, moment);
    QFETCH(QStringList, expected);
    auto ada = voiceClient(*m_service, "ada");
    QVERIFY(ada && ada->client->openServer(m_service->ids().lounge));
    QCOMPARE(ada->audio->roomSoundPreloads, 1); // decoded once, when the service is installed
    m_quiet = quietRoomOf(ada->context(), m_service->ids().lounge);
    // Set before the join, so that the very first sound already has to use it.
    ada->context()->settings()->setRoomSoundEffectsVolume(35);
    ada->service->joinVoiceChannel(m_quiet);
    QTRY_VERIFY(ada->store()->activeChannelId() == m_quiet && !ada->store()->connecting());
    // A guarded pointer, because the leave and switch rows may delete this room while the test
    // still asks about it.
    QPointer<FakeMediaRoom> room = ada->room();
    const QString bruno = m_service->ids().userIds.value("bruno");
    // These two moments need someone else in the room beforehand; that person's join sound is
    // cleared below.
    if (moment == "remote leave" || moment == "drop") {
      room->joinRemote(speaker(bruno, "Bruno"));
      QTRY_VERIFY(ada->store()->participant(bruno));
    }
    // The sounds of the preparation are dropped, except in the row where the user's own join is
    // the moment under test.
    if (moment != "join")
      ada->audio->playedSounds.clear();

    if (moment == "remote join") {
      room->joinRemote(speaker(bruno, "Bruno"));
      QTRY_VERIFY(ada->store()->participant(bruno));
    } else if (moment == "remote leave") {
      room->leaveRemote(bruno);
      QTRY_VERIFY(!ada->store()->participant(bruno));
    } else if (moment == "leave") {
      ada->service->leaveVoiceChannel();
      QVERIFY(!room || room->disconnectCalls == 1);
    } else if (moment == "switch") {
      ada->service->joinConversationVoice(m_service->ids().adaBrunoDirect);
      QTRY_VERIFY(ada->store()->activeConversationId() == m_service->ids().adaBrunoDirect &&
                  !ada->store()->connecting());
    } else if (moment == "failed join") {
      // Only rooms made from here on are affected, so the channel stays joined while the call
      // fails.
      ada->joinRooms = false;
      QSignalSpy finished(ada->service, &VoiceService::joinFinished);
      ada->service->joinConversationVoice(m_service->ids().adaBrunoDirect);
      // The second room is made only after the service has answered the join, so failing the
      // connect earlier would hit the first one.
      QTRY_VERIFY(ada->room() != room);
      ada->room()->failConnect("the token is not accepted");
      QTRY_COMPARE(finished.size(), 1);
    } else if (moment == "drop") {
      room->dropConnection();
      QVERIFY(ada->store()->activeScope().isEmpty());
    }

    QCOMPARE(ada->sounds(), expected);
    for (const FakeAudioPort::PlayedSound& played : ada->audio->playedSounds) {
      QCOMPARE(played.volumePercent, 35);
      // Every sound, the leave included, plays while its room is still there.
      QCOMPARE(played.roomState, std::optional(MediaRoom::State::Connected));
    }
    // Rows that end inside a room leave it, so the next row does not meet a user who is still
    // listed there.
    if (!ada->store()->activeScope().isEmpty())
      ada->service->leaveActiveVoiceSession(false);
  }

  void joiningTheJoinedRoomDoesNothing() {
    auto ada = joined("ada");
    QVERIFY(ada);
    const int joins = ada->posts("/api/channels/" + m_quiet + "/voice/join");
    ada->service->joinVoiceChannel(m_quiet);
    // Gives the event loop a turn, so a join that was merely queued would be counted too.
    QTest::qWait(0);
    QCOMPARE(ada->posts("/api/channels/" + m_quiet + "/voice/join"), joins);
    QCOMPARE(ada->rooms.size(), 1);
    ada->service->leaveVoiceChannel();
  }

  // The three rows fail at different stages: the service answers with a refusal, the grant arrives
  // but the media room does not connect, or the join request gets no answer. Each must end in the
  // same state.
  void aFailedJoinEndsIdleWithItsLeaveAndToast_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("the service refuses") << "refused";
    QTest::newRow("the media room refuses") << "connect";
    QTest::newRow("no answer") << "network";
  }
  void aFailedJoinEndsIdleWithItsLeaveAndToast() {
    QFETCH(QString, failure);
    auto ada = voiceClient(*m_service, "ada");
    QVERIFY(ada && ada->client->openServer(m_service->ids().lounge));
    m_quiet = quietRoomOf(ada->context(), m_service->ids().lounge);
    // A text channel is refused as a voice room.
    const QString room = failure == "refused" ? m_service->ids().general : m_quiet;
    ada->joinRooms = failure != "connect";
    if (failure == "network") {
      // Only the join path fails, so the leave that follows can still reach the service.
      ada->client->network().failingPath = "/api/channels/" + room + "/voice/join";
      ada->client->network().failing = true;
    }
    // A record for the same room is put there first. Its absence at the end then shows that the
    // failure removed it, and not just that none was written.
    writeVoiceResume(ada->context()->sessionStorage(), {"channel", room, std::nullopt});
    QSignalSpy finished(ada->service, &VoiceService::joinFinished);
    ada->service->joinVoiceChannel(room);
    // Connecting shows as soon as join is called, before any answer.
    QVERIFY(ada->store()->connecting());
    if (failure == "connect") {
      QTRY_VERIFY(ada->room());
      ada->room()->failConnect("the token is not accepted");
    }
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(ada->store()->activeScope().isEmpty() && !ada->store()->connecting());
    QVERIFY(ada->toasts().contains("The voice channel could not be joined."));
    QVERIFY(!readVoiceResume(ada->context()->sessionStorage()));
    // The leave is sent in every row, even when the join was refused or unanswered: without an
    // answer the client cannot tell whether the service counted it as joined.
    QTRY_COMPARE(ada->posts("/api/channels/" + room + "/voice/leave"), 1);
    QVERIFY(!ada->audio->capturing);
    QVERIFY(ada->sounds().isEmpty());
  }

  // Both join requests are held until the second one has been asked for, so the first grant
  // arrives when nobody wants it any more.
  void aNewerJoinSupersedesOneAwaitingItsGrant() {
    auto ada = voiceClient(*m_service, "ada");
    QVERIFY(ada && ada->client->openServer(m_service->ids().lounge));
    m_quiet = quietRoomOf(ada->context(), m_service->ids().lounge);
    const QString direct = m_service->ids().adaBrunoDirect;
    ada->client->network().setHolding(true);
    ada->service->joinVoiceChannel(m_quiet);
    ada->service->joinConversationVoice(direct);
    QTRY_COMPARE(ada->client->network().heldCount(), 2);
    // Holding is switched off before the release, so that requests made in response, such as the
    // leave, are not caught in turn.
    ada->client->network().setHolding(false);
    ada->client->network().release();
    QTRY_VERIFY(ada->store()->activeConversationId() == direct && !ada->store()->connecting());
    // The outdated grant must not build a room; the single one belongs to the conversation.
    QCOMPARE(ada->rooms.size(), 1);
    // The service did grant the channel, so it still has to hear a leave for it.
    QTRY_COMPARE(ada->posts("/api/channels/" + m_quiet + "/voice/leave"), 1);
    QCOMPARE(ada->store()->activeChannelId(), QString());
    ada->service->leaveConversationVoice();
  }

  void aSwitchSendsOneLeaveAndPlaysOnlyTheJoin() {
    auto ada = joined("ada");
    QVERIFY(ada);
    ada->audio->playedSounds.clear();
    ada->service->joinConversationVoice(m_service->ids().adaBrunoDirect);
    QTRY_VERIFY(ada->store()->activeConversationId() == m_service->ids().adaBrunoDirect &&
                !ada->store()->connecting());
    QTRY_COMPARE(ada->posts("/api/channels/" + m_quiet + "/voice/leave"), 1);
    QCOMPARE(ada->sounds(), QStringList{"join"});
    QCOMPARE(ada->rooms.size(), 2);
    // Either the old room is already deleted, or it was disconnected exactly once.
    QVERIFY(ada->rooms.first().isNull() || ada->rooms.first()->disconnectCalls == 1);
    // In a call nobody has a member volume: all play at full gain.
    const QString bruno = m_service->ids().userIds.value("bruno");
    // If this server setting leaked into the call, the gain below would be 0.4 instead of 1.0.
    ada->context()->settings()->setMemberVolume(m_service->ids().lounge, bruno, 40);
    ada->room()->joinRemote(speaker(bruno, "Bruno"));
    QTRY_VERIFY(ada->store()->participant(bruno));
    QCOMPARE(ada->room()->volume(bruno, TrackSource::Microphone), 1.0);
    ada->context()->settings()->setMemberVolume(m_service->ids().lounge, bruno, 100);
    ada->service->leaveConversationVoice();
  }

  void theMicrophoneFollowsMutePushToTalkAndNoiseSuppression() {
    auto ada = joined("ada");
    QVERIFY(ada);
    FakeMediaRoom* room = ada->room();
    SettingsStore* settings = ada->context()->settings();
    // Three places have to agree: the track in the room, the capture on the device and the flag in
    // the store. A half-finished change satisfies neither this nor micOff, so waiting on them
    // waits for the whole change.
    const auto micOn = [&] {
      return !room->microphoneMuted && ada->audio->capturing && !ada->store()->isMuted();
    };
    const auto micOff = [&] {
      return room->microphoneMuted && !ada->audio->capturing && ada->store()->isMuted();
    };
    QTRY_VERIFY(micOn());

    ada->service->toggleMicrophoneMute();
    QTRY_VERIFY(micOff());
    // The choice itself is kept apart from isMuted(), which also turns true for other reasons,
    // such as a push-to-talk key that is not pressed.
    QVERIFY(ada->store()->manualMutePreference());
    ada->service->toggleMicrophoneMute();
    QTRY_VERIFY(micOn());

    // No key is pressed, so changing the mode alone turns the microphone off.
    settings->setVoiceActivationMode("push-to-talk");
    QTRY_VERIFY(micOff());
    ada->service->setPushToTalkActive(true);
    QTRY_VERIFY(micOn());
    ada->service->setPushToTalkActive(false);
    QTRY_VERIFY(micOff());
    // A burst of presses ends on the last one.
    for (bool pressed : {true, false, true, false, true})
      ada->service->setPushToTalkActive(pressed);
    QTRY_VERIFY(micOn());
    settings->setVoiceActivationMode("open-mic"); // while held: the held state goes, the mic stays on
    QVERIFY(!ada->store()->pushToTalkPressed());
    QTRY_VERIFY(micOn());

    // Noise suppression swaps the stage in front of the one published track.
    const bool start = settings->noiseSuppressionEnabled();
    QCOMPARE(ada->audio->noiseSuppression, start);
    // An odd number of quick changes ends opposite to the start: from on it goes off, on, off.
    // Only the last value has to be reached.
    for (int i = 0; i < 3; ++i)
      settings->setNoiseSuppressionEnabled(!settings->noiseSuppressionEnabled());
    QTRY_COMPARE(ada->audio->noiseSuppression, !start);
    // Republishing would raise this to 2 or more; the track from the join must survive every
    // change.
    QCOMPARE(room->publishCalls, 1);
    QVERIFY(micOn());
    settings->setNoiseSuppressionEnabled(start);
    ada->service->leaveVoiceChannel();
    // Leaving switches the suppression stage off whatever the setting says.
    QVERIFY(!ada->audio->noiseSuppression);
  }

  // Ada mutes Bruno through the service, and Bruno's client learns of it without having asked. The
  // mute must win over his own toggle and leave his own choice untouched.
  void aServerMuteHoldsTheMicrophoneOffUntilLifted() {
    auto bruno = joined("bruno");
    QVERIFY(bruno);
    FakeMediaRoom* room = bruno->room();
    QTRY_VERIFY(!room->microphoneMuted);
    const QString lounge = m_service->ids().lounge;
    const QString mutePath = "/api/servers/" + lounge + "/members/" + bruno->client->userId() + "/mute";
    // A separate connection with Ada's token, so the mute does not come from the client under
    // test.
    ServiceClient api(m_service->baseUrl());
    QCOMPARE(api.request("PUT", mutePath, QJsonObject{{"isMuted", true}}, m_service->token("ada")).status,
             204);
    QTRY_VERIFY(room->microphoneMuted && bruno->store()->isMuted());
    QTRY_VERIFY(bruno->toasts().contains("You are server-muted in this server. You can keep listening."));
    bruno->service->toggleMicrophoneMute();
    QVERIFY(bruno->toasts().contains(
        "You are server-muted in this server. You can listen, but you cannot turn on the microphone."));
    // The refused toggle must not be remembered as a manual mute, or the microphone would stay off
    // after the server mute is lifted.
    QVERIFY(!bruno->store()->manualMutePreference());
    QCOMPARE(api.request("PUT", mutePath, QJsonObject{{"isMuted", false}}, m_service->token("ada")).status,
             204);
    // No toggle comes from Bruno here; lifting the mute is enough to bring the microphone back.
    QTRY_VERIFY(!room->microphoneMuted && !bruno->store()->isMuted());
    bruno->service->leaveVoiceChannel();
  }

  void aMicrophoneThatCannotBeCapturedLeavesTheUserListening() {
    auto ada = voiceClient(*m_service, "ada");
    QVERIFY(ada && ada->client->openServer(m_service->ids().lounge));
    m_quiet = quietRoomOf(ada->context(), m_service->ids().lounge);
    // Two failures use up the first try and its one retry within the join; a third request would
    // succeed.
    ada->audio->failingCaptures = 2;
    ada->service->joinVoiceChannel(m_quiet);
    QTRY_VERIFY(ada->store()->activeChannelId() == m_quiet && !ada->store()->connecting());
    QCOMPARE(ada->audio->captureTries, 2);
    // The join itself still counts as successful: the room stays connected, and the user is muted
    // with no track published.
    QVERIFY(ada->store()->isMuted() && !ada->room()->isMicrophonePublished());
    QVERIFY(ada->store()->participant(ada->client->userId())->isMuted);
    QVERIFY(
        ada->toasts().contains("You joined the voice channel, but the microphone could not be enabled. On "
                               "Windows, check desktop app microphone access in system privacy settings."));
    // The next toggle tries again, silently.
    ada->service->toggleMicrophoneMute();
    ada->service->toggleMicrophoneMute();
    // By now failingCaptures has counted down to 0, so this capture works and the track is
    // published for the first time.
    QTRY_VERIFY(ada->room()->isMicrophonePublished() && !ada->room()->microphoneMuted);
    QVERIFY(!ada->store()->isMuted());
    ada->service->leaveVoiceChannel();
  }

  // When the connection is lost, the user did not choose to go. The session ends locally, but the
  // service gets no leave and no sound is played.
  void aDropByTheMediaSideEndsIdleWithoutALeave() {
    auto ada = joined("ada");
    QVERIFY(ada);
    const QString leavePath = "/api/channels/" + m_quiet + "/voice/leave";
    ada->audio->playedSounds.clear();
    ada->room()->dropConnection();
    QVERIFY(ada->store()->activeScope().isEmpty());
    QVERIFY(!ada->audio->capturing);
    // Unlike after a deliberate leave, the record stays, so the room can still be rejoined.
    QVERIFY(readVoiceResume(ada->context()->sessionStorage()));
    // An absent request cannot be waited for, so a short pause gives a stray leave time to show
    // up.
    QTest::qWait(50);
    QCOMPARE(ada->posts(leavePath), 0);
    QVERIFY(ada->sounds().isEmpty());
  }

  void aLeaveTheServiceMissedIsSentWhenItAnswers() {
    auto ada = joined("ada");
    QVERIFY(ada);
    const QString leavePath = "/api/channels/" + m_quiet + "/voice/leave";
    // Set only after the join, and for the leave path alone, so the session starts normally and
    // just its end goes unheard.
    ada->client->network().failingPath = leavePath;
    ada->client->network().failing = true;
    ada->service->leaveVoiceChannel();
    // The failed post puts the leave in the queue, while the user is already out of the room
    // locally.
    QTRY_COMPARE(ada->service->pendingLeaves()->entries().size(), 1);
    ada->client->network().failing = false;
    // Asked for directly, so that the test does not depend on when the queue would try again by
    // itself.
    ada->service->pendingLeaves()->flush();
    QTRY_VERIFY(ada->service->pendingLeaves()->entries().isEmpty());
    // The service heard it: the room is empty again.
    ServiceClient api(m_service->baseUrl());
    // Read from the service itself, since an empty queue only tells what the client believes.
    const QJsonArray state =
        api.get("/api/servers/" + m_service->ids().lounge + "/voice-state", m_service->token("ada")).array();
    for (const QJsonValue& channel : state)
      for (const QJsonValue& p : channel.toObject().value("participants").toArray())
        QVERIFY2(p.toObject().value("userId").toString() != ada->client->userId(),
                 qPrintable(QJsonDocument(state).toJson()));
  }

  void theResumeRecordReadsOnlyWellFormedValues_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("serverId");
    QTest::newRow("channel") << R"({"scope":"channel","roomId":"c1","serverId":"s1"})" << true << "s1";
    QTest::newRow("conversation") << R"({"scope":"conversation","roomId":"d1","serverId":null})" << true
                                  << "";
    // A server id of the wrong type costs only that field: the record stays valid and has no
    // server. A bad scope or room id, by contrast, rejects the whole record.
    QTest::newRow("server id not text") << R"({"scope":"channel","roomId":"c1","serverId":7})" << true << "";
    // A room id of nothing but spaces counts as missing.
    QTest::newRow("blank room") << R"({"scope":"channel","roomId":"  "})" << false << "";
    QTest::newRow("other scope") << R"({"scope":"server","roomId":"c1"})" << false << "";
    QTest::newRow("not json") << "channel:c1" << false << "";
  }
  void theResumeRecordReadsOnlyWellFormedValues() {
    QFETCH(QString, stored);
    QFETCH(bool, valid);
    QFETCH(QString, serverId);
    SessionStorage storage;
    // Written as raw text under the key the reader uses, because writeVoiceResume takes a finished
    // record and could not store these broken forms.
    storage.setItem("murmela.voice.resume", stored);
    const auto record = readVoiceResume(&storage);
    QCOMPARE(record.has_value(), valid);
    // Without a record there is no server id to look at; within a valid one, a missing server id
    // compares as empty text.
    if (valid)
      QCOMPARE(record->serverId.value_or(QString()), serverId);
  }
};

QTEST_MAIN(VoiceServiceTest)
#include "tst_voice_service.moc"
