#pragma once

#include "voice/engine/MediaRoom.h"

#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace murmela::voice::testing {

// A media room whose part the test plays: it records what it was asked to do, and the test says what
// the room reports (join outcome, participants, tracks, speakers, quality, audio, a dropped connection).
// It keeps the same participant and audio rules as the engine's room (MediaRoom's bookkeeping), and
// reports asynchronously where the engine does (join, microphone publish).
class FakeMediaRoom : public MediaRoom {
  Q_OBJECT
public:
  struct ConnectCall {
    QString url;
    QString token;
  };

  using MediaRoom::MediaRoom;
  ~FakeMediaRoom() override;

  // Asked of the room.
  QList<ConnectCall> connectCalls;
  int disconnectCalls = 0;
  int publishCalls = 0;
  int unpublishCalls = 0;
  // Microphone frames taken (from any thread), and the last one.
  int pushedFrames() const { return m_microphone->pushed.load(); }
  AudioFrame lastPushedFrame() const;
  bool microphoneMuted = false;

  // When set, a connect() joins on the next turn of the event loop as this participant.
  std::optional<MediaParticipant> joinAs;
  // When set, the next publishMicrophone() fails with this error.
  std::optional<QString> failNextPublish;

  void connect(const QString& url, const QString& token) override;
  void disconnect() override;
  void publishMicrophone() override;
  void unpublishMicrophone() override;
  std::shared_ptr<MicrophoneSink> microphoneSink() const override { return m_microphone; }
  void setMicrophoneMuted(bool muted) override;

  // Reported by the room.
  void completeConnect(MediaParticipant local, QList<MediaParticipant> remotes = {});
  void failConnect(const QString& error);
  void joinRemote(MediaParticipant participant);
  void leaveRemote(const QString& identity);
  // A remote publication; subscribed ones are subscribed right after.
  void publishRemote(const QString& identity, TrackPublication publication);
  void unpublishRemote(const QString& identity, const QString& sid);
  void muteRemote(const QString& identity, const QString& sid, bool muted);
  void setSpeakers(const QStringList& identities);
  void setQuality(const QString& identity, ConnectionQuality quality);
  void interrupt();
  void restore();
  void dropConnection(const QString& reason = QStringLiteral("SIGNAL_CLOSE"));
  // Audio from a remote participant; reaches the remote audio sink, with its gain, only while started.
  // Safe from any thread while the participants do not change.
  void sendAudio(const QString& identity, TrackSource source, const AudioFrame& frame);

  static MediaParticipant participant(const QString& identity, const QString& name = {});
  // An audio publication of the source, subscribed.
  static TrackPublication audioTrack(const QString& sid, TrackSource source = TrackSource::Microphone);
  // One 10 ms frame of 48 kHz mono, every sample the given value.
  static AudioFrame constantFrame(int16_t value);

  static inline const QString kMicrophoneSid = QStringLiteral("TR_local_microphone");

private:
  struct Microphone : MicrophoneSink {
    bool pushFrame(const AudioFrame& frame) override;
    std::atomic<bool> open{false};
    std::atomic<int> pushed{0};
    mutable std::mutex mutex;
    AudioFrame last;
  };
  void closeMicrophone() { m_microphone->open = false; }

  std::shared_ptr<Microphone> m_microphone = std::make_shared<Microphone>();
};

} // namespace murmela::voice::testing
