// The fake media room later voice tests drive, and through it the participant, speaker and audio rules
// that it shares with the engine's room.
#include "FakeMediaRoom.h"

#include <QSignalSpy>
#include <QtTest>

using namespace murmela::voice;
using namespace murmela::voice::testing;

class FakeMediaRoomTest : public QObject {
  Q_OBJECT

  // A room joined as "me" with "ada" in it, publishing a subscribed microphone.
  std::unique_ptr<FakeMediaRoom> joinedRoom() {
    auto room = std::make_unique<FakeMediaRoom>();
    room->joinAs = FakeMediaRoom::participant("me", "Me");
    QSignalSpy connected(room.get(), &MediaRoom::connected);
    room->connect("ws://media.test", "token");
    if (!connected.wait(1000))
      return nullptr;
    room->joinRemote(FakeMediaRoom::participant("ada", "Ada"));
    room->publishRemote("ada", FakeMediaRoom::audioTrack("TR_ada_mic"));
    return room;
  }

private Q_SLOTS:
  void joinLeaveAndRoster() {
    FakeMediaRoom room;
    QSignalSpy connected(&room, &MediaRoom::connected);
    QSignalSpy failed(&room, &MediaRoom::connectFailed);
    room.connect("ws://media.test", "token-1");
    QCOMPARE(room.state(), MediaRoom::State::Connecting);
    QCOMPARE(room.connectCalls.size(), 1);
    QCOMPARE(room.connectCalls.first().token, QStringLiteral("token-1"));
    room.failConnect("refused");
    QCOMPARE(failed.count(), 1);
    QCOMPARE(room.state(), MediaRoom::State::Disconnected);

    room.joinAs = FakeMediaRoom::participant("me", "Me");
    room.connect("ws://media.test", "token-2");
    QVERIFY(connected.wait(1000));
    QCOMPARE(room.state(), MediaRoom::State::Connected);
    QVERIFY(room.localParticipant().isLocal);
    QCOMPARE(room.localParticipant().name, QStringLiteral("Me"));

    QSignalSpy joined(&room, &MediaRoom::participantConnected);
    QSignalSpy left(&room, &MediaRoom::participantDisconnected);
    room.joinRemote(FakeMediaRoom::participant("ada", "Ada"));
    room.joinRemote(FakeMediaRoom::participant("bruno"));
    QCOMPARE(joined.count(), 2);
    QCOMPARE(room.remoteParticipants().size(), 2);
    QCOMPARE(room.remoteParticipant("ada")->name, QStringLiteral("Ada"));
    room.publishRemote("ada", FakeMediaRoom::audioTrack("TR_ada_mic"));
    QVERIFY(room.remoteParticipant("ada")->isMicrophoneEnabled());

    room.leaveRemote("ada");
    QCOMPARE(left.count(), 1);
    const auto gone = left.first().first().value<MediaParticipant>();
    QCOMPARE(gone.identity, QStringLiteral("ada"));
    QCOMPARE(gone.tracks.size(), 1); // as it was when it left
    QVERIFY(!room.remoteParticipant("ada"));
    room.leaveRemote("ada");
    QCOMPARE(left.count(), 1);
  }

  void speakersAndConnectionQuality() {
    auto room = joinedRoom();
    QVERIFY(room);
    QSignalSpy speakers(room.get(), &MediaRoom::activeSpeakersChanged);
    QSignalSpy speaking(room.get(), &MediaRoom::speakingChanged);
    room->setSpeakers({"ada", "me"});
    QCOMPARE(speakers.count(), 1);
    QCOMPARE(speaking.count(), 2);
    QVERIFY(room->remoteParticipant("ada")->isSpeaking);
    QVERIFY(room->localParticipant().isSpeaking);
    room->setSpeakers({"me"});
    QCOMPARE(speaking.count(), 3);
    QCOMPARE(speaking.last().at(0).toString(), QStringLiteral("ada"));
    QCOMPARE(speaking.last().at(1).toBool(), false);
    QCOMPARE(room->activeSpeakers(), QStringList{"me"});

    QSignalSpy quality(room.get(), &MediaRoom::connectionQualityChanged);
    room->setQuality("me", ConnectionQuality::Good);
    room->setQuality("me", ConnectionQuality::Good);
    room->setQuality("ada", ConnectionQuality::Poor);
    QCOMPARE(quality.count(), 2);
    QCOMPARE(room->localParticipant().connectionQuality, ConnectionQuality::Good);
    QCOMPARE(connectionQualityName(room->remoteParticipant("ada")->connectionQuality),
             QStringLiteral("poor"));

    // A speaker who leaves is no longer among the active speakers.
    room->setSpeakers({"ada"});
    room->leaveRemote("ada");
    QCOMPARE(room->activeSpeakers(), QStringList{});
  }

