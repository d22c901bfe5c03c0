/*
 * Keeps the shared state of one media room: the local participant, the remote ones with their
 * tracks, the active speakers, and which audio is wanted at what volume. Reports from the room
 * come in through the protected methods, which find the participant by identity, change the stored
 * lists and then emit the matching signal, so a slot that reads the room back sees the new state.
 * Audio wishes and volumes are keyed by identity and source, apart from the participant list, and
 * are passed on to the router, which handles the frames. Nothing here locks the lists, so these
 * methods belong on the object's own thread.
 */
#include "MediaRoom.h"

#include <algorithm>
#include <cmath>

namespace murmela::voice {

QString connectionQualityName(ConnectionQuality quality) {
  switch (quality) {
  case ConnectionQuality::Excellent:
    return QStringLiteral("excellent");
  case ConnectionQuality::Good:
    return QStringLiteral("good");
  case ConnectionQuality::Poor:
    return QStringLiteral("poor");
  case ConnectionQuality::Lost:
    return QStringLiteral("lost");
  // There is no default case, so a compiler can warn when an enumerator is added without a name; a
  // value outside the enum ends in "unknown" as well.
  case ConnectionQuality::Unknown:
    break;
  }
  return QStringLiteral("unknown");
}

// Returns a copy of the first track with this source, in list order; changing it leaves the
// participant untouched.
std::optional<TrackPublication> MediaParticipant::publication(TrackSource source) const {
  for (const auto& track : tracks)
    if (track.source == source)
      return track;
  return std::nullopt;
}

QList<TrackPublication> MediaParticipant::audioPublications() const {
  QList<TrackPublication> audio;
  for (const auto& track : tracks)
    if (track.kind == TrackKind::Audio)
      audio.append(track);
  return audio;
}

bool MediaParticipant::isMicrophoneEnabled() const {
  const auto microphone = publication(TrackSource::Microphone);
  // Without a microphone track this is false; the first test also guards the dereference.
  return microphone && !microphone->muted;
}

MediaRoom::~MediaRoom() = default;

std::optional<MediaParticipant> MediaRoom::remoteParticipant(const QString& identity) const {
  for (const auto& participant : m_remotes)
    if (participant.identity == identity)
      return participant;
  return std::nullopt;
}

// The participant need not be present yet, as the wish is only a key in the set. Starting twice
// has no further effect.
void MediaRoom::startAudio(const QString& identity, TrackSource source) {
  if (m_audioWanted.contains(key(identity, source)))
    return;
  m_audioWanted.insert(key(identity, source));
  // The router is opened before the hook runs, so frames that the hook sets flowing already find
  // their source started.
  m_router->start(identity, source);
  audioWishChanged(identity, source, true);
}

void MediaRoom::stopAudio(const QString& identity, TrackSource source) {
  // remove() tells whether the wish existed, so a stop without a start reaches neither the router
  // nor the hook.
  if (!m_audioWanted.remove(key(identity, source)))
    return;
  m_router->stop(identity, source);
  audioWishChanged(identity, source, false);
}

bool MediaRoom::isAudioStarted(const QString& identity, TrackSource source) const {
  return m_audioWanted.contains(key(identity, source));
}

void MediaRoom::setVolume(const QString& identity, TrackSource source, double volume) {
  // NaN and infinities fall back to 1, and negative values become 0: -0.5 is stored as 0, while
  // 2.5 stays 2.5, as there is no upper limit.
  volume = std::isfinite(volume) ? std::max(0.0, volume) : 1.0;
  // Volume 1 is stored as no entry, which volume() reads back as its default. Entries outlive both
  // the participant and the room.
  if (volume == 1.0)
    m_volumes.remove(key(identity, source));
  else
    m_volumes.insert(key(identity, source), volume);
  m_router->setGain(identity, source, float(volume));
}

double MediaRoom::volume(const QString& identity, TrackSource source) const {
  return m_volumes.value(key(identity, source), 1.0);
}

// Emits nothing; a caller that wants reconnecting() or reconnected() heard has to emit it.
void MediaRoom::setState(State state) {
  m_state = state;
}

// The remotes already present are not announced one by one; slots of connected() read them from
// the list. Audio wishes made before joining are kept.
void MediaRoom::enterRoom(MediaParticipant local, QList<MediaParticipant> remotes) {
  local.isLocal = true;
  m_local = std::move(local);
  m_remotes = std::move(remotes);
  m_activeSpeakers.clear();
  m_state = State::Connected;
  Q_EMIT connected();
}

void MediaRoom::leaveRoom(const QString& reason) {
  // Must be read before the state is overwritten below. Leaving while still Connecting therefore
  // gives no disconnected().
  const bool wasInRoom = m_state == State::Connected || m_state == State::Reconnecting;
  // The wishes are copied because the set is cleared before the hooks run; a hook that asks
  // isAudioStarted() already gets false.
  const auto wished = m_audioWanted;
  m_state = State::Disconnected;
  m_local = {};
  m_remotes.clear();
  m_activeSpeakers.clear();
  m_audioWanted.clear();
  m_router->stopAll();
  for (const auto& [identity, source] : wished)
    audioWishChanged(identity, TrackSource(source), false);
  if (wasInRoom)
    Q_EMIT disconnected(reason);
}

void MediaRoom::addRemote(MediaParticipant participant) {
  participant.isLocal = false;
  // A participant reported again under the same identity replaces the old entry, tracks included,
  // so the list holds one entry per identity. participantConnected() is emitted either way.
  const auto existing = std::find_if(m_remotes.begin(), m_remotes.end(),
                                     [&](const auto& p) { return p.identity == participant.identity; });
  if (existing != m_remotes.end())
    *existing = participant;
  else
    m_remotes.append(participant);
  Q_EMIT participantConnected(participant);
}

void MediaRoom::removeRemote(const QString& identity) {
  const auto it =
      std::find_if(m_remotes.begin(), m_remotes.end(), [&](const auto& p) { return p.identity == identity; });
  if (it == m_remotes.end())
    return;
  // Copied before erase() invalidates the iterator, as the signal at the end still needs the
  // participant.
  const MediaParticipant gone = *it;
  m_remotes.erase(it);
  for (const auto source : {TrackSource::Microphone, TrackSource::ScreenShareAudio}) {
    if (m_audioWanted.remove(key(identity, source))) {
      m_router->stop(identity, source);
      audioWishChanged(identity, source, false);
    }
  }
  if (m_activeSpeakers.removeAll(identity) > 0)
    Q_EMIT activeSpeakersChanged(m_activeSpeakers);
  Q_EMIT participantDisconnected(gone);
}

void MediaRoom::renameParticipant(const QString& identity, const QString& name) {
  if (auto* participant = findParticipant(identity))
    participant->name = name;
}

void MediaRoom::addPublication(const QString& identity, TrackPublication publication) {
  auto* participant = findParticipant(identity);
  if (!participant)
    return;
  auto& tracks = participant->tracks;
  const auto existing =
      std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t.sid == publication.sid; });
  // The repeated report does not decide the subscription, which setPublicationSubscribed() tracks,
  // so the known flag is carried over. No signal follows, even when the mute flag differs.
  if (existing != tracks.end()) {
    // Published once; a second report only refreshes what it says.
    publication.subscribed = existing->subscribed;
    *existing = publication;
    return;
  }
  tracks.append(publication);
  if (participant->isLocal)
    Q_EMIT localTrackPublished(publication);
  else
    Q_EMIT trackPublished(publication, identity);
}

