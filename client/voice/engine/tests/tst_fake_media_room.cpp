// The fake media room later voice tests drive, and through it the participant, speaker and audio rules
// that it shares with the engine's room.
#include "FakeMediaRoom.h"

#include <QSignalSpy>
#include <QtTest>

#include <mutex>
#include <thread>

using namespace murmela::voice;
using namespace murmela::voice::testing;

namespace {

// What a remote audio sink was handed, from whichever thread.
struct RecordingSink : RemoteAudioSink {
  // One sample stands for the frame: constantFrame() gives every sample the same value, so the
  // first shows which frame came and whether its level was altered.
  struct Delivery {
    QString identity;
    TrackSource source;
    int16_t firstSample;
    float gain;
  };
  void remoteAudio(const QString& identity, TrackSource source, const AudioFrame& frame,
                   float gain) override {
    // Frames may arrive on a sending thread while the test thread polls count(), so the list needs
    // a lock of its own.
    std::lock_guard lock(mutex);
    deliveries.append({identity, source, frame.samples.front(), gain});
  }
  qsizetype count() const {
    std::lock_guard lock(mutex);
    return deliveries.size();
  }
  // Needs at least one delivery, as QList::last() must not be called on an empty list. It returns
  // a copy, which stays valid after the lock is released.
  Delivery last() const {
    std::lock_guard lock(mutex);
    return deliveries.last();
  }
  mutable std::mutex mutex;
  QList<Delivery> deliveries;
};

} // namespace

// Qt Test runs the private slots as separate cases. Each makes its own room, so no state carries
// over from one to the next.
class FakeMediaRoomTest : public QObject {
  Q_OBJECT

