/*
 * Runs one voice session at a time, in a channel or a conversation: it asks the REST API for a
 * grant, connects a media room with it and mirrors the room's events into VoiceStore. Control
 * passes from joinVoiceSession through onGrant and onConnected to finishJoin, with startMicrophone
 * in between if the user may speak. The ways out are failJoin, leaveActiveVoiceSession and
 * onRoomDisconnected. These steps are asynchronous, so callbacks check their room against m_room,
 * or their serial against m_joinSerial, before changing the session. Leaves that could not be
 * delivered are queued in PendingVoiceLeaves.
 */
#include "VoiceService.h"

#include "core/ClientContext.h"
#include "core/QmlSingleton.h"
#include "core/api/RestClient.h"
#include "core/session/AuthStore.h"
#include "core/settings/SettingsStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ToastStore.h"
#include "core/state/VoiceStore.h"
#include "core/storage/VoiceResume.h"
#include "i18n/Localization.h"

#include <QDebug>
#include <QUrl>

namespace murmela::voice {

namespace {

const QString kChannel = QStringLiteral("channel");
const QString kConversation = QStringLiteral("conversation");

// Builds the API path; a scope other than channel is taken as a conversation. The id a/b with
// action join in a channel gives /channels/a%2Fb/voice/join. Both values go into one arg() call
// because, with chained calls, the %2 of the encoded slash would be taken for the action's place.
QString roomPath(const QString& scope, const QString& roomId, const char* action) {
  const QString id = QString::fromLatin1(QUrl::toPercentEncoding(roomId));
  return (scope == kChannel ? QStringLiteral("/channels/%1/voice/%2")
                            : QStringLiteral("/conversations/%1/voice/%2"))
      .arg(id, QLatin1String(action));
}

} // namespace

VoiceService::VoiceService(ClientContext* context, VoiceAudioPort* audio, RoomFactory makeRoom) :
    QObject(context), m_context(context), m_store(context->voice()), m_audio(audio),
    m_makeRoom(std::move(makeRoom)) {
  // Parenting hands the port to the service, which deletes it along with itself.
  m_audio->setParent(this);
  // The queue sends through postLeave, so a retried leave is judged by the same rules as a direct
  // one.
  m_leaves = new PendingVoiceLeaves(
      context->localStorage(),
      [this](const PendingVoiceLeaves::Entry& e, std::function<void(bool)> done) {
        postLeave(e, std::move(done));
      },
      this);
  connect(m_audio, &VoiceAudioPort::voiceActivity, this, &VoiceService::onVoiceActivity);

  SettingsStore* settings = context->settings();
  connect(settings, &SettingsStore::noiseSuppressionEnabledChanged, this, [this] {
    if (!m_room)
      return;
    // With the mark set, refreshMicrophonePipeline does not stop at its comparison with
    // m_publishedPreference.
    m_pendingRefresh = true;
    refreshMicrophonePipeline();
  });
  connect(settings, &SettingsStore::localMutedUsersByServerChanged, this, [this] {
    if (m_room)
      reapplyParticipantVolumes();
  });
  connect(settings, &SettingsStore::memberVolumesByServerChanged, this, [this] {
    if (m_room)
      reapplyParticipantVolumes();
  });
  connect(settings, &SettingsStore::voiceActivationModeChanged, this, [this] {
    // A key still held when push-to-talk is switched off would otherwise count as pressed as soon
    // as the mode is chosen again.
    if (m_context->settings()->voiceActivationMode() != QLatin1String("push-to-talk") &&
        m_pushToTalkPressed) {
      m_pushToTalkPressed = false;
      m_store->setPushToTalkPressed(false);
    }
    if (m_room)
      syncMicrophoneEnabled();
  });
  const auto applyOutput = [this] {
    m_audio->setOutput(m_context->settings()->outputDeviceId(), m_context->settings()->outputVolume());
  };
  connect(settings, &SettingsStore::outputDeviceIdChanged, this, applyOutput);
  connect(settings, &SettingsStore::outputVolumeChanged, this, applyOutput);
  // The signals report changes only, so the stored output device and volume are applied once by
  // hand.
  applyOutput();
  m_audio->preloadRoomSounds();
}

// Gets the context's service, made here if needed, and points the hub and session hooks at it. The
// hooks hold plain pointers, so service and store must live for as long as the hooks can be
// called.
VoiceService* VoiceService::install(ClientContext* context, VoiceAudioPort* audio, RoomFactory makeRoom) {
  VoiceService* service =
      context->partOr<VoiceService>([&] { return new VoiceService(context, audio, std::move(makeRoom)); });

  HubEventHooks& hub = context->hubEventHooks();
  VoiceStore* store = context->voice();
  // Lookups and roster edits need neither the room nor the API, so these hooks go straight to the
  // store.
  hub.activeVoiceChannelId = [store] { return store->activeChannelId(); };
  hub.activeVoiceConversationId = [store] { return store->activeConversationId(); };
  hub.addVoiceParticipant = [store](const VoiceParticipant& p) { store->addParticipant(p); };
  hub.removeVoiceParticipant = [store](const QString& userId) { store->removeParticipant(userId); };
  hub.leaveVoiceChannel = [service] { service->leaveVoiceChannel(); };
  // A join never fails to its caller: its own failure path reports to the user.
  hub.joinVoiceChannel = [service](const QString& channelId, std::function<void(bool)> done) {
    service->joinVoiceChannel(channelId);
    done(true);
  };
  hub.syncServerVoiceMuteState = [service](const QString& serverId, bool muted) {
    service->syncServerVoiceMuteState(serverId, muted);
  };
  hub.refreshConversationVoiceParticipants = [service](const QString& id) {
    service->refreshConversationVoiceParticipants(id);
  };
  hub.updateVoiceUserProfile = [store](const QString& userId, const QString& name,
                                       const std::optional<QString>& avatar) {
    store->updateUserProfile(userId, name, avatar);
  };
  // done runs as soon as the local teardown is over; the leave request may still be on its way.
  context->sessionHooks().leaveVoice = [service](SessionHooks::Done done) {
    service->leaveVoiceChannel();
    done();
  };

  // Leaves left over from an earlier run go out now, and whenever the network comes back.
  service->m_leaves->watchNetwork();
  service->m_leaves->flush();
  return service;
}

VoiceService* VoiceService::of(ClientContext* context) {
  return context->part<VoiceService>();
}

// Hands QML the context's own instance and does not build one, so install has to run first.
VoiceService* VoiceService::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(of(ClientContext::of(qml)));
}