  void microphoneTrack() {
    FakeMediaRoom idle;
    QSignalSpy idleFailed(&idle, &MediaRoom::microphonePublishFailed);
    idle.publishMicrophone();
    QVERIFY(idleFailed.wait(1000));

    auto room = joinedRoom();
    QVERIFY(room);
    QSignalSpy published(room.get(), &MediaRoom::localTrackPublished);
    QVERIFY(!room->pushMicrophoneFrame(FakeMediaRoom::constantFrame(1)));
    room->publishMicrophone();
    QVERIFY(published.wait(1000));
    QCOMPARE(published.first().first().value<TrackPublication>().source, TrackSource::Microphone);
    QVERIFY(room->isMicrophonePublished());
    QVERIFY(room->localParticipant().isMicrophoneEnabled());

    QVERIFY(room->pushMicrophoneFrame(FakeMediaRoom::constantFrame(7)));
    AudioFrame stereo = FakeMediaRoom::constantFrame(7);
    stereo.channels = 2;
    AudioFrame short5ms;
    short5ms.samples.assign(240, 0);
    QVERIFY(!room->pushMicrophoneFrame(stereo));
    QVERIFY(!room->pushMicrophoneFrame(short5ms));
    QCOMPARE(room->pushedFrames, 1);

    QSignalSpy muted(room.get(), &MediaRoom::trackMuted);
    QSignalSpy unmuted(room.get(), &MediaRoom::trackUnmuted);
    room->setMicrophoneMuted(true);
    room->setMicrophoneMuted(true);
    QCOMPARE(muted.count(), 1);
    QCOMPARE(muted.first().at(1).toString(), QStringLiteral("me"));
    QVERIFY(!room->localParticipant().isMicrophoneEnabled());
    room->setMicrophoneMuted(false);
    QCOMPARE(unmuted.count(), 1);

    QSignalSpy unpublished(room.get(), &MediaRoom::localTrackUnpublished);
    room->unpublishMicrophone();
    QCOMPARE(unpublished.count(), 1);
    QVERIFY(!room->isMicrophonePublished());

    QSignalSpy failed(room.get(), &MediaRoom::microphonePublishFailed);
    room->failNextPublish = QStringLiteral("no permission");
    room->publishMicrophone();
    QVERIFY(failed.wait(1000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("no permission"));
    QVERIFY(!room->isMicrophonePublished());
  }

  void remoteAudioOnlyWhileStartedWithItsGain() {
    auto room = joinedRoom();
    QVERIFY(room);
    QSignalSpy frames(room.get(), &MediaRoom::remoteAudioFrame);
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    QCOMPARE(frames.count(), 0);

    room->startAudio("ada", TrackSource::Microphone);
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    QCOMPARE(frames.count(), 1);
    QCOMPARE(frames.last().at(2).value<AudioFrame>().samples.front(), int16_t(1000));

    room->setVolume("ada", TrackSource::Microphone, 2.0);
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    QCOMPARE(frames.last().at(2).value<AudioFrame>().samples.front(), int16_t(2000));
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(-30000));
    QCOMPARE(frames.last().at(2).value<AudioFrame>().samples.front(), int16_t(-32768));
    room->setVolume("ada", TrackSource::Microphone, 0.0);
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    QCOMPARE(frames.last().at(2).value<AudioFrame>().samples.front(), int16_t(0));
    // Another source of the same participant keeps its own gain.
    QCOMPARE(room->volume("ada", TrackSource::ScreenShareAudio), 1.0);
    room->setVolume("ada", TrackSource::Microphone, 1.0);

    room->muteRemote("ada", "TR_ada_mic", true);
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    QCOMPARE(frames.count(), 4);
    room->muteRemote("ada", "TR_ada_mic", false);

    room->stopAudio("ada", TrackSource::Microphone);
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    QCOMPARE(frames.count(), 4);

    // Leaving ends the wish: a participant who comes back is silent until started again.
    room->startAudio("ada", TrackSource::Microphone);
    room->leaveRemote("ada");
    QVERIFY(!room->isAudioStarted("ada", TrackSource::Microphone));
    room->joinRemote(FakeMediaRoom::participant("ada"));
    room->publishRemote("ada", FakeMediaRoom::audioTrack("TR_ada_mic"));
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    QCOMPARE(frames.count(), 4);
  }

  void droppedAndInterruptedConnection() {
    auto room = joinedRoom();
    QVERIFY(room);
    QSignalSpy reconnecting(room.get(), &MediaRoom::reconnecting);
    QSignalSpy reconnected(room.get(), &MediaRoom::reconnected);
    room->interrupt();
    QCOMPARE(room->state(), MediaRoom::State::Reconnecting);
    QCOMPARE(room->remoteParticipants().size(), 1); // kept while it recovers
    room->restore();
    QCOMPARE(reconnecting.count(), 1);
    QCOMPARE(reconnected.count(), 1);

    room->startAudio("ada", TrackSource::Microphone);
    QSignalSpy disconnected(room.get(), &MediaRoom::disconnected);
    room->dropConnection("SIGNAL_CLOSE");
    QCOMPARE(disconnected.count(), 1);
    QCOMPARE(disconnected.first().first().toString(), QStringLiteral("SIGNAL_CLOSE"));
    QCOMPARE(room->state(), MediaRoom::State::Disconnected);
    QVERIFY(room->remoteParticipants().isEmpty());
    QVERIFY(!room->isAudioStarted("ada", TrackSource::Microphone));
    room->disconnect(); // already out: nothing more
    QCOMPARE(disconnected.count(), 1);
  }
};

QTEST_GUILESS_MAIN(FakeMediaRoomTest)
#include "tst_fake_media_room.moc"
