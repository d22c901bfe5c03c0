#pragma once

#include "Sdp.h"
#include "http/HttpTypes.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <optional>

namespace murmela::rtc {
class SignalRequest;
class SignalResponse;
class ParticipantInfo;
class SessionDescription;
class TrickleRequest;
class AddTrackRequest;
} // namespace murmela::rtc

namespace murmela::service {

struct ServiceContext;
struct MediaClaims;
class JanusClient;

// Speaks the media server's signalling protocol to voice clients on /rtc and lets Janus's VideoRoom
// carry the media: each participant is one Janus session with a publisher handle and, once there is
// something to hear, a subscriber handle. Rooms are named "<scope>-<roomId>" as in the join grant.
class MediaGateway : public QObject {
  Q_OBJECT
public:
  static constexpr const char* apiKey = "murmela-gateway";

  MediaGateway(ServiceContext& ctx, JanusClient* janus, QByteArray tokenSecret, QObject* parent = nullptr);
  ~MediaGateway() override;

  const QByteArray& tokenSecret() const { return m_tokenSecret; }
  // Answers an upgrade request on /rtc that must not become a media session (bad token, not in the
  // room, no media server); nothing when the upgrade may go ahead.
  std::optional<HttpResponse> refuseUpgrade(const HttpRequest& request) const;
  HttpResponse validate(const HttpRequest& request) const;
  void accept(std::unique_ptr<QWebSocket> socket);
  // The user's voice presence in that room ended (REST leave, a move elsewhere, a kick): their media
  // session there ends too.
  void presenceEnded(const QString& userId, const QString& scope, const QString& roomId);
  // The member's server voice mute changed: their microphone stops (or starts again) reaching the
  // others in that server's voice rooms at once, without a rejoin.
  void setServerMuted(const QString& serverId, const QString& userId, bool muted);

private:
  struct Track {
    QString sid;
    QString cid;
    QString name;
    QString mid;
    int type = 0;
    int source = 0;
    bool muted = false; // as the client set it
    bool announced = false;
    bool negotiated = false; // Janus has the stream of its mid
    bool moderated = false;  // Janus holds back the stream's media
  };
  struct Participant {
    QString sid;
    QString identity;
    QString name;
    QString scope;
    QString roomId;
    QString roomName;
    QString serverId; // of a channel room
    bool canPublish = false;
    bool canSubscribe = true;
    bool serverMuted = false;
    QList<int> sources;
    QWebSocket* socket = nullptr;
    qint64 joinedAtMs = 0;
    qint64 lastSeenMs = 0;
    quint32 version = 0;
    qint64 session = 0;
    qint64 pubHandle = 0;
    qint64 subHandle = 0;
    qint64 feedId = 0;
    qint64 privateId = 0;
    bool joined = false;
    bool published = false;
    bool webrtcUp = false;
    bool leaving = false;
    QList<Track> tracks;
    enum class Sub { None, Attaching, Joining, Joined } sub = Sub::None;
    QJsonArray subQueue;
    QHash<QString, sdp::Msid> subMsid;
    quint32 offerId = 0;
    bool moderating = false;
    QList<std::function<void()>> afterModeration;
  };
  struct Room {
    QString sid;
    QString name;
    qint64 janusId = 0;
    bool created = false;
    qint64 createdMs = 0;
    QStringList members; // participant sids in joining order
    QHash<QString, float> speaking;
  };
  using ParticipantPtr = std::shared_ptr<Participant>;

  struct Admission {
    QString identity;
    QString name;
    QString scope;
    QString roomId;
    QString roomName;
    bool canPublish = false;
    bool canSubscribe = true;
    QList<int> sources;
  };
  std::optional<Admission> admit(const QString& token, bool resume, int* status, QString* reason) const;

  void setUp(const ParticipantPtr& p);
  void ensureRoom(const ParticipantPtr& p, std::function<void(bool)> done);
  void joinPublisher(const ParticipantPtr& p);
  void onSignal(const ParticipantPtr& p, const QByteArray& data);
  void onOffer(const ParticipantPtr& p, const rtc::SessionDescription& offer);
  void onAnswer(const ParticipantPtr& p, const rtc::SessionDescription& answer);
  void onTrickle(const ParticipantPtr& p, const rtc::TrickleRequest& trickle);
  void onAddTrack(const ParticipantPtr& p, const rtc::AddTrackRequest& request);
  void onMute(const ParticipantPtr& p, const QString& trackSid, bool muted);
  // Brings Janus's moderation of the participant's microphone streams to their server mute, one round
  // of requests at a time (Janus may run concurrent requests in any order); `then` runs once Janus
  // holds that state.
  void syncModeration(const ParticipantPtr& p, std::function<void()> then = {});
  static bool reportedMuted(const Participant& p, const Track& t);
  void onJanusEvent(qint64 session, qint64 handle, const QJsonObject& message);
  void onSubscriberEvent(const ParticipantPtr& p, const QJsonObject& message);
  void onTalking(const ParticipantPtr& p, const QJsonObject& data);
  void announceSpeakers(const Room& room, const QString& stopped);
  void announceTracks(const ParticipantPtr& p);
  void subscribe(const ParticipantPtr& p, const QJsonArray& streams);
  void sendSubscriptions(const ParticipantPtr& p);
  void broadcastUpdate(const ParticipantPtr& about, bool disconnected = false);
  void broadcastSpeakers(const Room& room);
  // Ends the media session; with a presence delay >= 0, the user's voice presence in the room ends
  // after that many milliseconds unless they are back by then.
  void drop(const ParticipantPtr& p, const char* why, int presenceDelayMs, int leaveReason = -1);
  void schedulePresenceEnd(const QString& identity, const QString& scope, const QString& roomId, int delayMs);
  void checkTimeouts();

  void send(const ParticipantPtr& p, const rtc::SignalResponse& response);
  void fillInfo(const ParticipantPtr& p, rtc::ParticipantInfo* info, bool disconnected = false) const;
  ParticipantPtr find(const QString& sid) const { return m_participants.value(sid); }
  ParticipantPtr findByFeed(const Room& room, qint64 feed) const;

  ServiceContext& m_ctx;
  JanusClient* m_janus;
  QByteArray m_tokenSecret;
  QHash<QString, ParticipantPtr> m_participants; // by sid
  QHash<qint64, QString> m_bySession;
  QHash<QString, Room> m_rooms; // by name
  QTimer m_timeouts;
};

} // namespace murmela::service