QString VoiceService::selfId() const {
  return m_context->authStore()->currentUserId().value_or(QString());
}

// The session does not keep its server, so it is found by searching the servers' channel lists.
// The result is empty when no channel is active or no list contains it, and callers have to handle
// that.
QString VoiceService::activeVoiceServerId() const {
  const QString channelId = m_store->activeChannelId();
  if (channelId.isEmpty())
    return {};
  for (const Server& server : m_context->servers()->servers())
    for (const Channel& channel : m_context->servers()->channels(server.id))
      if (channel.id == channelId)
        return server.id;
  return {};
}

// Missing data, be it the server, the user or the member entry, counts as not muted.
bool VoiceService::isSelfServerMuted() const {
  const QString serverId = activeVoiceServerId();
  const QString me = selfId();
  if (serverId.isEmpty() || me.isEmpty())
    return false;
  for (const Member& member : m_context->servers()->members(serverId))
    if (member.userId == me)
      return member.isMuted;
  return false;
}

void VoiceService::playRoomSound(RoomSound sound) {
  m_audio->playRoomSound(sound, m_context->settings()->roomSoundEffectsVolume());
}

// Local mutes and volumes are kept per server, so without one the volume is 1.0. A local mute
// beats the stored percentage; otherwise 150 gives 1.5, and a member with no entry gets 100, which
// is 1.0.
double VoiceService::participantPlaybackVolume(const QString& userId) const {
  const QString serverId = activeVoiceServerId();
  if (serverId.isEmpty())
    return 1.0;
  const SettingsState& s = m_context->settings()->state();
  if (s.localMutedUsersByServer.value(serverId).contains(userId))
    return 0.0;
  return s.memberVolumesByServer.value(serverId).value(userId, 100) / 100.0;
}

// Joining.

void VoiceService::joinVoiceChannel(const QString& channelId) {
  joinVoiceSession(kChannel, channelId, QStringLiteral("voice.service.channelJoinFailed"));
}

void VoiceService::joinConversationVoice(const QString& conversationId) {
  joinVoiceSession(kConversation, conversationId, QStringLiteral("voice.service.conversationJoinFailed"));
}