  // A room joined as "me" with "ada" in it, publishing a subscribed microphone.
  std::unique_ptr<FakeMediaRoom> joinedRoom() {
    auto room = std::make_unique<FakeMediaRoom>();
    room->joinAs = FakeMediaRoom::participant("me", "Me");
    // connect() only queues the join, so the spy is in place before the signal comes, and wait()
    // runs the event loop that delivers it.
    QSignalSpy connected(room.get(), &MediaRoom::connected);
    room->connect("ws://media.test", "token");
    // Null tells the caller that the join failed. QVERIFY cannot be used here because it returns
    // without a value, so the cases check the pointer themselves.
    if (!connected.wait(1000))
      return nullptr;
    room->joinRemote(FakeMediaRoom::participant("ada", "Ada"));
    room->publishRemote("ada", FakeMediaRoom::audioTrack("TR_ada_mic"));
    return room;
  }

private Q_SLOTS:
  // Takes one room through a refused join, a successful one, and participants coming and going.
  void joinLeaveAndRoster() {
    FakeMediaRoom room;
    QSignalSpy connected(&room, &MediaRoom::connected);
    QSignalSpy failed(&room, &MediaRoom::connectFailed);
    room.connect("ws://media.test", "token-1");
    // joinAs is not set yet, so nothing is queued and the attempt stays open until failConnect()
    // ends it by hand.
    QCOMPARE(room.state(), MediaRoom::State::Connecting);
    QCOMPARE(room.connectCalls.size(), 1);
    QCOMPARE(room.connectCalls.first().token, QStringLiteral("token-1"));
    room.failConnect("refused");
    QCOMPARE(failed.count(), 1);
    QCOMPARE(room.state(), MediaRoom::State::Disconnected);

    room.joinAs = FakeMediaRoom::participant("me", "Me");
    // Accepted only because the failure put the state back to Disconnected; in another state
    // connect() would report an error.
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
    // publishRemote() subscribes the track right after adding it, and the publication was made
    // unmuted.
    QVERIFY(room.remoteParticipant("ada")->isMicrophoneEnabled());

    room.leaveRemote("ada");
    QCOMPARE(left.count(), 1);
    const auto gone = left.first().first().value<MediaParticipant>();
    QCOMPARE(gone.identity, QStringLiteral("ada"));
    QCOMPARE(gone.tracks.size(), 1); // as it was when it left
    QVERIFY(!room.remoteParticipant("ada"));
    // Leaving twice must not report twice: the identity is already unknown, so the count stays at
    // 1.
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
    // Both start speaking, which gives one overall change and one speakingChanged for each of the
    // two.
    QCOMPARE(speaking.count(), 2);
    QVERIFY(room->remoteParticipant("ada")->isSpeaking);
    QVERIFY(room->localParticipant().isSpeaking);
    room->setSpeakers({"me"});
    // Only ada's state changes here, so the count goes from 2 to 3; me was speaking before and
    // gets no new signal.
    QCOMPARE(speaking.count(), 3);
    QCOMPARE(speaking.last().at(0).toString(), QStringLiteral("ada"));
    QCOMPARE(speaking.last().at(1).toBool(), false);
    QCOMPARE(room->activeSpeakers(), QStringList{"me"});

    QSignalSpy quality(room.get(), &MediaRoom::connectionQualityChanged);
    room->setQuality("me", ConnectionQuality::Good);
    room->setQuality("me", ConnectionQuality::Good);
    room->setQuality("ada", ConnectionQuality::Poor);
    // Three calls but two reports, because setting the same quality again is no change.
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
    // This room was never connected, so publishing fails. The error is queued, hence the wait.
    FakeMediaRoom idle;
    QSignalSpy idleFailed(&idle, &MediaRoom::microphonePublishFailed);
    idle.publishMicrophone();
    QVERIFY(idleFailed.wait(1000));

    auto room = joinedRoom();
    QVERIFY(room);
    QSignalSpy published(room.get(), &MediaRoom::localTrackPublished);
    // Joined but not published: the microphone is still closed and refuses a frame of the right
    // format.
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
    // 240 samples at 48 kHz are 5 ms, half of the 10 ms a microphone frame must hold.
    short5ms.samples.assign(240, 0);
    QVERIFY(!room->pushMicrophoneFrame(stereo));
    QVERIFY(!room->pushMicrophoneFrame(short5ms));
    // Of the four frames pushed so far only the first mono one was taken: one came before the
    // publish, one was stereo and one too short.
    QCOMPARE(room->pushedFrames(), 1);

    // The audio thread pushes through the sink while this thread keeps the room.
    const std::shared_ptr<MicrophoneSink> sink = room->microphoneSink();
    std::thread audioThread([sink] {
      for (int i = 0; i < 100; ++i)
        sink->pushFrame(FakeMediaRoom::constantFrame(int16_t(i)));
    });
    // Joining before reading makes the result exact: 1 earlier frame plus 100 from the thread
    // gives 101, and the last one carries 99.
    audioThread.join();
    QCOMPARE(room->pushedFrames(), 101);
    QCOMPARE(room->lastPushedFrame().samples.front(), int16_t(99));

    QSignalSpy muted(room.get(), &MediaRoom::trackMuted);
    QSignalSpy unmuted(room.get(), &MediaRoom::trackUnmuted);
    room->setMicrophoneMuted(true);
    room->setMicrophoneMuted(true);
    // The second mute finds the track muted already and reports nothing.
    QCOMPARE(muted.count(), 1);
    QCOMPARE(muted.first().at(1).toString(), QStringLiteral("me"));
    QVERIFY(!room->localParticipant().isMicrophoneEnabled());
    room->setMicrophoneMuted(false);
    QCOMPARE(unmuted.count(), 1);

    QSignalSpy unpublished(room.get(), &MediaRoom::localTrackUnpublished);
    room->unpublishMicrophone();
    QCOMPARE(unpublished.count(), 1);
    QVERIFY(!room->isMicrophonePublished());
    // The sink was fetched before the unpublish, yet it refuses now, because it is the very object
    // whose open flag the room cleared.
    QVERIFY(!sink->pushFrame(FakeMediaRoom::constantFrame(7)));

    QSignalSpy failed(room.get(), &MediaRoom::microphonePublishFailed);
    // Applies to one publish only, so the publish further down succeeds without a reset.
    room->failNextPublish = QStringLiteral("no permission");
    room->publishMicrophone();
    QVERIFY(failed.wait(1000));
    QCOMPARE(failed.first().first().toString(), QStringLiteral("no permission"));
    QVERIFY(!room->isMicrophonePublished());

    // Published again, then the room goes: the sink the audio thread holds refuses from then on.
    room->publishMicrophone();
    // The spy already holds the first publish; wait() looks for a further signal, so it cannot be
    // satisfied by the old one.
    QVERIFY(published.wait(1000));
    QVERIFY(sink->pushFrame(FakeMediaRoom::constantFrame(7)));
    // The shared pointer keeps the microphone object alive past the room, and the room's
    // destructor has closed it, so the push below is valid but refused.
    room.reset();
    QVERIFY(!sink->pushFrame(FakeMediaRoom::constantFrame(7)));
  }

