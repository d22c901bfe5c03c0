#pragma once

#include "AudioFrame.h"
#include "AudioSinks.h"
#include "RemoteAudioRouter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace murmela::voice {

enum class TrackKind { Unknown, Audio, Video };
enum class ConnectionQuality { Unknown, Excellent, Good, Poor, Lost };

QString connectionQualityName(ConnectionQuality quality); // "excellent", "good", "poor", "lost", "unknown"

struct TrackPublication {
  QString sid;
  QString name;
  TrackKind kind = TrackKind::Unknown;
  TrackSource source = TrackSource::Unknown;
  bool muted = false;
  bool subscribed = false;
};

struct MediaParticipant {
  QString sid;
  QString identity;
  QString name;
  bool isLocal = false;
  bool isSpeaking = false;
  ConnectionQuality connectionQuality = ConnectionQuality::Unknown;
  QList<TrackPublication> tracks;

  std::optional<TrackPublication> publication(TrackSource source) const;
  QList<TrackPublication> audioPublications() const;
  // Publishes a microphone that is not muted.
  bool isMicrophoneEnabled() const;
};

// One media room the way the voice session sees it: the participants by identity with their tracks, the
// own microphone track fed with 10 ms frames (MicrophoneSink, from any thread), remote audio handed with
// a gain per track to a RemoteAudioSink on the engine's threads, and the room's events as signals on the
// UI thread; audio never passes through the UI thread. EngineMediaRoom runs it on the LiveKit engine;
// FakeMediaRoom (murmela_voice_testing) lets tests play the room's part.
//
// The bookkeeping every implementation shares lives here, so the fake keeps the same rules: events
// change the participant list first and are signalled after.
class MediaRoom : public QObject {
  Q_OBJECT
public:
  enum class State { Disconnected, Connecting, Connected, Reconnecting };
  Q_ENUM(State)

  struct Options {
    // Pause the publishing of layers nobody watches (matters for video; audio is unaffected).
    bool dynacast = true;
  };

  using QObject::QObject;
  ~MediaRoom() override;

  State state() const { return m_state; }

  // Joins the room at url with the access token. Ends in connected() or connectFailed(); never raises.
  virtual void connect(const QString& url, const QString& token) = 0;
  // Leaves the room; disconnected() follows when it was connected.
  virtual void disconnect() = 0;

  MediaParticipant localParticipant() const { return m_local; }
  QList<MediaParticipant> remoteParticipants() const { return m_remotes; }
  std::optional<MediaParticipant> remoteParticipant(const QString& identity) const;
  QStringList activeSpeakers() const { return m_activeSpeakers; }

  // The microphone track: published once per connection, ends in localTrackPublished() or
  // microphonePublishFailed().
  virtual void publishMicrophone() = 0;
  virtual void unpublishMicrophone() = 0;
  bool isMicrophonePublished() const { return m_local.publication(TrackSource::Microphone).has_value(); }
  // What the audio thread feeds: valid for good, taking frames only while the microphone is published.
  virtual std::shared_ptr<MicrophoneSink> microphoneSink() const = 0;
  // Feeds one frame (10 ms, 48 kHz, mono) into the published microphone. False when it was not taken.
  bool pushMicrophoneFrame(const AudioFrame& frame) { return microphoneSink()->pushFrame(frame); }
  // Mutes or unmutes the published microphone; trackMuted() / trackUnmuted() follow for the local
  // participant.
  virtual void setMicrophoneMuted(bool muted) = 0;