// Ignores an empty id, the room the user is already in and a room whose grant is still awaited, so
// a double click sends one request. Any other call gives up the current session first.
void VoiceService::joinVoiceSession(const QString& scope, const QString& roomId, const QString& failureText) {
  if (roomId.isEmpty() || m_store->isInRoom(scope, roomId))
    return;
  if (m_awaitingGrant && m_awaitingGrant->scope == scope && m_awaitingGrant->roomId == roomId)
    return;
  // m_room and the store describe a single session, so the old one is torn down before the new one
  // is recorded. Switching rooms plays no leave sound.
  if (m_room)
    leaveActiveVoiceSession(false);
  // A join still waiting for its grant is superseded: its answer is never connected (see onGrant).
  const JoinRequest join{scope, roomId, failureText, ++m_joinSerial};
  m_awaitingGrant = join;
  m_store->setConnecting(true);
  m_store->setConnectionQuality(QStringLiteral("unknown"));
  const ApiCall<QJsonValue> call = m_context->api()->post(roomPath(scope, roomId, "join"));
  call.then(
      this, [this, join](const QJsonValue& answer) { onGrant(join, answer); },
      [this, join](const ApiError& error) {
        // An error does not prove that the join had no effect, since the answer may have been lost
        // on its way. A superseded join therefore gets its leave here too.
        if (join.serial != m_joinSerial) {
          sendLeave(join.scope, join.roomId);
          return;
        }
        m_awaitingGrant.reset();
        failJoin(join, error.message.isEmpty() ? QStringLiteral("HTTP %1").arg(error.status) : error.message);
      });
}

// Turns the answer into a media room and starts connecting. An outdated answer is not just
// ignored: the service may count the user as present by now, so a leave takes the join back.
void VoiceService::onGrant(const JoinRequest& join, const QJsonValue& answer) {
  if (join.serial != m_joinSerial) {
    sendLeave(join.scope, join.roomId);
    return;
  }
  m_awaitingGrant.reset();
  const std::optional<VoiceGrant> grant = VoiceGrant::fromJson(answer, join.scope == kChannel);
  if (!grant) {
    failJoin(join, QStringLiteral("the join answer has no media url or token"));
    return;
  }
  MediaRoom* room = m_makeRoom(this);
  m_room = room;
  // Capabilities, scope and roster go into the store before connecting, because onConnected and
  // the microphone code read them from there.
  m_store->setSessionPublishCapabilities(grant->canPublishMicrophone, grant->canShareScreen);
  if (join.scope == kChannel) {
    m_store->setActiveChannel(join.roomId);
    // isSelfServerMuted finds the server through the active channel, so it gives the right answer
    // only after setActiveChannel.
    m_store->setMuted(isSelfServerMuted());
  } else {
    m_store->setActiveConversation(join.roomId);
    m_store->setMuted(false);
  }
  if (!grant->canPublishMicrophone)
    m_store->setMuted(true);
  m_store->setParticipants(grant->participants);
  // Handlers are attached before room->connect(), so events sent early in the connection are not
  // lost.
  subscribe(room);
  m_audio->attachRoom(room);
  connect(room, &MediaRoom::connected, this, [this, join, room] { onConnected(join, room); });
  connect(room, &MediaRoom::connectFailed, this, [this, join, room](const QString& error) {
    if (room == m_room)
      failJoin(join, error);
  });
  room->connect(grant->url, grant->token);
}

// Adds the user to the participants, then goes on to finishJoin, directly if speaking is not
// allowed and otherwise by way of startMicrophone.
void VoiceService::onConnected(const JoinRequest& join, MediaRoom* room) {
  if (room != m_room)
    return;
  const QString serverId = join.scope == kChannel ? activeVoiceServerId() : QString();
  // Written only once connected. failJoin and a deliberate leave clear the record again.
  writeVoiceResume(m_context->sessionStorage(),
                   {join.scope, join.roomId, serverId.isEmpty() ? std::nullopt : std::optional(serverId)});
  const MediaParticipant local = room->localParticipant();
  m_store->addParticipant(participantFromMedia(local));
  // The grant's roster may already list this user, so the flags get their own update and do not
  // depend on what addParticipant does with an existing entry.
  refreshParticipantFlags(local);
  m_store->setConnectionQuality(connectionQualityName(local.connectionQuality));
  if (!m_store->canPublishMicrophone()) {
    m_store->setMuted(true);
    markSelfSilent();
    m_context->toasts()->info(
        m_context->localization()->translate(QStringLiteral("voice.service.joinNoSpeak")));
    finishJoin(join, room);
    return;
  }
  startMicrophone(room, [this, join, room] { finishJoin(join, room); });
}

