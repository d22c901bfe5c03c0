/*
 * Plays a media room without an engine: overridden calls are counted or recorded, and test-side
 * methods feed events into the bookkeeping inherited from MediaRoom. Joins and microphone
 * publishes finish in queued calls, so they need a running event loop and check the state again
 * when they run. Microphone frames go to a separately shared object whose open flag decides
 * whether they are taken, which lets an audio thread keep it beyond the room's life.
 */
#include "FakeMediaRoom.h"

namespace murmela::voice::testing {

FakeMediaRoom::~FakeMediaRoom() {
  // Others may still hold the shared microphone, so it is closed here and refuses frames once the
  // room is gone.
  closeMicrophone();
}

AudioFrame FakeMediaRoom::lastPushedFrame() const {
  std::lock_guard lock(m_microphone->mutex);
  return m_microphone->last;
}

bool FakeMediaRoom::Microphone::pushFrame(const AudioFrame& frame) {
  // A refused frame changes neither the count nor the last frame, so pushedFrames() counts
  // accepted ones only.
  if (!open || !frame.isMicrophoneFrame())
    return false;
  {
    std::lock_guard lock(mutex);
    last = frame;
  }
  // Counted after the frame is stored, so a thread that sees the new count finds this frame or a
  // later one in last.
  ++pushed;
  return true;
}

void FakeMediaRoom::connect(const QString& url, const QString& token) {
  connectCalls.append({url, token});
  // Reconnecting counts as joined too. The failure is reported later and the state stays as it
  // was.
  if (state() != State::Disconnected) {
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT connectFailed(QStringLiteral("The media room is already joined")); },
        Qt::QueuedConnection);
    return;
  }
  setState(State::Connecting);
  if (joinAs) {
    // joinAs is copied now, so changing it afterwards does not affect this join. The state is
    // checked again because disconnect() or failConnect() may have ended the attempt before the
    // queued call runs.
    QMetaObject::invokeMethod(
        this,
        [this, local = *joinAs] {
          if (state() == State::Connecting)
            completeConnect(local);
        },
        Qt::QueuedConnection);
  }
}

void FakeMediaRoom::disconnect() {
  ++disconnectCalls;
  // An attempt given up while connecting has no room to leave, so it only resets the state, and
  // the queued join then finds nothing to do.
  if (state() == State::Connecting) {
    setState(State::Disconnected);
    return;
  }
  closeMicrophone();
  leaveRoom(QStringLiteral("CLIENT_INITIATED"));
}

void FakeMediaRoom::publishMicrophone() {
  ++publishCalls;
  // The exchange uses up the planned failure even when the room is not joined, in which case the
  // message below replaces it.
  std::optional<QString> error = std::exchange(failNextPublish, std::nullopt);
  if (state() != State::Connected)
    error = QStringLiteral("The media room is not joined");
  QMetaObject::invokeMethod(
      this,
      [this, error] {
        if (error) {
          Q_EMIT microphonePublishFailed(*error);
          return;
        }
        // The room may have been left since the call, or an earlier queued publish may have gone
        // through: two calls in a row publish one track.
        if (state() != State::Connected || isMicrophonePublished())
          return;
        TrackPublication publication = audioTrack(kMicrophoneSid);
        publication.name = QStringLiteral("microphone");
        publication.subscribed = false;
        addPublication(localParticipant().identity, publication);
        m_microphone->open = true;
        // A mute asked for before the track existed takes effect now.
        if (microphoneMuted)
          setPublicationMuted(localParticipant().identity, kMicrophoneSid, true);
      },
      Qt::QueuedConnection);
}

void FakeMediaRoom::unpublishMicrophone() {
  ++unpublishCalls;
  // The mute wish ends with the track, so the next publish starts unmuted.
  microphoneMuted = false;
  closeMicrophone();
  removePublication(localParticipant().identity, kMicrophoneSid);
}

void FakeMediaRoom::setMicrophoneMuted(bool muted) {
  microphoneMuted = muted;
  if (isMicrophonePublished())
    setPublicationMuted(localParticipant().identity, kMicrophoneSid, muted);
}

void FakeMediaRoom::completeConnect(MediaParticipant local, QList<MediaParticipant> remotes) {
  enterRoom(std::move(local), std::move(remotes));
}

void FakeMediaRoom::failConnect(const QString& error) {
  setState(State::Disconnected);
  Q_EMIT connectFailed(error);
}

void FakeMediaRoom::joinRemote(MediaParticipant participant) {
  addRemote(std::move(participant));
}

void FakeMediaRoom::leaveRemote(const QString& identity) {
  removeRemote(identity);
}

void FakeMediaRoom::publishRemote(const QString& identity, TrackPublication publication) {
  // Added unsubscribed first, then subscribed in a second step, so that the subscription passes
  // through setPublicationSubscribed() as a change of its own.
  const bool subscribe = publication.subscribed;
  publication.subscribed = false;
  addPublication(identity, publication);
  if (subscribe)
    setPublicationSubscribed(identity, publication.sid, true);
}

void FakeMediaRoom::unpublishRemote(const QString& identity, const QString& sid) {
  setPublicationSubscribed(identity, sid, false);
  removePublication(identity, sid);
}

void FakeMediaRoom::muteRemote(const QString& identity, const QString& sid, bool muted) {
  setPublicationMuted(identity, sid, muted);
}

void FakeMediaRoom::setSpeakers(const QStringList& identities) {
  applyActiveSpeakers(identities);
}

void FakeMediaRoom::setQuality(const QString& identity, ConnectionQuality quality) {
  applyConnectionQuality(identity, quality);
}

void FakeMediaRoom::interrupt() {
  if (state() != State::Connected)
    return;
  setState(State::Reconnecting);
  Q_EMIT reconnecting();
}

void FakeMediaRoom::restore() {
  if (state() != State::Reconnecting)
    return;
  setState(State::Connected);
  Q_EMIT reconnected();
}

void FakeMediaRoom::dropConnection(const QString& reason) {
  closeMicrophone();
  leaveRoom(reason);
}

void FakeMediaRoom::sendAudio(const QString& identity, TrackSource source, const AudioFrame& frame) {
  const auto sender = remoteParticipant(identity);
  const auto publication = sender ? sender->publication(source) : std::nullopt;
  // An unknown sender or a source without a publication ends here as well. Whether the audio was
  // started is decided further on, in the router.
  if (!publication || !publication->subscribed || publication->muted)
    return;
  deliverRemoteAudio(identity, source, frame);
}

MediaParticipant FakeMediaRoom::participant(const QString& identity, const QString& name) {
  MediaParticipant participant;
  participant.sid = QStringLiteral("PA_") + identity;
  participant.identity = identity;
  participant.name = name.isEmpty() ? identity : name;
  return participant;
}

TrackPublication FakeMediaRoom::audioTrack(const QString& sid, TrackSource source) {
  TrackPublication publication;
  publication.sid = sid;
  publication.name =
      source == TrackSource::Microphone ? QStringLiteral("microphone") : QStringLiteral("audio");
  publication.kind = TrackKind::Audio;
  publication.source = source;
  publication.subscribed = true;
  return publication;
}

AudioFrame FakeMediaRoom::constantFrame(int16_t value) {
  AudioFrame frame;
  frame.samples.assign(AudioFrame::kSamplesPer10Ms, value);
  return frame;
}

} // namespace murmela::voice::testing