void MediaRoom::removePublication(const QString& identity, const QString& sid) {
  auto* participant = findParticipant(identity);
  if (!participant)
    return;
  auto& tracks = participant->tracks;
  const auto it = std::find_if(tracks.begin(), tracks.end(), [&](const auto& t) { return t.sid == sid; });
  if (it == tracks.end())
    return;
  const TrackPublication gone = *it;
  tracks.erase(it);
  if (participant->isLocal)
    Q_EMIT localTrackUnpublished(gone);
  else
    Q_EMIT trackUnpublished(gone, identity);
}

// Keeps the track's place in the list and its subscription. When oldSid is not found nothing is
// added.
void MediaRoom::replacePublication(const QString& identity, const QString& oldSid,
                                   TrackPublication publication) {
  auto* participant = findParticipant(identity);
  if (!participant)
    return;
  for (auto& track : participant->tracks) {
    if (track.sid == oldSid) {
      publication.subscribed = track.subscribed;
      track = publication;
      return;
    }
  }
}

void MediaRoom::setPublicationMuted(const QString& identity, const QString& sid, bool muted) {
  auto* participant = findParticipant(identity);
  if (!participant)
    return;
  for (auto& track : participant->tracks) {
    if (track.sid != sid || track.muted == muted)
      continue;
    track.muted = muted;
    // Slots get a copy, and the method returns right after the signal, because a slot may change
    // the track list and leave the reference and the loop's iterators dangling.
    const TrackPublication changed = track;
    if (muted)
      Q_EMIT trackMuted(changed, identity);
    else
      Q_EMIT trackUnmuted(changed, identity);
    return;
  }
}

