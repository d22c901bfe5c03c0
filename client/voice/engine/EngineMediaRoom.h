/*
 * Keeps one media room's engine objects as owning handles, so that erasing a map entry or clearing
 * a member gives the object back to the engine. Participants are keyed by identity, publications
 * and tracks by sid, and streams by their engine handle. Each stream entry also carries the
 * identity, source and track sid that the stopStreams methods take as arguments. The microphone is
 * the one part shared with other owners.
 */
#pragma once

#include "EngineMicrophone.h"
#include "FfiHandle.h"
#include "MediaRoom.h"

#include <map>

namespace livekit::proto {
class FfiEvent;
class OwnedParticipant;
class OwnedTrackPublication;
class RoomEvent;
} // namespace livekit::proto

namespace murmela::voice {

class LiveKitEngine;

// MediaRoom on the LiveKit engine. Joins are checked by checkJoin() first; an engine that is not
// available fails every join with its load error.
class EngineMediaRoom : public MediaRoom {
  Q_OBJECT
public:
  explicit EngineMediaRoom(LiveKitEngine* engine, Options options, QObject* parent = nullptr);
  explicit EngineMediaRoom(LiveKitEngine* engine, QObject* parent = nullptr);
  ~EngineMediaRoom() override;

  void connect(const QString& url, const QString& token) override;
  void disconnect() override;
  void publishMicrophone() override;
  void unpublishMicrophone() override;
  // The caller becomes a co-owner, so the sink can outlive this room. Once its source is set to 0
  // it refuses frames.
  std::shared_ptr<MicrophoneSink> microphoneSink() const override { return m_microphone; }
  void setMicrophoneMuted(bool muted) override;

protected:
  void audioWishChanged(const QString& identity, TrackSource source, bool wanted) override;

private:
  // Move-only because of its FfiHandle, so two entries cannot drop the same handle.
  struct RemoteTrack {
    QString identity;
    FfiHandle handle;
  };
  struct Stream {
    FfiHandle handle;
    QString identity;
    TrackSource source = TrackSource::Unknown;
    QString trackSid;
  };

  void failSoon(const QString& error);
  void onConnectResult(const livekit::proto::FfiEvent& event);
  void onRoomEvent(const livekit::proto::RoomEvent& event);
  void onStreamEvent(const livekit::proto::FfiEvent& event);
  MediaParticipant takeParticipant(const livekit::proto::OwnedParticipant& owned);
  TrackPublication takePublication(const livekit::proto::OwnedTrackPublication& owned);
  void forgetParticipant(const QString& identity);
  void forgetPublication(const QString& sid);
  void startStreamIfWanted(const QString& identity, TrackSource source);
  void stopStreams(const QString& identity, TrackSource source);
  void stopStreamsOfTrack(const QString& trackSid);
  void releaseMicrophone();
  void releaseRoom();

  LiveKitEngine* m_engine;
  Options m_options;
  uint64_t m_connectId = 0;
  // Handles still held when the members are destroyed go in reverse order of declaration:
  // microphone, streams, tracks, publications, participants, and the room last. Keep m_room ahead
  // of handles that belong to it.
  FfiHandle m_room;
  FfiHandle m_localParticipant;
  std::map<QString, FfiHandle> m_participants; // by identity
  std::map<QString, FfiHandle> m_publications; // by publication sid, remote ones
  std::map<QString, RemoteTrack> m_tracks;     // subscribed tracks by sid
  std::map<uint64_t, Stream> m_streams;        // by stream handle
  std::shared_ptr<EngineMicrophone> m_microphone;
  FfiHandle m_micSource;
  FfiHandle m_micTrack;
  FfiHandle m_micPublication;
  QString m_micSid;
  bool m_micPublishing = false;
  bool m_micMuted = false;
};

} // namespace murmela::voice