// Adds the remotes present by now and plays one join sound for the whole group. connecting is
// cleared after that, because until then the participantConnected handler leaves arrivals to this
// method.
void VoiceService::finishJoin(const JoinRequest&, MediaRoom* room) {
  if (room != m_room)
    return;
  for (const MediaParticipant& p : room->remoteParticipants())
    addRemote(p);
  playRoomSound(RoomSound::Join);
  m_store->setConnecting(false);
  Q_EMIT joinFinished(true);
}

// Shared end for a failed request, an unusable grant and a failed connection; in the first two
// cases there is no room yet and m_room is null.
void VoiceService::failJoin(const JoinRequest& join, const QString& error) {
  qWarning().noquote() << "[voice] join failed" << error;
  m_audio->stopSpeakingMonitor(QString());
  MediaRoom* room = m_room;
  // Comes before dropRoom, since unpublishing the microphone still needs the room.
  releaseMicrophone(room);
  if (room)
    dropRoom(room);
  teardownNoiseSuppression();
  resetMicrophoneIntent();
  // Sent although the join failed, because the service may already count the user as present.
  sendLeave(join.scope, join.roomId);
  clearVoiceResume(m_context->sessionStorage());
  m_context->toasts()->error(m_context->localization()->translate(join.failureText));
  m_store->resetConnection();
  Q_EMIT joinFinished(false);
}

void VoiceService::dropRoom(MediaRoom* room) {
  // Cleared before the disconnect, so the room's own disconnected() finds it is not current anymore.
  if (room == m_room)
    m_room = nullptr;
  m_audio->attachRoom(nullptr);
  room->disconnect();
  // Deletion is deferred because failJoin can run inside a signal of this very room, and the
  // sender must outlive its handlers.
  room->deleteLater();
}

// Leaving.

void VoiceService::leaveActiveVoiceSession(bool playSound) {
  // Scope and id are read up front: the leave needs them, and the store's connection state is
  // reset at the end.
  const QString scope = m_store->activeScope();
  const QString roomId = scope == kChannel ? m_store->activeChannelId() : m_store->activeConversationId();
  if (m_awaitingGrant) {
    // The grant still on its way gets its leave when it arrives.
    ++m_joinSerial;
    m_awaitingGrant.reset();
  }
  m_audio->stopSpeakingMonitor(QString());
  if (MediaRoom* room = m_room) {
    if (playSound)
      playRoomSound(RoomSound::Leave);
    // Has to run while m_room is still set, since audio is stopped through it.
    detachAllRemoteAudio();
    releaseMicrophone(room);
    dropRoom(room);
  } else {
    // Without a room, for instance while a grant is awaited, there are no remotes to go through,
    // so monitors and m_playing are cleared as a whole.
    m_audio->stopAllSpeakingMonitors();
    m_playing.clear();
    releaseMicrophone(nullptr);
  }
  teardownNoiseSuppression();
  resetMicrophoneIntent();
  clearVoiceResume(m_context->sessionStorage());
  if (!scope.isEmpty() && !roomId.isEmpty())
    sendLeave(scope, roomId);
  // Leaves queued earlier get another try on this occasion.
  m_leaves->flush();
  m_store->resetConnection();
}

// Tries at once and queues the entry only if that fails. The answer can arrive after the queue has
// been destroyed, hence the QPointer.
void VoiceService::sendLeave(const QString& scope, const QString& roomId) {
  const PendingVoiceLeaves::Entry entry{scope, roomId};
  postLeave(entry, [leaves = QPointer<PendingVoiceLeaves>(m_leaves), entry](bool delivered) {
    if (!delivered && leaves)
      leaves->enqueue(entry);
  });
}

// done(true) means the leave is settled, not that it was accepted: a 404 gives true and is not
// repeated, while a 503 gives false and sendLeave queues it.
void VoiceService::postLeave(const PendingVoiceLeaves::Entry& entry, std::function<void(bool)> done) {
  const ApiCall<QJsonValue> call = m_context->api()->post(roomPath(entry.scope, entry.roomId, "leave"));
  // A client error will not change on a retry; no answer or a server error might.
  call.then(
      nullptr, [done](const QJsonValue&) { done(true); },
      [done](const ApiError& error) { done(error.status >= 400 && error.status <= 499); });
  // A call dropped without an answer counts as undelivered, so the leave is kept and not lost.
  call.onEnded([done](bool dropped) {
    if (dropped)
      done(false);
  });
}