// Applies to remote participants only; a report that changes nothing is not signalled.
void MediaRoom::setPublicationSubscribed(const QString& identity, const QString& sid, bool subscribed) {
  auto* participant = findParticipant(identity);
  if (!participant || participant->isLocal)
    return;
  for (auto& track : participant->tracks) {
    if (track.sid != sid || track.subscribed == subscribed)
      continue;
    track.subscribed = subscribed;
    const TrackPublication changed = track;
    if (subscribed)
      Q_EMIT trackSubscribed(changed, identity);
    else
      Q_EMIT trackUnsubscribed(changed, identity);
    return;
  }
}

// Compares the new list with each participant's flag and signals only the differences. With A and
// B speaking and a new list of B and C, A is reported as stopped and C as started, while B gets no
// speakingChanged().
void MediaRoom::applyActiveSpeakers(const QStringList& identities) {
  m_activeSpeakers = identities;
  QStringList started;
  QStringList stopped;
  const auto update = [&](MediaParticipant& participant) {
    const bool speaking = identities.contains(participant.identity);
    if (participant.isSpeaking == speaking)
      return;
    participant.isSpeaking = speaking;
    (speaking ? started : stopped).append(participant.identity);
  };
  if (!m_local.identity.isEmpty())
    update(m_local);
  for (auto& participant : m_remotes)
    update(participant);
  // Signals wait until every flag is set, so slots never see a half-applied update and cannot
  // disturb the loop over the remotes. Those who stopped are reported before those who started.
  Q_EMIT activeSpeakersChanged(identities);
  for (const auto& identity : stopped)
    Q_EMIT speakingChanged(identity, false);
  for (const auto& identity : started)
    Q_EMIT speakingChanged(identity, true);
}

void MediaRoom::applyConnectionQuality(const QString& identity, ConnectionQuality quality) {
  auto* participant = findParticipant(identity);
  if (!participant || participant->connectionQuality == quality)
    return;
  participant->connectionQuality = quality;
  Q_EMIT connectionQualityChanged(quality, identity);
}

// The pointer leads into m_local or the m_remotes list and holds only until that list changes;
// don't keep it across a signal. An empty local identity means no room has been entered, so it
// matches nobody.
MediaParticipant* MediaRoom::findParticipant(const QString& identity) {
  if (!m_local.identity.isEmpty() && m_local.identity == identity)
    return &m_local;
  for (auto& participant : m_remotes)
    if (participant.identity == identity)
      return &participant;
  return nullptr;
}

// Gives a copy, which stays valid when the lists change later; empty when either the participant
// or the sid is unknown.
std::optional<TrackPublication> MediaRoom::findPublication(const QString& identity,
                                                           const QString& sid) const {
  const MediaParticipant* participant = nullptr;
  if (m_local.identity == identity)
    participant = &m_local;
  for (const auto& remote : m_remotes)
    if (remote.identity == identity)
      participant = &remote;
  if (participant)
    for (const auto& track : participant->tracks)
      if (track.sid == sid)
        return track;
  return std::nullopt;
}

} // namespace murmela::voice