  // Remote audio of one participant's source reaches the remote audio sink while it is started; the
  // wish outlasts unsubscriptions and ends with stopAudio() or the participant leaving. Once stopAudio()
  // returns, no frame of that source reaches the sink.
  void setRemoteAudioSink(std::shared_ptr<RemoteAudioSink> sink) { m_router->setSink(std::move(sink)); }
  void startAudio(const QString& identity, TrackSource source);
  void stopAudio(const QString& identity, TrackSource source);
  bool isAudioStarted(const QString& identity, TrackSource source) const;
  // Playback gain of one participant's source: 1 is as sent, 2 doubles, 0 silences.
  void setVolume(const QString& identity, TrackSource source, double volume);
  double volume(const QString& identity, TrackSource source) const;

Q_SIGNALS:
  void connected();
  void connectFailed(const QString& error);
  // reason: the engine's word for it ("CLIENT_INITIATED", "SERVER_SHUTDOWN", ...).
  void disconnected(const QString& reason);
  void reconnecting();
  void reconnected();
  void participantConnected(const murmela::voice::MediaParticipant& participant);
  void participantDisconnected(const murmela::voice::MediaParticipant& participant);
  void activeSpeakersChanged(const QStringList& identities);
  // Per participant, local included, derived from the active speakers.
  void speakingChanged(const QString& identity, bool speaking);
  void connectionQualityChanged(murmela::voice::ConnectionQuality quality, const QString& identity);
  void localTrackPublished(const murmela::voice::TrackPublication& publication);
  void localTrackUnpublished(const murmela::voice::TrackPublication& publication);
  void microphonePublishFailed(const QString& error);
  void trackPublished(const murmela::voice::TrackPublication& publication, const QString& identity);
  void trackUnpublished(const murmela::voice::TrackPublication& publication, const QString& identity);
  void trackSubscribed(const murmela::voice::TrackPublication& publication, const QString& identity);
  void trackUnsubscribed(const murmela::voice::TrackPublication& publication, const QString& identity);
  // Local and remote publications alike.
  void trackMuted(const murmela::voice::TrackPublication& publication, const QString& identity);
  void trackUnmuted(const murmela::voice::TrackPublication& publication, const QString& identity);

protected:
  // Implementations call these as the room reports; each updates the lists, then signals.
  void setState(State state);
  void enterRoom(MediaParticipant local, QList<MediaParticipant> remotes);
  // Empties the room; disconnected(reason) when it was connected or reconnecting.
  void leaveRoom(const QString& reason);
  void addRemote(MediaParticipant participant);
  void removeRemote(const QString& identity);
  void renameParticipant(const QString& identity, const QString& name);
  void addPublication(const QString& identity, TrackPublication publication);
  void removePublication(const QString& identity, const QString& sid);
  // The same track under a new sid (published again after a reconnect); nothing is signalled.
  void replacePublication(const QString& identity, const QString& oldSid, TrackPublication publication);
  void setPublicationMuted(const QString& identity, const QString& sid, bool muted);
  void setPublicationSubscribed(const QString& identity, const QString& sid, bool subscribed);
  void applyActiveSpeakers(const QStringList& identities);
  void applyConnectionQuality(const QString& identity, ConnectionQuality quality);
  // Any thread: hands the frame with its gain to the sink, when that audio is started.
  void deliverRemoteAudio(const QString& identity, TrackSource source, const AudioFrame& frame) const {
    m_router->deliver(identity, source, frame);
  }
  // For frames that arrive after the room is gone.
  std::shared_ptr<const RemoteAudioRouter> audioRouter() const { return m_router; }

  MediaParticipant* findParticipant(const QString& identity);
  std::optional<TrackPublication> findPublication(const QString& identity, const QString& sid) const;
  // Told when audio of a source is wanted or not anymore.
  virtual void audioWishChanged(const QString& identity, TrackSource source, bool wanted) {}

private:
  using AudioKey = QPair<QString, int>;
  static AudioKey key(const QString& identity, TrackSource source) { return {identity, int(source)}; }

  State m_state = State::Disconnected;
  MediaParticipant m_local;
  QList<MediaParticipant> m_remotes;
  QStringList m_activeSpeakers;
  QSet<AudioKey> m_audioWanted;
  QHash<AudioKey, double> m_volumes;
  std::shared_ptr<RemoteAudioRouter> m_router = std::make_shared<RemoteAudioRouter>();
};

} // namespace murmela::voice

Q_DECLARE_METATYPE(murmela::voice::MediaParticipant)
Q_DECLARE_METATYPE(murmela::voice::TrackPublication)