// A room let go by dropRoom is no longer current and stops at the check, so its teardown does not
// run twice.
void VoiceService::onRoomDisconnected(MediaRoom* room) {
  if (room != m_room)
    return;
  // Dropped by the media side: no leave, no sound, and the resume record stays for a reload.
  m_audio->stopSpeakingMonitor(QString());
  detachAllRemoteAudio();
  releaseMicrophone(room);
  teardownNoiseSuppression();
  resetMicrophoneIntent();
  m_store->resetConnection();
  // Cleared this late because detachAllRemoteAudio reads the participants from m_room and stops
  // their audio through it.
  m_room = nullptr;
  m_audio->attachRoom(nullptr);
  room->deleteLater();
}

// The room's events.

void VoiceService::subscribe(MediaRoom* room) {
  // Someone arriving during a join is skipped here, as finishJoin reads the full list of remotes;
  // handling both would play an extra sound.
  connect(room, &MediaRoom::participantConnected, this, [this, room](const MediaParticipant& p) {
    if (room != m_room || m_store->connecting())
      return;
    addRemote(p);
    playRoomSound(RoomSound::Join);
  });
  connect(room, &MediaRoom::participantDisconnected, this, [this, room](const MediaParticipant& p) {
    if (room != m_room)
      return;
    // Detached before the removal, because detachRemoteAudio still updates the participant's
    // entry.
    detachRemoteAudio(p.identity);
    m_store->removeParticipant(p.identity);
    playRoomSound(RoomSound::Leave);
  });
  connect(room, &MediaRoom::activeSpeakersChanged, this, [this, room](const QStringList& speakers) {
    if (room != m_room)
      return;
    // The list is taken as complete, not as a change: participants missing from it are set to
    // silent.
    for (const VoiceParticipant& p : m_store->participants())
      m_store->updateParticipant(p.userId, VoiceStore::Patch::speaking(speakers.contains(p.userId)));
  });
  // Reads the participant's present state from the room and ignores which signal came, so one
  // handler serves mute, unmute, publish, unpublish and subscribe. A participant the room no
  // longer knows is skipped.
  const auto muteChanged = [this, room](const TrackPublication& publication, const QString& identity) {
    if (room != m_room || publication.source != TrackSource::Microphone)
      return;
    if (identity == room->localParticipant().identity)
      refreshParticipantFlags(room->localParticipant());
    else if (const auto p = room->remoteParticipant(identity))
      refreshParticipantFlags(*p);
  };
  connect(room, &MediaRoom::trackMuted, this, muteChanged);
  connect(room, &MediaRoom::trackUnmuted, this, muteChanged);
  // A microphone published after its owner joined turns the entry's mute mark off.
  connect(room, &MediaRoom::trackPublished, this, muteChanged);
  connect(room, &MediaRoom::trackUnpublished, this, muteChanged);
  connect(room, &MediaRoom::speakingChanged, this, [this, room](const QString& identity, bool) {
    if (room != m_room)
      return;
    if (identity == room->localParticipant().identity)
      refreshParticipantFlags(room->localParticipant());
    else if (const auto p = room->remoteParticipant(identity))
      refreshParticipantFlags(*p);
  });
  connect(room, &MediaRoom::trackSubscribed, this,
          [this, room, muteChanged](const TrackPublication& publication, const QString& identity) {
            if (room == m_room && (publication.source == TrackSource::Microphone ||
                                   publication.source == TrackSource::ScreenShareAudio))
              attachRemoteAudio(identity);
            muteChanged(publication, identity);
          });
  // Stops the microphone alone. detachRemoteAudio would also cut off the same member's screen
  // share audio, which may still be running.
  connect(room, &MediaRoom::trackUnsubscribed, this,
          [this, room](const TrackPublication& publication, const QString& identity) {
            if (room != m_room || publication.source != TrackSource::Microphone)
              return;
            room->stopAudio(identity, TrackSource::Microphone);
            m_audio->stopSpeakingMonitor(identity);
            m_store->updateParticipant(identity, VoiceStore::Patch::speaking(false));
          });
  connect(room, &MediaRoom::connectionQualityChanged, this,
          [this, room](ConnectionQuality quality, const QString& identity) {
            // The store holds a single quality value, that of the user's own link, so reports
            // about others are ignored.
            if (room == m_room && identity == room->localParticipant().identity)
              m_store->setConnectionQuality(connectionQualityName(quality));
          });
  connect(room, &MediaRoom::disconnected, this, [this, room] { onRoomDisconnected(room); });
}

