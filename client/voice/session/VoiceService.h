#pragma once

#include "PendingVoiceLeaves.h"
#include "VoiceAudioPort.h"
#include "VoiceGrant.h"
#include "core/api/ApiCall.h"
#include "voice/engine/MediaRoom.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <functional>
#include <optional>

namespace murmela {
class ClientContext;
class VoiceStore;
} // namespace murmela

namespace murmela::voice {

// The voice engine of one client layer: joins, switches and leaves the media room, keeps VoiceStore in
// step with the room, plays remote audio with each member's local volume and the room sounds (decoded
// when the service is installed), and drives the microphone
// (capture, noise suppression, mute, push-to-talk, deafen, server mute). Leaves the service did not
// hear are queued and sent later; the room of the last connect is kept for a reload to rejoin.
class VoiceService : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  using RoomFactory = std::function<MediaRoom*(QObject* parent)>;

  // Builds the context's voice engine on these parts and fills the hooks the hub, the session and the
  // shell wait for. The service owns the audio port.
  static VoiceService* install(ClientContext* context, VoiceAudioPort* audio, RoomFactory makeRoom);
  static VoiceService* of(ClientContext* context);
  static VoiceService* create(QQmlEngine* qml, QJSEngine* js);

  Q_INVOKABLE void joinVoiceChannel(const QString& channelId);
  Q_INVOKABLE void joinConversationVoice(const QString& conversationId);
  Q_INVOKABLE void leaveActiveVoiceSession(bool playSound = true);
  Q_INVOKABLE void leaveVoiceChannel() { leaveActiveVoiceSession(true); }
  Q_INVOKABLE void leaveConversationVoice() { leaveActiveVoiceSession(true); }
  Q_INVOKABLE void toggleDeafen();
  // At the room-effects volume of the settings; dropped silently when it cannot play.
  void playRoomSound(RoomSound sound);
  Q_INVOKABLE void toggleMicrophoneMute();
  Q_INVOKABLE void setPushToTalkActive(bool pressed);
  void syncServerVoiceMuteState(const QString& serverId, bool isMuted);
  void refreshConversationVoiceParticipants(const QString& conversationId);
  // Reads every listed conversation's call roster; a conversation whose read fails gets an empty one.
  void loadConversationParticipants(const QStringList& conversationIds);
  ApiCall<NoContent> pingConversationVoice(const QString& conversationId);

  MediaRoom* currentRoom() const { return m_room; }
  PendingVoiceLeaves* pendingLeaves() const { return m_leaves; }
  VoiceAudioPort* audio() const { return m_audio; }
  // The server of the joined voice channel; empty in a conversation call or when unknown.
  QString activeVoiceServerId() const;
  bool isSelfServerMuted() const;
  // Playback gain of a member in the joined server's channel: 0 when locally muted, else the set volume.
  double participantPlaybackVolume(const QString& userId) const;

Q_SIGNALS:
  // A join has ended, connected or not.
  void joinFinished(bool connected);

private:
  VoiceService(ClientContext* context, VoiceAudioPort* audio, RoomFactory makeRoom);

  struct JoinRequest {
    QString scope;
    QString roomId;
    QString failureText;
    int serial = 0;
  };
  void joinVoiceSession(const QString& scope, const QString& roomId, const QString& failureText);
  void onGrant(const JoinRequest& join, const QJsonValue& answer);
  void onConnected(const JoinRequest& join, MediaRoom* room);
  void finishJoin(const JoinRequest& join, MediaRoom* room);
  void failJoin(const JoinRequest& join, const QString& error);
  void sendLeave(const QString& scope, const QString& roomId);
  void postLeave(const PendingVoiceLeaves::Entry& entry, std::function<void(bool delivered)> done);
  void subscribe(MediaRoom* room);
  void dropRoom(MediaRoom* room);
  void onRoomDisconnected(MediaRoom* room);

  // Room state.
  VoiceParticipant participantFromMedia(const MediaParticipant& p) const;
  void refreshParticipantFlags(const MediaParticipant& p);
  void addRemote(const MediaParticipant& p);
  void attachRemoteAudio(const QString& identity);
  void detachRemoteAudio(const QString& identity);
  void detachAllRemoteAudio();
  void applyParticipantVolume(const QString& identity);
  void reapplyParticipantVolumes();
  void onVoiceActivity(const QString& key, bool active);
  QString selfId() const;

  // The microphone (VoiceMicrophone.cpp).
  void captureMicrophone(std::function<void(bool ok, QString error)> done, int attempt = 0);
  void publishMicrophonePipeline(MediaRoom* room, std::function<void(bool ok, QString error)> done);
  void refreshMicrophonePipeline();
  void syncMicrophoneEnabled();
  void recoverMicrophone(MediaRoom* room, std::function<void(bool published)> done);
  bool desiredMicrophoneEnabled() const;
  void applyMicrophoneEnabled(MediaRoom* room, bool on);
  void releaseMicrophone(MediaRoom* room);
  void resetMicrophoneIntent();
  void teardownNoiseSuppression();
  void startMicrophone(MediaRoom* room, std::function<void()> done);
  void markSelfSilent();
  VoiceAudioPort::CaptureRequest captureRequest() const;

  ClientContext* m_context;
  VoiceStore* m_store;
  VoiceAudioPort* m_audio;
  RoomFactory m_makeRoom;
  PendingVoiceLeaves* m_leaves;

  QPointer<MediaRoom> m_room;
  int m_joinSerial = 0;
  std::optional<JoinRequest> m_awaitingGrant;
  QSet<QString> m_playing; // identities whose microphone audio is started

  // Microphone runtime.
  bool m_captured = false;
  bool m_published = false;
  bool m_publishing = false; // the first publish is on its way
  std::optional<bool> m_publishedPreference;
  bool m_pendingRefresh = false;
  bool m_refreshRunning = false;
  bool m_pendingSync = false;
  bool m_syncRunning = false;
  std::optional<bool> m_appliedEnabled;
  bool m_manualMute = false;
  bool m_pushToTalkPressed = false;
};

} // namespace murmela::voice
