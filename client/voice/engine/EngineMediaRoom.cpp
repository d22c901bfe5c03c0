/*
 * Runs a media room on the LiveKit engine: it turns calls into engine requests and the engine's
 * events into changes of the base class's participants and publications. A join is a request whose
 * result comes later by callback; that result fills the handle maps, and room events keep them up
 * to date. Remote audio needs a wish, a publication and a subscribed track, which can come in
 * different orders, so each arrival tries to start the stream. The microphone is built in steps of
 * source, track and publication, and one release routine undoes however many were reached.
 */
#include "EngineMediaRoom.h"

#include "JoinGuard.h"
#include "LiveKitEngine.h"
#include "livekit_ffi.pb.h"

#include <QDateTime>

#include <memory>

namespace murmela::voice {

namespace proto = livekit::proto;

namespace {

// The microphone source's queue in the engine bounds what a late consumer can add to the delay.
constexpr uint32_t kMicrophoneQueueMs = 100;

QString text(const std::string& value) {
  return QString::fromStdString(value);
}

TrackSource sourceOf(proto::TrackSource source) {
  switch (source) {
  case proto::SOURCE_CAMERA:
    return TrackSource::Camera;
  case proto::SOURCE_MICROPHONE:
    return TrackSource::Microphone;
  case proto::SOURCE_SCREENSHARE:
    return TrackSource::ScreenShare;
  case proto::SOURCE_SCREENSHARE_AUDIO:
    return TrackSource::ScreenShareAudio;
  default:
    return TrackSource::Unknown;
  }
}

ConnectionQuality qualityOf(proto::ConnectionQuality quality) {
  switch (quality) {
  case proto::QUALITY_EXCELLENT:
    return ConnectionQuality::Excellent;
  case proto::QUALITY_GOOD:
    return ConnectionQuality::Good;
  case proto::QUALITY_POOR:
    return ConnectionQuality::Poor;
  case proto::QUALITY_LOST:
    return ConnectionQuality::Lost;
  default:
    return ConnectionQuality::Unknown;
  }
}

TrackPublication publicationOf(const proto::TrackPublicationInfo& info) {
  TrackPublication publication;
  publication.sid = text(info.sid());
  publication.name = text(info.name());
  publication.kind = info.kind() == proto::KIND_AUDIO   ? TrackKind::Audio
                     : info.kind() == proto::KIND_VIDEO ? TrackKind::Video
                                                        : TrackKind::Unknown;
  publication.source = sourceOf(info.source());
  publication.muted = info.muted();
  return publication;
}

// Protobuf gives an empty name for a number the enum does not know, which happens when the engine
// sends a newer reason.
QString reasonName(proto::DisconnectReason reason) {
  const std::string& name = proto::DisconnectReason_Name(reason);
  return name.empty() ? QStringLiteral("UNKNOWN_REASON") : text(name);
}

} // namespace

// The microphone sink is made once and shared, so it can outlive the room; publishing and
// releasing only change the source behind it.
EngineMediaRoom::EngineMediaRoom(LiveKitEngine* engine, Options options, QObject* parent) :
    MediaRoom(parent), m_engine(engine), m_options(options),
    m_microphone(std::make_shared<EngineMicrophone>(engine)) {}

EngineMediaRoom::EngineMediaRoom(LiveKitEngine* engine, QObject* parent) :
    EngineMediaRoom(engine, Options{}, parent) {}

EngineMediaRoom::~EngineMediaRoom() {
  // Nobody listens anymore; leave without telling.
  blockSignals(true);
  // The room's own disconnect, which hides the one of QObject.
  disconnect();
}

// The signal is queued so that it reaches the caller after connect has returned. With this as the
// context, Qt drops it if the room is destroyed first.
void EngineMediaRoom::failSoon(const QString& error) {
  qWarning().noquote() << "[voice] media room join refused:" << error;
  QMetaObject::invokeMethod(
      this, [this, error] { Q_EMIT connectFailed(error); }, Qt::QueuedConnection);
}

void EngineMediaRoom::connect(const QString& url, const QString& token) {
  // A join under way is refused here as well, and goes on undisturbed.
  if (state() != State::Disconnected) {
    failSoon(QStringLiteral("The media room is already joined"));
    return;
  }
  if (!m_engine || !m_engine->load()) {
    failSoon(m_engine ? m_engine->loadError() : QStringLiteral("The LiveKit engine is not running"));
    return;
  }
  if (const auto refused = checkJoin(url, token, QDateTime::currentSecsSinceEpoch())) {
    failSoon(*refused);
    return;
  }

  proto::FfiRequest request;
  auto* connect = request.mutable_connect();
  connect->set_url(url.toStdString());
  connect->set_token(token.toStdString());
  auto* options = connect->mutable_options();
  // Tracks arrive as subscribed without a request for each, but a stream is opened only for audio
  // someone asked for.
  options->set_auto_subscribe(true);
  options->set_dynacast(m_options.dynacast);
  // One peer connection for both directions is not what the media servers we meet speak.
  options->set_single_peer_connection(false);
  QString error;
  const auto response = m_engine->request(request, &error);
  if (!response || !response->has_connect()) {
    failSoon(error.isEmpty() ? QStringLiteral("The LiveKit engine did not take the join") : error);
    return;
  }
  // The response only confirms that the join has begun; its async id links the later result to
  // this room. The state changes only here, so the refusals above leave it as it was.
  m_connectId = response->connect().async_id();
  setState(State::Connecting);
  m_engine->expectCallback(m_connectId, this,
                           [this](const proto::FfiEvent& event) { onConnectResult(event); });
}

void EngineMediaRoom::onConnectResult(const proto::FfiEvent& event) {
  m_connectId = 0;
  const auto& callback = event.connect();
  if (!callback.has_result()) {
    // The state is reset before the signal, so a slot may call connect again at once.
    setState(State::Disconnected);
    const QString error = callback.has_error() ? text(callback.error()) : QStringLiteral("The join failed");
    qWarning().noquote() << "[voice] media room join failed:" << error;
    Q_EMIT connectFailed(error);
    return;
  }
  const auto& result = callback.result();
  m_room = FfiHandle(result.room().handle().id());
  // takeParticipant files the handle under the identity like any other. It is then moved out and
  // its entry erased, which leaves only remote participants in the map.
  MediaParticipant local = takeParticipant(result.local_participant());
  m_localParticipant = std::move(m_participants[local.identity]);
  m_participants.erase(local.identity);
  QList<MediaParticipant> remotes;
  for (const auto& entry : result.participants()) {
    MediaParticipant remote = takeParticipant(entry.participant());
    // Tracks published before this join come with the result and not as events, so they are taken
    // in here.
    for (const auto& owned : entry.publications())
      remote.tracks.append(takePublication(owned));
    remotes.append(remote);
  }
  const uint64_t roomHandle = m_room.id();
  m_engine->listenRoom(roomHandle, this, [this](const proto::FfiEvent& e) { onRoomEvent(e.room_event()); });
  // The engine holds the room's events back until told that they have somewhere to go.
  proto::FfiRequest ready;
  ready.mutable_ready_for_room_event()->set_room_handle(roomHandle);
  m_engine->request(ready);
  qInfo().noquote() << "[voice] joined media room" << text(result.room().info().name()) << "as"
                    << local.identity;
  enterRoom(local, remotes);
}

// Copies the description and takes over the engine's handle, stored by identity; a participant
// with the same identity replaces the earlier handle.
MediaParticipant EngineMediaRoom::takeParticipant(const proto::OwnedParticipant& owned) {
  MediaParticipant participant;
  participant.sid = text(owned.info().sid());
  participant.identity = text(owned.info().identity());
  participant.name = text(owned.info().name());
  m_participants[participant.identity] = FfiHandle(owned.handle().id());
  return participant;
}

// Does the same for a publication, stored by sid, and leaves adding it to a participant to the
// caller.
TrackPublication EngineMediaRoom::takePublication(const proto::OwnedTrackPublication& owned) {
  TrackPublication publication = publicationOf(owned.info());
  m_publications[publication.sid] = FfiHandle(owned.handle().id());
  return publication;
}

// For things that go away the handles are dropped here and the base class is told; for things that
// arrive the handle is stored first.
void EngineMediaRoom::onRoomEvent(const proto::RoomEvent& event) {
  switch (event.message_case()) {
  case proto::RoomEvent::kParticipantConnected:
    addRemote(takeParticipant(event.participant_connected().info()));
    break;
  case proto::RoomEvent::kParticipantDisconnected: {
    const QString identity = text(event.participant_disconnected().participant_identity());
    // Must come before removeRemote, because it reads the participant's tracks from the base
    // class's list.
    forgetParticipant(identity);
    removeRemote(identity);
    break;
  }
  case proto::RoomEvent::kTrackPublished: {
    const QString identity = text(event.track_published().participant_identity());
    const TrackPublication publication = takePublication(event.track_published().publication());
    addPublication(identity, publication);
    // Does nothing while the track is not subscribed; the subscribed event tries again.
    startStreamIfWanted(identity, publication.source);
    break;
  }
  case proto::RoomEvent::kTrackUnpublished: {
    const QString sid = text(event.track_unpublished().publication_sid());
    forgetPublication(sid);
    removePublication(text(event.track_unpublished().participant_identity()), sid);
    break;
  }
  case proto::RoomEvent::kTrackSubscribed: {
    const QString identity = text(event.track_subscribed().participant_identity());
    const auto& track = event.track_subscribed().track();
    const QString sid = text(track.info().sid());
    m_tracks[sid] = RemoteTrack{identity, FfiHandle(track.handle().id())};
    setPublicationSubscribed(identity, sid, true);
    // The event does not tell the source, so it is looked up in the publication. If that is not
    // known yet, the published event starts the stream.
    if (const auto publication = findPublication(identity, sid))
      startStreamIfWanted(identity, publication->source);
    break;
  }
  case proto::RoomEvent::kTrackUnsubscribed: {
    const QString sid = text(event.track_unsubscribed().track_sid());
    // The stream was made from this track, so it ends before the track's handle goes.
    stopStreamsOfTrack(sid);
    m_tracks.erase(sid);
    setPublicationSubscribed(text(event.track_unsubscribed().participant_identity()), sid, false);
    break;
  }
  case proto::RoomEvent::kTrackSubscriptionFailed:
    qWarning().noquote() << "[voice] could not receive track"
                         << text(event.track_subscription_failed().track_sid()) << "of"
                         << text(event.track_subscription_failed().participant_identity()) << ":"
                         << text(event.track_subscription_failed().error());
    break;
  case proto::RoomEvent::kTrackMuted:
    setPublicationMuted(text(event.track_muted().participant_identity()),
                        text(event.track_muted().track_sid()), true);
    break;
  case proto::RoomEvent::kTrackUnmuted:
    setPublicationMuted(text(event.track_unmuted().participant_identity()),
                        text(event.track_unmuted().track_sid()), false);
    break;
  case proto::RoomEvent::kLocalTrackUnpublished:
    // Only the microphone's own sid releases the microphone. That clears m_micSid, so the removal
    // below reads the sid from the event.
    if (text(event.local_track_unpublished().publication_sid()) == m_micSid)
      releaseMicrophone();
    removePublication(localParticipant().identity, text(event.local_track_unpublished().publication_sid()));
    break;
  case proto::RoomEvent::kLocalTrackRepublished: {
    const auto& republished = event.local_track_republished();
    // Takes the handle before the check, so that it is also released when the event is not about
    // the microphone and the case breaks off.
    FfiHandle handle(republished.publication_handle());
    if (text(republished.previous_sid()) != m_micSid || !m_micTrack)
      break;
    TrackPublication publication = publicationOf(republished.info());
    // The room's own mute state wins over what the new publication's info says.
    publication.muted = m_micMuted;
    // The base class finds the entry by its old sid, so m_micSid changes only afterwards.
    replacePublication(localParticipant().identity, m_micSid, publication);
    m_micSid = publication.sid;
    m_micPublication = std::move(handle);
    break;
  }
  case proto::RoomEvent::kActiveSpeakersChanged: {
    QStringList identities;
    for (const auto& identity : event.active_speakers_changed().participant_identities())
      identities.append(text(identity));
    applyActiveSpeakers(identities);
    break;
  }
  case proto::RoomEvent::kParticipantNameChanged:
    renameParticipant(text(event.participant_name_changed().participant_identity()),
                      text(event.participant_name_changed().name()));
    break;
  case proto::RoomEvent::kConnectionQualityChanged:
    applyConnectionQuality(text(event.connection_quality_changed().participant_identity()),
                           qualityOf(event.connection_quality_changed().quality()));
    break;
  case proto::RoomEvent::kReconnecting:
    // Only a connected room can start to reconnect, so a repeated event gives no second signal.
    if (state() == State::Connected) {
      qInfo().noquote() << "[voice] media connection interrupted, reconnecting";
      setState(State::Reconnecting);
      Q_EMIT reconnecting();
    }
    break;
  case proto::RoomEvent::kReconnected:
    // Pairs with the case above: without an earlier reconnecting there is no reconnected.
    if (state() == State::Reconnecting) {
      qInfo().noquote() << "[voice] media connection restored";
      setState(State::Connected);
      Q_EMIT reconnected();
    }
    break;
  case proto::RoomEvent::kDisconnected: {
    const QString reason = reasonName(event.disconnected().reason());
    qInfo().noquote() << "[voice] left media room:" << reason;
    // Handles go first, so whatever leaveRoom sets off finds no stream, track or microphone of the
    // old room.
    releaseRoom();
    leaveRoom(reason);
    break;
  }
  case proto::RoomEvent::kEos:
    // Events that end without a leave before them count as a leave for an unknown reason; a room
    // already Disconnected ignores the end.
    if (state() != State::Disconnected) {
      releaseRoom();
      leaveRoom(QStringLiteral("UNKNOWN_REASON"));
    }
    break;
  default:
    break;
  }
}

// Drops the publications first and the participant's own handle last. An identity the base class
// no longer lists loses only its own handle.
void EngineMediaRoom::forgetParticipant(const QString& identity) {
  if (const auto participant = remoteParticipant(identity)) {
    for (const auto& track : participant->tracks)
      forgetPublication(track.sid);
  }
  m_participants.erase(identity);
}

// Goes from the dependent to what it depends on: streams, track, publication. A sid without
// entries is fine, since each erase then removes nothing.
void EngineMediaRoom::forgetPublication(const QString& sid) {
  stopStreamsOfTrack(sid);
  m_tracks.erase(sid);
  m_publications.erase(sid);
}

// A wish may come before the track does. It then starts nothing, and the published and subscribed
// events ask isAudioStarted again.
void EngineMediaRoom::audioWishChanged(const QString& identity, TrackSource source, bool wanted) {
  if (wanted)
    startStreamIfWanted(identity, source);
  else
    stopStreams(identity, source);
}

// Opens a stream once everything is there: the wish, an audio publication of that source and its
// subscribed track. It returns quietly while one is missing, so it can be called after any change.
void EngineMediaRoom::startStreamIfWanted(const QString& identity, TrackSource source) {
  if (!isAudioStarted(identity, source))
    return;
  const auto participant = remoteParticipant(identity);
  const auto publication = participant ? participant->publication(source) : std::nullopt;
  if (!publication || publication->kind != TrackKind::Audio)
    return;
  const auto track = m_tracks.find(publication->sid);
  if (track == m_tracks.end())
    return;
  // One stream per track: the wish and both track events lead here, and a second stream would play
  // the same voice twice.
  for (const auto& [handle, stream] : m_streams)
    if (stream.trackSid == publication->sid)
      return;

  proto::FfiRequest request;
  auto* create = request.mutable_new_audio_stream();
  create->set_track_handle(track->second.handle.id());
  create->set_type(proto::AUDIO_STREAM_NATIVE);
  // Asks for mono at 48 kHz in pieces of 10 ms, so the router gets frames of 480 samples whatever
  // the sender used.
  create->set_sample_rate(AudioFrame::kSampleRate);
  create->set_num_channels(1);
  create->set_frame_size_ms(10);
  QString error;
  const auto response = m_engine->request(request, &error);
  if (!response || !response->has_new_audio_stream()) {
    qWarning().noquote() << "[voice] could not play the audio of" << identity << ":" << error;
    return;
  }
  const uint64_t id = response->new_audio_stream().stream().handle().id();
  // Stored before listening begins, so that an end event finds its entry. The frame callback below
  // holds copies and not this room.
  m_streams[id] = Stream{FfiHandle(id), identity, source, publication->sid};
  // Frames go from the engine's thread to the router, which outlives this room.
  m_engine->listenAudioStream(
      id, this, [this](const proto::FfiEvent& event) { onStreamEvent(event); },
      [router = audioRouter(), identity, source](const AudioFrame& frame) {
        router->deliver(identity, source, frame);
      });
}

void EngineMediaRoom::onStreamEvent(const proto::FfiEvent& event) {
  // Frames never come here (they go straight to the router); only the stream's end does.
  const auto& streamEvent = event.audio_stream_event();
  if (!streamEvent.has_eos())
    return;
  // A stream that was stopped in the meantime is no longer in the map, and its late end is
  // ignored.
  if (const auto stream = m_streams.find(streamEvent.stream_handle()); stream != m_streams.end()) {
    // The id is read from the entry, so listening stops before the entry is erased.
    m_engine->stopListening(stream->first);
    m_streams.erase(stream);
  }
}

// Ends the streams of one source of one participant. Listening stops before erase drops the
// handle, and erase gives the next entry to go on with.
void EngineMediaRoom::stopStreams(const QString& identity, TrackSource source) {
  for (auto it = m_streams.begin(); it != m_streams.end();) {
    if (it->second.identity == identity && it->second.source == source) {
      m_engine->stopListening(it->first);
      it = m_streams.erase(it);
    } else {
      ++it;
    }
  }
}

// The same by track, for a track that goes away while the wish for its source stays.
void EngineMediaRoom::stopStreamsOfTrack(const QString& trackSid) {
  for (auto it = m_streams.begin(); it != m_streams.end();) {
    if (it->second.trackSid == trackSid) {
      m_engine->stopListening(it->first);
      it = m_streams.erase(it);
    } else {
      ++it;
    }
  }
}

// What happens depends on the state: a join under way is abandoned, a room already left needs
// nothing, and a joined or reconnecting room is left through the engine.
void EngineMediaRoom::disconnect() {
  if (state() == State::Connecting) {
    // The join is under way: whatever room it brings is left again when it arrives.
    m_engine->expectCallback(m_connectId, nullptr, {});
    m_connectId = 0;
    // leaveRoom is not called here, because enterRoom never ran for this join.
    setState(State::Disconnected);
    return;
  }
  if (state() == State::Disconnected)
    return;
  proto::FfiRequest request;
  request.mutable_disconnect()->set_room_handle(m_room.id());
  request.mutable_disconnect()->set_reason(proto::CLIENT_INITIATED);
  // The callback's context is the engine, so it still arrives when this room is destroyed right
  // after. Without a response the handle stays in m_room and goes with releaseRoom.
  if (const auto response = m_engine->request(request)) {
    // The room's handle stays with the engine until it has finished leaving.
    auto room = std::make_shared<FfiHandle>(std::move(m_room));
    m_engine->expectCallback(response->disconnect().async_id(), m_engine, [room](const proto::FfiEvent&) {});
  }
  releaseRoom();
  leaveRoom(QStringLiteral("CLIENT_INITIATED"));
}

// Drops all that belongs to the joined room, after a local leave, a disconnect by the other side
// or the end of events. Streams go before tracks and publications, and the room's handle goes
// last.
void EngineMediaRoom::releaseRoom() {
  if (m_room)
    m_engine->stopListening(m_room.id());
  for (const auto& [handle, stream] : m_streams)
    m_engine->stopListening(handle);
  m_streams.clear();
  m_tracks.clear();
  m_publications.clear();
  m_participants.clear();
  releaseMicrophone();
  m_localParticipant.reset();
  m_room.reset();
}

// Needs three engine requests in a row, each using the handle of the one before: source, track,
// publish. The last is only begun here and ends in the callback. A failure at any step releases
// what the earlier ones made.
void EngineMediaRoom::publishMicrophone() {
  // A microphone published or on its way makes this call a quiet no-op; a room not connected, even
  // one reconnecting, gets a queued failure signal.
  if (state() != State::Connected || m_micPublishing || m_micSource) {
    if (state() != State::Connected)
      QMetaObject::invokeMethod(
          this, [this] { Q_EMIT microphonePublishFailed(QStringLiteral("The media room is not joined")); },
          Qt::QueuedConnection);
    return;
  }
  // Releases first, so that a slot that hears the signal can publish again.
  const auto fail = [this](const QString& error) {
    releaseMicrophone();
    qWarning().noquote() << "[voice] microphone not published:" << error;
    QMetaObject::invokeMethod(
        this, [this, error] { Q_EMIT microphonePublishFailed(error); }, Qt::QueuedConnection);
  };

  proto::FfiRequest sourceRequest;
  auto* newSource = sourceRequest.mutable_new_audio_source();
  newSource->set_type(proto::AUDIO_SOURCE_NATIVE);
  // Processing happens before the frames come here (AudioProcessor, noise suppression).
  newSource->mutable_options()->set_echo_cancellation(false);
  newSource->mutable_options()->set_noise_suppression(false);
  newSource->mutable_options()->set_auto_gain_control(false);
  newSource->set_sample_rate(AudioFrame::kSampleRate);
  newSource->set_num_channels(1);
  // 100 ms hold ten frames of 480 samples.
  newSource->set_queue_size_ms(kMicrophoneQueueMs);
  QString error;
  const auto source = m_engine->request(sourceRequest, &error);
  if (!source || !source->has_new_audio_source())
    return fail(error);
  m_micSource = FfiHandle(source->new_audio_source().source().handle().id());
  // From here on the audio thread's sink points at the new source, before the track is published.
  m_microphone->setSource(m_micSource.id());

  proto::FfiRequest trackRequest;
  trackRequest.mutable_create_audio_track()->set_name("microphone");
  trackRequest.mutable_create_audio_track()->set_source_handle(m_micSource.id());
  const auto track = m_engine->request(trackRequest, &error);
  if (!track || !track->has_create_audio_track())
    return fail(error);
  m_micTrack = FfiHandle(track->create_audio_track().track().handle().id());

  proto::FfiRequest publishRequest;
  auto* publish = publishRequest.mutable_publish_track();
  publish->set_local_participant_handle(m_localParticipant.id());
  publish->set_track_handle(m_micTrack.id());
  publish->mutable_options()->set_source(proto::SOURCE_MICROPHONE);
  publish->mutable_options()->set_dtx(true);
  const auto published = m_engine->request(publishRequest, &error);
  if (!published || !published->has_publish_track())
    return fail(error);
  // Until the callback comes, the source and track exist but m_micSid is empty, which is how the
  // mute and unpublish calls tell this phase.
  m_micPublishing = true;
  m_engine->expectCallback(published->publish_track().async_id(), this, [this](const proto::FfiEvent& event) {
    m_micPublishing = false;
    const auto& callback = event.publish_track();
    if (!callback.has_publication()) {
      releaseMicrophone();
      const QString reason =
          callback.has_error() ? text(callback.error()) : QStringLiteral("The publish failed");
      qWarning().noquote() << "[voice] microphone not published:" << reason;
      Q_EMIT microphonePublishFailed(reason);
      return;
    }
    if (!m_micTrack) {
      // Unpublished or left while the publish was under way.
      FfiHandle(callback.publication().handle().id());
      return;
    }
    m_micPublication = FfiHandle(callback.publication().handle().id());
    TrackPublication publication = publicationOf(callback.publication().info());
    m_micSid = publication.sid;
    // A mute asked for during the publish was only recorded. The publication is added as unmuted
    // and then muted through setMicrophoneMuted, now that track and sid exist, so the engine and
    // the list both change.
    const bool wantMuted = m_micMuted;
    publication.muted = false;
    addPublication(localParticipant().identity, publication);
    if (wantMuted)
      setMicrophoneMuted(true);
  });
}

// Without a sid the publish is still under way and no request can name it; releasing the track
// then tells the callback that the microphone is no longer wanted.
void EngineMediaRoom::unpublishMicrophone() {
  if (!m_micTrack)
    return;
  // A copy, because releaseMicrophone clears m_micSid before the publication is removed.
  const QString sid = m_micSid;
  if (!sid.isEmpty()) {
    proto::FfiRequest request;
    request.mutable_unpublish_track()->set_local_participant_handle(m_localParticipant.id());
    request.mutable_unpublish_track()->set_track_sid(sid.toStdString());
    request.mutable_unpublish_track()->set_stop_on_unpublish(true);
    m_engine->request(request);
  }
  releaseMicrophone();
  removePublication(localParticipant().identity, sid);
}

// Also called when a publish failed halfway, so any of the handles may be empty. The publication
// goes before the track and the track before the source it reads from.
void EngineMediaRoom::releaseMicrophone() {
  // The audio thread lets go of the source before the engine gets it back.
  m_microphone->setSource(0);
  m_micPublication.reset();
  m_micTrack.reset();
  m_micSource.reset();
  m_micSid.clear();
  m_micPublishing = false;
  // A mute does not carry over to the next publish unless it is set again after this.
  m_micMuted = false;
}

// Records the wish first; without a published track that is all, and the publish callback applies
// it later.
void EngineMediaRoom::setMicrophoneMuted(bool muted) {
  m_micMuted = muted;
  if (!m_micTrack || m_micSid.isEmpty())
    return;
  proto::FfiRequest request;
  request.mutable_local_track_mute()->set_track_handle(m_micTrack.id());
  request.mutable_local_track_mute()->set_mute(muted);
  QString error;
  if (!m_engine->request(request, &error)) {
    qWarning().noquote() << "[voice] microphone mute not applied:" << error;
    return;
  }
  // The publication changes only once the engine has taken the request.
  setPublicationMuted(localParticipant().identity, m_micSid, muted);
}

} // namespace murmela::voice