// The media data used here has no avatar, so it is looked up by identity: first in the session's
// entry, then in the roster of the active room, last in the signed-in user's profile. An existing
// entry ends the search even if it has no avatar.
VoiceParticipant VoiceService::participantFromMedia(const MediaParticipant& p) const {
  VoiceParticipant out;
  out.userId = p.identity;
  out.displayName = p.name.isEmpty() ? p.identity : p.name;
  if (const auto known = m_store->participant(p.identity)) {
    out.avatarUrl = known->avatarUrl;
  } else {
    const QList<VoiceParticipant> roster =
        m_store->activeScope() == kChannel
            ? m_context->voiceRosters()->channelParticipants(m_store->activeChannelId())
            : m_context->voiceRosters()->conversationParticipants(m_store->activeConversationId());
    for (const VoiceParticipant& r : roster)
      if (r.userId == p.identity)
        out.avatarUrl = r.avatarUrl;
    const auto& user = m_context->authStore()->user();
    if (!out.avatarUrl && user && user->id == p.identity)
      out.avatarUrl = user->avatarUrl;
  }
  out.isMuted = !p.isMicrophoneEnabled();
  out.isSpeaking = p.isSpeaking;
  return out;
}

void VoiceService::refreshParticipantFlags(const MediaParticipant& p) {
  m_store->updateParticipant(p.identity, VoiceStore::Patch{!p.isMicrophoneEnabled(), p.isSpeaking});
}

void VoiceService::addRemote(const MediaParticipant& p) {
  m_store->addParticipant(participantFromMedia(p));
  refreshParticipantFlags(p);
  attachRemoteAudio(p.identity);
}

// Remote audio.

void VoiceService::attachRemoteAudio(const QString& identity) {
  // Nothing starts while deafened; toggleDeafen attaches all remotes once hearing is back. The
  // same identity can come twice, from finishJoin and from trackSubscribed, so the calls below
  // have to bear repetition.
  if (!m_room || m_store->isDeafened())
    return;
  m_room->startAudio(identity, TrackSource::Microphone);
  m_room->startAudio(identity, TrackSource::ScreenShareAudio);
  // Applied with each start; otherwise a member muted locally could be heard until a volume
  // setting changes.
  applyParticipantVolume(identity);
  m_audio->startSpeakingMonitor(identity);
  m_playing.insert(identity);
}

// Works without a room too; then only the monitor, the m_playing record and the speaking mark are
// cleared.
void VoiceService::detachRemoteAudio(const QString& identity) {
  if (m_room) {
    m_room->stopAudio(identity, TrackSource::Microphone);
    m_room->stopAudio(identity, TrackSource::ScreenShareAudio);
  }
  m_audio->stopSpeakingMonitor(identity);
  m_playing.remove(identity);
  m_store->updateParticipant(identity, VoiceStore::Patch::speaking(false));
}

// Joins two sources: m_playing covers members the room no longer lists, the room's list those
// never recorded as playing. The loop runs over a separate set because detachRemoteAudio removes
// from m_playing.
void VoiceService::detachAllRemoteAudio() {
  QSet<QString> identities = m_playing;
  if (m_room)
    for (const MediaParticipant& p : m_room->remoteParticipants())
      identities.insert(p.identity);
  for (const QString& identity : identities)
    detachRemoteAudio(identity);
}

void VoiceService::applyParticipantVolume(const QString& identity) {
  // An identity the room does not list as remote has no playback volume to set.
  if (!m_room || !m_room->remoteParticipant(identity))
    return;
  const double volume = participantPlaybackVolume(identity);
  m_room->setVolume(identity, TrackSource::Microphone, volume);
  m_room->setVolume(identity, TrackSource::ScreenShareAudio, volume);
}

void VoiceService::reapplyParticipantVolumes() {
  if (!m_room)
    return;
  for (const MediaParticipant& p : m_room->remoteParticipants())
    applyParticipantVolume(p.identity);
}