  void remoteAudioOnlyWhileStartedWithItsGain() {
    auto room = joinedRoom();
    QVERIFY(room);
    auto sink = std::make_shared<RecordingSink>();
    room->setRemoteAudioSink(sink);
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    // The track is subscribed and unmuted, so the frame is held back solely because the audio was
    // not started.
    QCOMPARE(sink->count(), 0);

    room->startAudio("ada", TrackSource::Microphone);
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    QCOMPARE(sink->count(), 1);
    QCOMPARE(sink->last().identity, QStringLiteral("ada"));
    QCOMPARE(sink->last().source, TrackSource::Microphone);
    QCOMPARE(sink->last().firstSample, int16_t(1000));
    QCOMPARE(sink->last().gain, 1.0f);

    // The frame comes as sent; the gain travels with it for the sink to apply.
    for (const double volume : {2.0, 0.0, 0.5}) {
      room->setVolume("ada", TrackSource::Microphone, volume);
      room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
      // A sink that found 2000 here at volume 2.0 would show that the room had applied the gain
      // itself, and the sink would then apply it twice.
      QCOMPARE(sink->last().firstSample, int16_t(1000));
      QCOMPARE(sink->last().gain, float(volume));
    }
    // Another source of the same participant keeps its own gain.
    QCOMPARE(room->volume("ada", TrackSource::ScreenShareAudio), 1.0);
    room->setVolume("ada", TrackSource::Microphone, 1.0);
    // 1 delivery before the loop and 3 within it make 4. Going back to unity gain sends no frame
    // by itself.
    QCOMPARE(sink->count(), 4);

    room->muteRemote("ada", "TR_ada_mic", true);
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    // Still 4: a muted track's frame is dropped although its audio remains started.
    QCOMPARE(sink->count(), 4);
    room->muteRemote("ada", "TR_ada_mic", false);

    // Frames from another thread, the way the engine delivers them; once stopAudio() has returned
    // none gets through, whatever the sending thread is doing.
    std::atomic<bool> sending{true};
    std::atomic<int> sent{0};
    std::thread engineThread([&] {
      while (sending) {
        room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
        ++sent;
      }
    });
    // Waits for more than 50 deliveries, so that the stop falls into a running stream and not
    // before its start.
    QTRY_VERIFY(sink->count() > 50);
    room->stopAudio("ada", TrackSource::Microphone);
    // Read only after stopAudio() has returned, as a frame may still get through until then.
    const qsizetype atStop = sink->count();
    const int sentAtStop = sent;
    // Over 100 further sends prove that the thread went on trying after the stop. Without them an
    // unchanged count would mean little.
    QTRY_VERIFY(sent > sentAtStop + 100);
    sending = false;
    // With the thread ended no frame can still be on its way, so the comparison below is final.
    engineThread.join();
    QCOMPARE(sink->count(), atStop);

    // Leaving ends the wish: a participant who comes back is silent until started again.
    room->startAudio("ada", TrackSource::Microphone);
    room->leaveRemote("ada");
    QVERIFY(!room->isAudioStarted("ada", TrackSource::Microphone));
    room->joinRemote(FakeMediaRoom::participant("ada"));
    // The track is back, subscribed and unmuted, so only the start that was dropped on leaving can
    // explain the silence.
    room->publishRemote("ada", FakeMediaRoom::audioTrack("TR_ada_mic"));
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    QCOMPARE(sink->count(), atStop);

    // A room without a sink, or whose sink was taken away, drops the frames.
    room->startAudio("ada", TrackSource::Microphone);
    room->setRemoteAudioSink(nullptr);
    room->sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(1000));
    // Checked through the test's own pointer, which keeps the sink alive after the room has let go
    // of it.
    QCOMPARE(sink->count(), atStop);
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

    // Started before the drop, to show further down that the end of the connection clears it.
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

// Supplies a main() with a QCoreApplication and no GUI, which is enough for the event loop that
// queued joins and publishes need.
QTEST_GUILESS_MAIN(FakeMediaRoomTest)
#include "tst_fake_media_room.moc"