// Takes speech detection from the audio port; an empty key means the user's own microphone. Sound
// from a muted participant is not shown: active with isMuted set gives speaking false.
void VoiceService::onVoiceActivity(const QString& key, bool active) {
  const QString userId = key.isEmpty() ? selfId() : key;
  const std::optional<VoiceParticipant> entry = m_store->participant(userId);
  if (!entry)
    return;
  m_store->updateParticipant(userId, VoiceStore::Patch::speaking(active && !entry->isMuted));
}

// Deafen and server mute.

void VoiceService::toggleDeafen() {
  if (!m_room)
    return;
  const bool deafen = !m_store->isDeafened();
  // Has to be stored before the steps below, which read it: desiredMicrophoneEnabled would give
  // the old answer, and attachRemoteAudio would return at once while the store still says
  // deafened.
  m_store->setDeafened(deafen);
  if (deafen)
    markSelfSilent();
  // Deafening leaves m_manualMute as it is, so a user who was muted before stays muted when
  // hearing comes back.
  syncMicrophoneEnabled();
  for (const MediaParticipant& p : m_room->remoteParticipants()) {
    if (deafen)
      detachRemoteAudio(p.identity);
    else
      attachRemoteAudio(p.identity);
  }
}

// isMuted decides only the notice and the immediate muted mark. The microphone follows
// isSelfServerMuted, which reads the member entry in the server store, so that entry must be up to
// date before this is called.
void VoiceService::syncServerVoiceMuteState(const QString& serverId, bool isMuted) {
  if (!m_room || activeVoiceServerId() != serverId)
    return;
  if (isMuted) {
    m_store->setMuted(true);
    m_context->toasts()->info(
        m_context->localization()->translate(QStringLiteral("voice.service.serverMutedStillListening")));
  }
  syncMicrophoneEnabled();
}

// Rosters and pings.

void VoiceService::refreshConversationVoiceParticipants(const QString& conversationId) {
  if (conversationId.isEmpty())
    return;
  VoiceRosterStore* rosters = m_context->voiceRosters();
  m_context->api()
      ->get(roomPath(kConversation, conversationId, "participants"))
      .then(
          this,
          [rosters, conversationId](const QJsonValue& answer) {
            rosters->setConversationParticipantsSnapshot({conversationId},
                                                         {{conversationId, participantsFromJson(answer)}});
          },
          [rosters, conversationId](const ApiError&) {
            // A failed read is passed on too, with the id but no participants for it, so the
            // roster store hears of every finished request.
            rosters->setConversationParticipantsSnapshot({conversationId}, {});
          });
}

// Reads several rosters in parallel and stores them as one snapshot when the last request ends.
// With three ids and one failure, left goes 3, 2, 1, 0, and the snapshot names three ids but holds
// two lists.
void VoiceService::loadConversationParticipants(const QStringList& conversationIds) {
  if (conversationIds.isEmpty())
    return;
  struct Batch {
    int left = 0;
    QHash<QString, QList<VoiceParticipant>> answers;
  };
  auto batch = std::make_shared<Batch>();
  // Set to the full count before the first request, so one that ends early cannot bring it to 0
  // while others have yet to start.
  batch->left = int(conversationIds.size());
  VoiceRosterStore* rosters = m_context->voiceRosters();
  for (const QString& id : conversationIds) {
    const ApiCall<QJsonValue> call = m_context->api()->get(roomPath(kConversation, id, "participants"));
    call.then(this, [batch, id](const QJsonValue& answer) {
      batch->answers.insert(id, participantsFromJson(answer));
    });
    // Counting happens here and not in then(), because failed and dropped calls must lower the
    // count as well. If the service is gone by the end, the result is discarded.
    call.onEnded([self = QPointer<VoiceService>(this), batch, rosters, conversationIds](bool) {
      if (--batch->left == 0 && self)
        rosters->setConversationParticipantsSnapshot(conversationIds, batch->answers);
    });
  }
}

// The answer's content is dropped; the caller gets the call itself and decides what a failed ping
// means.
ApiCall<NoContent> VoiceService::pingConversationVoice(const QString& conversationId) {
  return m_context->api()
      ->post(roomPath(kConversation, conversationId, "ping"))
      .map<NoContent>([](const QJsonValue&) { return NoContent{}; });
}

} // namespace murmela::voice
