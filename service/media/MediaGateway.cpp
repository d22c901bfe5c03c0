/*
 * Lets clients that speak the protobuf signalling protocol of rtc.pb.h use the Janus VideoRoom
 * plugin for voice. A connection is admitted by token and voice presence, gets a Janus session
 * with a publisher handle, joins the room, and gets a second handle once there is something to
 * hear. Participants are kept by sid and rooms by name. Callbacks hold the sid, not the
 * participant, and look it up again, because drop() may have run while Janus was working. drop()
 * is the one way out and also ends the voice presence where that is due.
 */
#include "MediaGateway.h"

#include "JanusClient.h"
#include "api/Voice.h"
#include "auth/Crypto.h"
#include "core/Clock.h"
#include "core/ServiceContext.h"
#include "media/rtc.pb.h"
#include "voice/MediaToken.h"

#include <QDebug>
#include <QJsonDocument>
#include <QUrlQuery>

#include <cmath>

namespace murmela::service {

namespace {

// Both values are told to the client in the join response, and checkTimeouts() uses their sum as
// its limit.
constexpr int pingIntervalSeconds = 5;
constexpr int pingTimeoutSeconds = 15;

// Keeps the low 52 bits and sets the lowest one, so the result lies between 1 and 2^52 - 1 and
// cannot be 0, which stands for "none" in this code.
qint64 randomId() {
  const QByteArray bytes = crypto::randomBytes(8);
  quint64 v = 0;
  memcpy(&v, bytes.constData(), sizeof v);
  // Janus ids travel as JSON numbers: stay within a double's exact integers.
  return qint64((v & ((quint64(1) << 52) - 1)) | 1);
}

QString newSid(const char* prefix) {
  return QString::fromLatin1(prefix) + crypto::randomToken(9);
}

// Gives -1 for a name not in the table, and admit() then leaves that source out.
int sourceNumber(const QString& name) {
  static const QHash<QString, int> numbers{{"camera", rtc::CAMERA},
                                           {"microphone", rtc::MICROPHONE},
                                           {"screen_share", rtc::SCREEN_SHARE},
                                           {"screen_share_audio", rtc::SCREEN_SHARE_AUDIO}};
  return numbers.value(name, -1);
}

// The header wins over the query. The query form is needed because browsers cannot set headers on
// a WebSocket request.
QString bearerToken(const QByteArray& authorization, const QUrlQuery& query) {
  if (authorization.startsWith("Bearer "))
    return QString::fromLatin1(authorization.mid(7).trimmed());
  return query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
}

HttpResponse textResponse(int status, const QString& text) {
  return {status, text.toUtf8(), "text/plain; charset=utf-8", {}};
}

} // namespace

MediaGateway::MediaGateway(ServiceContext& ctx, JanusClient* janus, QByteArray tokenSecret, QObject* parent) :
    QObject(parent), m_ctx(ctx), m_janus(janus), m_tokenSecret(std::move(tokenSecret)) {
  connect(m_janus, &JanusClient::event, this, &MediaGateway::onJanusEvent);
  // A session that belongs to nobody here gives no participant and is ignored. Otherwise the user
  // has the grace time to connect again before the voice presence ends.
  connect(m_janus, &JanusClient::sessionGone, this, [this](qint64 session) {
    if (const ParticipantPtr p = find(m_bySession.value(session)))
      drop(p, "media session timed out", m_ctx.config.mediaDropGraceSeconds * 1000, rtc::JOIN_FAILURE);
  });
  connect(m_janus, &JanusClient::lost, this, [this] {
    // A copy of the list, because drop() removes entries from m_participants while the loop runs.
    const auto all = m_participants.values();
    for (const ParticipantPtr& p : all)
      drop(p, "media server lost", m_ctx.config.mediaDropGraceSeconds * 1000, rtc::SERVER_SHUTDOWN);
    // Rooms are forgotten together with their created flags, so the next join after a reconnect
    // asks Janus to create them again.
    m_rooms.clear();
  });
  m_timeouts.setInterval(5000);
  connect(&m_timeouts, &QTimer::timeout, this, &MediaGateway::checkTimeouts);
  m_timeouts.start();
}

MediaGateway::~MediaGateway() = default;

// --- admission ---------------------------------------------------------------------------------

std::optional<MediaGateway::Admission> MediaGateway::admit(const QString& token, bool resume, int* status,
                                                           QString* reason) const {
  // Checked before the token, so that an outage is reported as 503 and not as a refused token. The
  // later refusals use 401 unless they set another status.
  if (!m_janus->isReady()) {
    *status = 503;
    *reason = QStringLiteral("media server unavailable");
    return std::nullopt;
  }
  *status = 401;
  if (token.isEmpty()) {
    *reason = QStringLiteral("no token");
    return std::nullopt;
  }
  // On failure the reason comes from verifyMediaToken(), and the status is still the 401 set
  // above.
  const auto claims = verifyMediaToken(QString::fromLatin1(apiKey), m_tokenSecret, token, reason);
  if (!claims)
    return std::nullopt;
  Admission a;
  a.identity = claims->grant.identity;
  a.name = claims->grant.name;
  a.roomName = claims->grant.room;
  // Splits at the first dash, so an id may hold dashes itself: "conversation-a-b" gives the scope
  // "conversation" and the id "a-b". Without a dash the index is -1, which the check below refuses
  // together with an empty scope or id.
  const qsizetype dash = a.roomName.indexOf(QLatin1Char('-'));
  a.scope = a.roomName.left(dash);
  a.roomId = a.roomName.mid(dash + 1);
  if (dash <= 0 || a.roomId.isEmpty() ||
      (a.scope != QLatin1String("channel") && a.scope != QLatin1String("conversation"))) {
    *reason = QStringLiteral("unknown room");
    return std::nullopt;
  }
  // A token can outlive its user, so the identity is looked up in the database as well.
  if (!m_ctx.db.exists("SELECT 1 FROM users WHERE id = ?", {a.identity})) {
    *reason = QStringLiteral("unknown identity");
    return std::nullopt;
  }
  // The token opens only the room the service let the user into, and only while they are there.
  const auto presence = m_ctx.voice.presenceOf(a.identity);
  if (!presence || presence->scope != a.scope || presence->roomId != a.roomId) {
    *status = 403;
    *reason = QStringLiteral("not in this room");
    return std::nullopt;
  }
  if (resume) {
    // Janus cannot move a running session onto a new signalling connection: the client joins afresh.
    *status = 409;
    *reason = QStringLiteral("resume not supported, join again");
    return std::nullopt;
  }
  a.canPublish = claims->grant.canPublish;
  a.canSubscribe = claims->canSubscribe;
  for (const QString& s : claims->grant.publishSources)
    if (const int n = sourceNumber(s); n >= 0)
      a.sources.append(n);
  return a;
}

// An empty result lets the upgrade go ahead; a response refuses it with the status and reason from
// admit().
std::optional<HttpResponse> MediaGateway::refuseUpgrade(const HttpRequest& request) const {
  int status = 0;
  QString reason;
  if (admit(bearerToken(request.header("authorization"), request.query),
            request.queryValue("reconnect") == QLatin1String("1"), &status, &reason))
    return std::nullopt;
  qInfo().noquote() << "[media] refused a connection:" << reason;
  return textResponse(status, reason);
}

// Answers over plain HTTP what a connection attempt with the same token would be told. It leaves
// the reconnect flag out, so a 409 does not occur here.
HttpResponse MediaGateway::validate(const HttpRequest& request) const {
  int status = 0;
  QString reason;
  if (admit(bearerToken(request.header("authorization"), request.query), false, &status, &reason))
    return textResponse(200, QStringLiteral("success"));
  return textResponse(status, reason);
}

// Takes the socket over from the unique_ptr and makes this object its parent. Admission is checked
// here in its own right, since the presence may have changed after an earlier check, and a refusal
// at this point can only close the WebSocket.
void MediaGateway::accept(std::unique_ptr<QWebSocket> owned) {
  QWebSocket* socket = owned.release();
  socket->setParent(this);
  const QUrlQuery query(socket->requestUrl());
  int status = 0;
  QString reason;
  const auto a = admit(bearerToken(socket->request().rawHeader("Authorization"), query),
                       query.queryItemValue("reconnect") == QLatin1String("1"), &status, &reason);
  if (!a) {
    qInfo().noquote() << "[media] refused a connection:" << reason;
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
    socket->deleteLater();
    return;
  }
  // One media session per identity and room: a second one (another device, a rejoin) replaces it.
  const auto all = m_participants.values();
  // The delay of -1 leaves the voice presence alone, because the new connection carries it on.
  for (const ParticipantPtr& other : all)
    if (other->identity == a->identity && other->roomName == a->roomName)
      drop(other, "replaced by a new connection", -1, rtc::DUPLICATE_IDENTITY);

  auto p = std::make_shared<Participant>();
  p->sid = newSid("PA_");
  p->identity = a->identity;
  p->name = a->name;
  p->scope = a->scope;
  p->roomId = a->roomId;
  p->roomName = a->roomName;
  p->canPublish = a->canPublish;
  p->canSubscribe = a->canSubscribe;
  p->sources = a->sources;
  p->socket = socket;
  p->joinedAtMs = p->lastSeenMs = nowMs();
  // The id under which Janus knows this publisher. Talking events and subscriber streams name it,
  // and findByFeed() leads from it back to the participant.
  p->feedId = randomId();
  if (p->scope == QLatin1String("channel")) {
    // Read here, not taken from the grant: a mute set after the join still holds.
    p->serverId = m_ctx.db.scalar("SELECT server_id FROM channels WHERE id = ?", {p->roomId}).toString();
    p->serverMuted = m_ctx.db
                         .scalar("SELECT is_muted FROM members WHERE server_id = ? AND user_id = ?",
                                 {p->serverId, p->identity})
                         .toBool();
  }
  // Must be in the map before signals arrive, as the handlers below find the participant by its
  // sid.
  m_participants.insert(p->sid, p);
  const QString sid = p->sid;
  // Captures the sid and not the pointer: a captured shared pointer would keep a dropped
  // participant alive, and its signals would still be handled.
  connect(socket, &QWebSocket::binaryMessageReceived, this, [this, sid](const QByteArray& data) {
    if (const ParticipantPtr p = find(sid))
      onSignal(p, data);
  });
  connect(socket, &QWebSocket::disconnected, this, [this, sid] {
    if (const ParticipantPtr p = find(sid))
      drop(p, "connection closed", m_ctx.config.mediaDropGraceSeconds * 1000);
  });
  qInfo().noquote() << "[media]" << p->identity << "connecting to" << p->roomName << "as" << p->sid;
  setUp(p);
}

// --- joining -------------------------------------------------------------------------------------

void MediaGateway::setUp(const ParticipantPtr& p) {
  // The steps run strictly one after another, as each needs the result of the one before: session,
  // publisher handle, room, join. A failed step drops the participant with JOIN_FAILURE, and the
  // grace time leaves room for another try.
  const QString sid = p->sid;
  const int grace = m_ctx.config.mediaDropGraceSeconds * 1000;
  m_janus->createSession([this, sid, grace](qint64 session) {
    const ParticipantPtr p = find(sid);
    // The participant left while the session was being made. drop() did not know the session yet,
    // so it has to be ended here.
    if (!p) {
      if (session)
        m_janus->destroySession(session);
      return;
    }
    if (!session)
      return drop(p, "no media session", grace, rtc::JOIN_FAILURE);
    p->session = session;
    m_bySession.insert(session, sid);
    m_janus->attach(session, [this, sid, grace](qint64 handle) {
      const ParticipantPtr p = find(sid);
      // Nothing to clean up at this point: the session was already stored, so drop() has ended it.
      if (!p)
        return;
      if (!handle)
        return drop(p, "no publisher handle", grace, rtc::JOIN_FAILURE);
      p->pubHandle = handle;
      ensureRoom(p, [this, sid, grace](bool ok) {
        if (const ParticipantPtr p = find(sid))
          ok ? joinPublisher(p) : drop(p, "room not created", grace, rtc::JOIN_FAILURE);
      });
    });
  });
}

// Calls done(true) at once when the room is known to exist. Otherwise the entry with its random
// Janus id is stored before the request goes out, so two participants arriving together ask for
// the same id and the second one gets the 427 handled below.
void MediaGateway::ensureRoom(const ParticipantPtr& p, std::function<void(bool)> done) {
  auto it = m_rooms.find(p->roomName);
  if (it == m_rooms.end()) {
    Room room;
    room.sid = newSid("RM_");
    room.name = p->roomName;
    room.janusId = randomId();
    room.createdMs = nowMs();
    it = m_rooms.insert(p->roomName, room);
  }
  if (it->created)
    return done(true);
  const QString name = p->roomName;
  const QJsonObject body{{"request", "create"},
                         {"room", it->janusId},
                         {"is_private", false}, // only our own API clients can list rooms
                         {"publishers", 100},
                         {"audiocodec", "opus"},
                         {"audiolevel_ext", true},
                         {"audiolevel_event", true},
                         // Talking: louder than -40 dBov on average over 25 packets (half a second).
                         {"audio_active_packets", 25},
                         {"audio_level_average", 40}};
  m_janus->message(p->session, p->pubHandle, body, {}, [this, name, done](const QJsonObject& reply) {
    // Looked up again by name: the room may have been erased while the request was under way, and
    // an iterator kept from before would then be invalid.
    const auto it = m_rooms.find(name);
    // 427: another participant created it a moment ago.
    const bool ok = it != m_rooms.end() &&
                    (JanusClient::errorOf(reply).isEmpty() || JanusClient::errorCodeOf(reply) == 427);
    if (ok)
      it->created = true;
    else
      qWarning().noquote() << "[media] cannot create room" << name << JanusClient::errorOf(reply);
    done(ok);
  });
}

// Needs a created room and a publisher handle. The order at the end matters: the join response
// comes first, then the others learn of the newcomer, and the subscription to existing tracks is
// last, so its offer reaches a client that already knows the room.
void MediaGateway::joinPublisher(const ParticipantPtr& p) {
  const Room& room = m_rooms[p->roomName];
  const QString sid = p->sid;
  const QJsonObject body{{"request", "join"},
                         {"ptype", "publisher"},
                         {"room", room.janusId},
                         {"id", p->feedId},
                         {"display", sid}};
  m_janus->message(p->session, p->pubHandle, body, {}, [this, sid](const QJsonObject& reply) {
    const ParticipantPtr p = find(sid);
    if (!p)
      return;
    const QJsonObject data = JanusClient::pluginData(reply);
    // Success is read from the plugin's "joined" answer and not from a missing error, so an
    // unexpected reply counts as a refusal too.
    if (data.value("videoroom").toString() != QLatin1String("joined")) {
      qWarning().noquote() << "[media] Janus refused the join:" << JanusClient::errorOf(reply);
      return drop(p, "join failed", m_ctx.config.mediaDropGraceSeconds * 1000, rtc::JOIN_FAILURE);
    }
    // Sent along when the subscriber handle joins, which ties it to this publisher.
    p->privateId = data.value("private_id").toVariant().toLongLong();
    Room& room = m_rooms[p->roomName];
    // Membership starts here and not at accept(): until now the participant gets no room updates
    // and is not shown to others.
    room.members.append(sid);
    p->joined = true;

    rtc::SignalResponse response;
    rtc::JoinResponse* join = response.mutable_join();
    rtc::Room* r = join->mutable_room();
    r->set_sid(room.sid.toStdString());
    r->set_name(room.name.toStdString());
    r->set_empty_timeout(300);
    r->set_creation_time(room.createdMs / 1000);
    r->set_creation_time_ms(room.createdMs);
    r->set_num_participants(uint32_t(room.members.size()));
    r->add_enabled_codecs()->set_mime("audio/opus");
    fillInfo(p, join->mutable_participant());
    QJsonArray existing;
    // The list already holds the newcomer, who is skipped. Only announced tracks are collected;
    // the rest follow through announceTracks() when they are ready.
    for (const QString& otherSid : std::as_const(room.members)) {
      const ParticipantPtr other = find(otherSid);
      if (!other || other == p)
        continue;
      fillInfo(other, join->add_other_participants());
      for (const Track& t : std::as_const(other->tracks))
        if (t.announced)
          existing.append(QJsonObject{{"feed", other->feedId}, {"mid", t.mid}});
    }
    join->set_server_version("1.8.0");
    // Publisher first: the client negotiates its publisher connection at once; Janus would refuse
    // a subscriber connection with nothing in it.
    join->set_subscriber_primary(false);
    join->set_ping_interval(pingIntervalSeconds);
    join->set_ping_timeout(pingTimeoutSeconds);
    rtc::ServerInfo* info = join->mutable_server_info();
    info->set_version("1.8.0");
    info->set_protocol(15);
    info->set_node_id("murmela-gateway");
    send(p, response);
    qInfo().noquote() << "[media]" << p->identity << "joined" << room.name << "with"
                      << room.members.size() - 1 << "others";
    broadcastUpdate(p);
    if (!existing.isEmpty())
      subscribe(p, existing);
  });
}

// --- signalling from the client --------------------------------------------------------------------

void MediaGateway::onSignal(const ParticipantPtr& p, const QByteArray& data) {
  rtc::SignalRequest request;
  // An unreadable message is skipped without closing the connection, and it does not count as a
  // sign of life.
  if (!request.ParseFromArray(data.constData(), int(data.size()))) {
    qInfo().noquote() << "[media] ignored an unreadable signal from" << p->sid;
    return;
  }
  // A readable message of whatever kind keeps the participant alive, not just a ping.
  p->lastSeenMs = nowMs();
  switch (request.message_case()) {
  case rtc::SignalRequest::kOffer:
    return onOffer(p, request.offer());
  case rtc::SignalRequest::kAnswer:
    return onAnswer(p, request.answer());
  case rtc::SignalRequest::kTrickle:
    return onTrickle(p, request.trickle());
  case rtc::SignalRequest::kAddTrack:
    return onAddTrack(p, request.add_track());
  case rtc::SignalRequest::kMute:
    return onMute(p, QString::fromStdString(request.mute().sid()), request.mute().muted());
  case rtc::SignalRequest::kLeave:
    // A deliberate leave: the voice presence ends with it, now.
    return drop(p, "left", 0);
  case rtc::SignalRequest::kPing: {
    rtc::SignalResponse response;
    response.set_pong(request.ping());
    return send(p, response);
  }
  // The client's timestamp goes back unchanged, so the client can measure the round trip by its
  // own clock.
  case rtc::SignalRequest::kPingReq: {
    rtc::SignalResponse response;
    response.mutable_pong_resp()->set_last_ping_timestamp(request.ping_req().timestamp());
    response.mutable_pong_resp()->set_timestamp(nowMs());
    return send(p, response);
  }
  default:
    // Subscription and track settings: every participant hears everyone, which is all voice needs.
    return;
  }
}

// Handles the client's publisher offer in steps: match tracks to media sections, drop those taken
// off, pass the offer to Janus, apply a server mute, and only then send the answer. An offer that
// comes before the join is ignored.
void MediaGateway::onOffer(const ParticipantPtr& p, const rtc::SessionDescription& offer) {
  if (!p->joined || !p->pubHandle)
    return;
  const QString sdpText = QString::fromStdString(offer.sdp());
  // The client names each track's media section by the cid it sent with AddTrack.
  const QHash<QString, QString> byMid = sdp::trackIdsByMid(sdpText);
  // Example: a track added with cid "abc" has no mid yet; an offer whose section "0" names "abc"
  // gives it the mid "0". A mid once set is not changed here.
  for (auto it = byMid.constBegin(); it != byMid.constEnd(); ++it)
    for (Track& t : p->tracks)
      if (t.cid == it.value() && t.mid.isEmpty())
        t.mid = it.key();
  // A published track whose section no longer names its cid was taken off by the client.
  bool removed = false;
  // Runs backwards because removeAt() shifts the entries behind it. Tracks not yet announced are
  // left alone, since their section may come with a later offer.
  for (qsizetype i = p->tracks.size() - 1; i >= 0; --i)
    if (p->tracks[i].announced && byMid.value(p->tracks[i].mid) != p->tracks[i].cid) {
      p->tracks.removeAt(i);
      removed = true;
    }
  if (removed)
    broadcastUpdate(p);
  const QString sid = p->sid;
  // Kept by value for the reply: a track added while Janus works is not in this offer and must not
  // be marked as negotiated.
  const QStringList offeredMids = byMid.keys();
  const quint32 id = offer.id();
  // The plugin takes the first offer as a publish and later ones as changes to it. The flag is set
  // before the reply, so a second offer sent in the meantime already goes out as "configure".
  const QJsonObject body{{"request", p->published ? "configure" : "publish"}};
  p->published = true;
  m_janus->message(
      p->session, p->pubHandle, body, QJsonObject{{"type", "offer"}, {"sdp", sdpText}},
      [this, sid, id, offeredMids](const QJsonObject& reply) {
        const ParticipantPtr p = find(sid);
        if (!p)
          return;
        const QJsonObject jsep = reply.value("jsep").toObject();
        if (!JanusClient::errorOf(reply).isEmpty() || jsep.value("type") != QLatin1String("answer")) {
          qWarning().noquote() << "[media] Janus refused the publisher offer of" << sid << ":"
                               << JanusClient::errorOf(reply);
          return drop(p, "publish failed", m_ctx.config.mediaDropGraceSeconds * 1000, rtc::STATE_MISMATCH);
        }
        // Stays true once set, even when a later offer does not list the mid.
        for (Track& t : p->tracks)
          t.negotiated = t.negotiated || offeredMids.contains(t.mid);
        // A server-muted member's microphone is held back before the client has the answer it needs
        // to send anything, and before anyone subscribes to it.
        const QString answer = jsep.value("sdp").toString();
        syncModeration(p, [this, sid, id, answer] {
          const ParticipantPtr p = find(sid);
          if (!p)
            return;
          rtc::SignalResponse response;
          response.mutable_answer()->set_type("answer");
          response.mutable_answer()->set_sdp(answer.toStdString());
          // Carries the id of the offer, so the client can tell which one is answered.
          response.mutable_answer()->set_id(id);
          send(p, response);
          // On the first offer the connection is not up yet, and the webrtcup event announces the
          // tracks. That event does not come again for later offers on the same connection, so
          // their tracks are announced here.
          if (p->webrtcUp)
            announceTracks(p);
        });
      });
}

// The answer belongs to an offer sent by onSubscriberEvent(); "start" hands it to the subscriber
// handle. A refusal is logged and the participant stays.
void MediaGateway::onAnswer(const ParticipantPtr& p, const rtc::SessionDescription& answer) {
  if (!p->subHandle)
    return;
  const QString sid = p->sid;
  m_janus->message(p->session, p->subHandle, QJsonObject{{"request", "start"}},
                   QJsonObject{{"type", "answer"}, {"sdp", QString::fromStdString(answer.sdp())}},
                   [sid](const QJsonObject& reply) {
                     if (const QString e = JanusClient::errorOf(reply); !e.isEmpty())
                       qWarning().noquote()
                           << "[media] Janus refused the subscriber answer of" << sid << ":" << e;
                   });
}

void MediaGateway::onTrickle(const ParticipantPtr& p, const rtc::TrickleRequest& trickle) {
  // A client has two peer connections, and the target says which one the candidate is for. The
  // handle is 0 until Janus has attached it, and such candidates are left out.
  const qint64 handle = trickle.target() == rtc::SUBSCRIBER ? p->subHandle : p->pubHandle;
  if (!handle)
    return;
  const QJsonObject init =
      QJsonDocument::fromJson(QByteArray::fromStdString(trickle.candidateinit())).object();
  const QString candidate = init.value("candidate").toString();
  // An empty candidate string is how browsers mark the end of the candidates, so it is passed on
  // in the same way as the final flag.
  if (trickle.final() || candidate.isEmpty()) {
    m_janus->trickle(p->session, handle, QJsonObject{{"completed", true}});
    return;
  }
  QJsonObject c{{"candidate", candidate}};
  // Copied only when present, as a null or made-up index would name the wrong media section.
  if (init.contains("sdpMid"))
    c.insert("sdpMid", init.value("sdpMid"));
  if (init.contains("sdpMLineIndex"))
    c.insert("sdpMLineIndex", init.value("sdpMLineIndex"));
  m_janus->trickle(p->session, handle, c);
}

void MediaGateway::onAddTrack(const ParticipantPtr& p, const rtc::AddTrackRequest& request) {
  const int source = int(request.source());
  // An empty source list puts no limit on the source; otherwise the source has to be in it. Data
  // tracks are turned down whatever the rights.
  if (!p->canPublish || (!p->sources.isEmpty() && !p->sources.contains(source)) ||
      request.type() == rtc::DATA) {
    // As the media server does: no answer, the client's publish times out.
    qInfo().noquote() << "[media] refused a track of" << p->identity << ": no right to publish source"
                      << source;
    return;
  }
  const QString cid = QString::fromStdString(request.cid());
  Track* track = nullptr;
  // A repeated request with the same cid gets the existing track and its sid back, so it does not
  // create a second one.
  for (Track& t : p->tracks)
    if (t.cid == cid)
      track = &t;
  if (!track) {
    Track t;
    t.sid = newSid("TR_");
    t.cid = cid;
    t.name = QString::fromStdString(request.name());
    t.type = int(request.type());
    t.source = source;
    t.muted = request.muted();
    p->tracks.append(t);
    // Points into the list and is valid until the next append, so it is used up within this
    // function.
    track = &p->tracks.last();
  }
  // Tells just the sender its new track sid. The others hear of the track from announceTracks(),
  // once it has a mid and the connection is up.
  rtc::SignalResponse response;
  rtc::TrackPublishedResponse* published = response.mutable_track_published();
  published->set_cid(cid.toStdString());
  rtc::TrackInfo* info = published->mutable_track();
  info->set_sid(track->sid.toStdString());
  info->set_type(rtc::TrackType(track->type));
  info->set_name(track->name.toStdString());
  info->set_source(rtc::TrackSource(track->source));
  info->set_muted(track->muted);
  info->set_mime_type(track->type == rtc::AUDIO ? "audio/opus" : "video/vp8");
  send(p, response);
}

// The user's own mute is stored in either case, but the room is told only when the visible state
// changes. Example: with a server mute in force, muting oneself goes from shown muted to shown
// muted, so no update is sent.
void MediaGateway::onMute(const ParticipantPtr& p, const QString& trackSid, bool muted) {
  for (Track& t : p->tracks)
    if (t.sid == trackSid && t.muted != muted) {
      const bool before = reportedMuted(*p, t);
      t.muted = muted;
      if (t.announced && reportedMuted(*p, t) != before)
        broadcastUpdate(p);
    }
}

// A server mute covers the microphone alone; screen share audio keeps its own state.
bool MediaGateway::reportedMuted(const Participant& p, const Track& t) {
  return t.muted || (p.serverMuted && t.source == rtc::MICROPHONE);
}

// --- server mute -----------------------------------------------------------------------------------

void MediaGateway::setServerMuted(const QString& serverId, const QString& userId, bool muted) {
  // Matches by server and user. The server id is filled in for channels, so participants in a
  // conversation are not touched when a server is named.
  const auto all = m_participants.values();
  for (const ParticipantPtr& p : all) {
    if (p->identity != userId || p->serverId != serverId || p->serverMuted == muted)
      continue;
    p->serverMuted = muted;
    qInfo().noquote() << "[media]" << (muted ? "holding back" : "letting through") << "the microphone of"
                      << p->identity << "in" << p->roomName;
    syncModeration(p);
    const auto roomIt = m_rooms.find(p->roomName);
    // Taken off the talking list by hand, because onTalking() ignores further "talking" events of
    // a muted speaker and the others would wait for the "stopped-talking" event.
    if (muted && roomIt != m_rooms.end() && roomIt->speaking.remove(p->sid))
      announceSpeakers(*roomIt, p->sid);
    bool microphone = false;
    for (const Track& t : std::as_const(p->tracks))
      microphone = microphone || (t.announced && t.source == rtc::MICROPHONE);
    if (microphone)
      broadcastUpdate(p);
  }
}

// Brings the microphone state in Janus in line with serverMuted, then runs the waiting callbacks.
// One round runs at a time; calls during a round just queue their callback, and the round's end
// looks at the state again. Without callbacks it can be called whenever the mute changes.
void MediaGateway::syncModeration(const ParticipantPtr& p, std::function<void()> then) {
  if (then)
    p->afterModeration.append(std::move(then));
  if (p->moderating)
    return; // looked at again when the round in flight is answered
  const auto roomIt = m_rooms.constFind(p->roomName);
  const bool mute = p->serverMuted;
  QStringList mids;
  // Tracks that are not negotiated are left out, since Janus does not know their mid yet. The
  // reply to their offer calls this function again.
  if (roomIt != m_rooms.constEnd())
    for (const Track& t : std::as_const(p->tracks))
      if (t.negotiated && t.source == rtc::MICROPHONE && t.moderated != mute)
        mids.append(t.mid);
  if (mids.isEmpty()) {
    // The list is emptied before the callbacks run, so one that adds a new entry does not change
    // the list being walked.
    for (const auto& done : std::exchange(p->afterModeration, {}))
      done();
    return;
  }
  p->moderating = true;
  const QString sid = p->sid;
  // Shared by the replies of this round: the count reaches 0 with the last one, and one refusal
  // marks the whole round as failed.
  auto pending = std::make_shared<qsizetype>(mids.size());
  auto failed = std::make_shared<bool>(false);
  for (const QString& mid : std::as_const(mids)) {
    const QJsonObject body{
        {"request", "moderate"}, {"room", roomIt->janusId}, {"id", p->feedId}, {"mid", mid}, {"mute", mute}};
    m_janus->message(p->session, p->pubHandle, body, {},
                     [this, sid, mid, mute, pending, failed](const QJsonObject& reply) {
                       const ParticipantPtr p = find(sid);
                       if (!p)
                         return;
                       if (const QString e = JanusClient::errorOf(reply); !e.isEmpty()) {
                         qWarning().noquote() << "[media] Janus refused to" << (mute ? "mute" : "unmute")
                                              << "stream" << mid << "of" << sid << ":" << e;
                         *failed = true;
                       } else {
                         // Records what Janus has confirmed, not what was asked for, so a refused
                         // stream still counts as differing.
                         for (Track& t : p->tracks)
                           if (t.mid == mid)
                             t.moderated = mute;
                       }
                       if (--*pending > 0)
                         return;
                       p->moderating = false;
                       // Example: a mute is under way and is lifted before the reply. The stream
                       // is now moderated while serverMuted is false, so the next round sends an
                       // unmute. With no difference left the call runs the callbacks and ends. A
                       // failed round must not come this way, as its stream would still differ and
                       // be requested without end.
                       if (!*failed)
                         return syncModeration(p); // the mute may have changed meanwhile
                       // Fails closed: a microphone Janus would not hold back is not let through.
                       if (mute)
                         return drop(p, "server mute not applied", m_ctx.config.mediaDropGraceSeconds * 1000,
                                     rtc::STATE_MISMATCH);
                       // A failed unmute keeps the microphone held back until the next offer or mute change.
                       for (const auto& done : std::exchange(p->afterModeration, {}))
                         done();
                     });
  }
}

// --- Janus events ----------------------------------------------------------------------------------

void MediaGateway::onJanusEvent(qint64 session, qint64 handle, const QJsonObject& message) {
  // Events name the Janus session, which leads to the participant. Those for a session already
  // dropped, or for none, end here.
  const ParticipantPtr p = find(m_bySession.value(session));
  if (!p)
    return;
  const QString kind = message.value("janus").toString();
  if (kind == QLatin1String("webrtcup")) {
    // The subscriber connection coming up needs no action; only the publisher's makes tracks ready
    // for others.
    if (handle == p->pubHandle) {
      p->webrtcUp = true;
      announceTracks(p);
    }
  } else if (kind == QLatin1String("hangup")) {
    // Only logged: the participant stays until its socket closes, it leaves or its pings stop.
    qInfo().noquote() << "[media] Janus hung up a connection of" << p->sid << ":"
                      << message.value("reason").toString();
  } else if (kind == QLatin1String("event")) {
    // The second test matters before the subscriber is attached: subHandle is then 0, and an event
    // without a sender has the handle 0 as well.
    if (handle == p->subHandle && handle)
      return onSubscriberEvent(p, message);
    const QJsonObject data = JanusClient::pluginData(message);
    const QString what = data.value("videoroom").toString();
    if (what == QLatin1String("talking") || what == QLatin1String("stopped-talking"))
      onTalking(p, data);
  }
}

// The event reaches the handle of p but may be about someone else in the room, so the speaker is
// found by the feed id inside it.
void MediaGateway::onTalking(const ParticipantPtr& p, const QJsonObject& data) {
  const auto roomIt = m_rooms.find(p->roomName);
  if (roomIt == m_rooms.end())
    return;
  const ParticipantPtr speaker = findByFeed(*roomIt, data.value("id").toVariant().toLongLong());
  if (!speaker)
    return;
  // Every handle in the room hears the same talking event: only a change is passed on.
  const bool talking = data.value("videoroom").toString() == QLatin1String("talking");
  // A "stopped-talking" event still passes, so a speaker muted in the middle of a sentence can be
  // cleared.
  if (talking && speaker->serverMuted)
    return; // held back: not heard, so not shown talking
  if (talking == roomIt->speaking.contains(speaker->sid))
    return;
  float level = 0;
  if (talking) {
    // Turns the level into a linear value from 0 to 1: 0 dBov gives 1, 20 gives 0.1 and 40 gives
    // 0.01. Taking the absolute value makes the sign irrelevant, and a missing level counts as 40.
    const double dbov = data.value("audio-level-dBov-avg").toDouble(40);
    level = float(std::clamp(std::pow(10.0, -std::abs(dbov) / 20.0), 0.0, 1.0));
    roomIt->speaking.insert(speaker->sid, level);
  } else {
    roomIt->speaking.remove(speaker->sid);
  }
  announceSpeakers(*roomIt, talking ? QString() : speaker->sid);
}

// Every update names all who are talking now, not just the change: some clients take an update as
// the whole list, and one talker starting would otherwise silence the others on their screens.
void MediaGateway::announceSpeakers(const Room& room, const QString& stopped) {
  rtc::SignalResponse response;
  auto* changed = response.mutable_speakers_changed();
  for (auto it = room.speaking.cbegin(); it != room.speaking.cend(); ++it) {
    rtc::SpeakerInfo* info = changed->add_speakers();
    info->set_sid(it.key().toStdString());
    info->set_level(it.value());
    info->set_active(true);
  }
  // The caller has already taken this sid out of room.speaking; otherwise it would be listed
  // twice, once active and once not.
  if (!stopped.isEmpty()) {
    rtc::SpeakerInfo* info = changed->add_speakers();
    info->set_sid(stopped.toStdString());
    info->set_active(false);
  }
  for (const QString& member : room.members)
    if (const ParticipantPtr m = find(member))
      send(m, response);
}

// Serves the reply to the subscriber's join, the replies to later subscriptions and the events
// Janus sends by itself. It first updates the map from media sections to tracks and then passes on
// an offer if there is one, since rewriting the offer needs the current map.
void MediaGateway::onSubscriberEvent(const ParticipantPtr& p, const QJsonObject& message) {
  if (const QString e = JanusClient::errorOf(message); !e.isEmpty()) {
    qWarning().noquote() << "[media] subscription of" << p->sid << "failed:" << e;
    return;
  }
  const QJsonObject data = JanusClient::pluginData(message);
  const auto roomIt = m_rooms.constFind(p->roomName);
  if (roomIt != m_rooms.constEnd() && data.contains("streams")) {
    for (const QJsonValue& v : data.value("streams").toArray()) {
      const QJsonObject s = v.toObject();
      const QString mid = s.value("mid").toString();
      // An inactive section may be used again for another track, so its old entry must not stay
      // behind.
      if (!s.value("active").toBool(true)) {
        p->subMsid.remove(mid);
        continue;
      }
      const ParticipantPtr from = findByFeed(*roomIt, s.value("feed_id").toVariant().toLongLong());
      if (!from)
        continue;
      // Example: a track "TR_y" of participant "PA_x" is stored as the stream id "PA_x|TR_y" with
      // the track id "TR_y". A feed_mid that matches no track adds nothing.
      for (const Track& t : std::as_const(from->tracks))
        if (t.mid == s.value("feed_mid").toString())
          p->subMsid.insert(mid, {from->sid + QLatin1Char('|') + t.sid, t.sid});
    }
  }
  // A reply without an offer has done its work by updating the map above.
  const QJsonObject jsep = message.value("jsep").toObject();
  if (jsep.value("type").toString() != QLatin1String("offer"))
    return;
  // The client finds the participant and track of each media section by its msid stream id.
  rtc::SignalResponse response;
  response.mutable_offer()->set_type("offer");
  response.mutable_offer()->set_sdp(sdp::rewriteMsid(jsep.value("sdp").toString(), p->subMsid).toStdString());
  // Counts up with each offer, so that the offers to one client can be told apart.
  response.mutable_offer()->set_id(++p->offerId);
  send(p, response);
}

// --- subscriptions ---------------------------------------------------------------------------------

void MediaGateway::announceTracks(const ParticipantPtr& p) {
  // Picks the tracks that have a mid and were not announced before, shows them to the room and
  // subscribes the other members. Calling it again is harmless, as the flag lets a track through
  // once.
  QJsonArray streams;
  for (Track& t : p->tracks)
    if (!t.announced && !t.mid.isEmpty()) {
      // Set before the update goes out, because fillInfo() lists announced tracks only.
      t.announced = true;
      streams.append(QJsonObject{{"feed", p->feedId}, {"mid", t.mid}});
    }
  if (streams.isEmpty())
    return;
  // The others learn of the track before its media reaches them: a track without its participant's
  // info is dropped by the client.
  broadcastUpdate(p);
  const Room& room = m_rooms[p->roomName];
  for (const QString& member : std::as_const(room.members))
    if (const ParticipantPtr other = find(member); other && other != p)
      subscribe(other, streams);
}

// Collects streams in subQueue and moves the subscriber handle from None through Attaching and
// Joining to Joined. The handle is created when there is a first stream to ask for. Streams that
// arrive on the way wait in the queue and are sent when the handle has joined, so none is lost and
// no second handle is made.
void MediaGateway::subscribe(const ParticipantPtr& p, const QJsonArray& streams) {
  if (!p->canSubscribe)
    return;
  for (const QJsonValue& s : streams)
    p->subQueue.append(s);
  if (p->sub == Participant::Sub::Joined)
    return sendSubscriptions(p);
  if (p->sub != Participant::Sub::None)
    return; // sent once the handle has joined
  p->sub = Participant::Sub::Attaching;
  const QString sid = p->sid;
  m_janus->attach(p->session, [this, sid](qint64 handle) {
    const ParticipantPtr p = find(sid);
    if (!p)
      return;
    if (!handle) {
      // Back to None with the queue kept, so the next subscribe() call tries again and asks for
      // the waiting streams too.
      p->sub = Participant::Sub::None;
      qWarning().noquote() << "[media] no subscriber handle for" << sid;
      return;
    }
    p->subHandle = handle;
    p->sub = Participant::Sub::Joining;
    // Emptying the queue here separates the streams in this request from those added while it
    // runs, which go out after the reply.
    const QJsonObject body{{"request", "join"},
                           {"ptype", "subscriber"},
                           {"room", m_rooms[p->roomName].janusId},
                           {"streams", std::exchange(p->subQueue, {})},
                           {"private_id", p->privateId}};
    m_janus->message(p->session, handle, body, {}, [this, sid](const QJsonObject& reply) {
      const ParticipantPtr p = find(sid);
      if (!p)
        return;
      p->sub = Participant::Sub::Joined;
      onSubscriberEvent(p, reply);
      if (!p->subQueue.isEmpty())
        sendSubscriptions(p);
    });
  });
}

// Requires the Joined state. The whole queue goes into one request, so Janus can answer several
// new tracks with a single offer.
void MediaGateway::sendSubscriptions(const ParticipantPtr& p) {
  const QString sid = p->sid;
  const QJsonObject body{{"request", "subscribe"}, {"streams", std::exchange(p->subQueue, {})}};
  m_janus->message(p->session, p->subHandle, body, {}, [this, sid](const QJsonObject& reply) {
    // "updated" with the new offer, or "updating" while a negotiation runs (the offer follows as an
    // event of its own).
    if (const ParticipantPtr p = find(sid))
      onSubscriberEvent(p, reply);
  });
}

// --- updates to the room ---------------------------------------------------------------------------

void MediaGateway::fillInfo(const ParticipantPtr& p, rtc::ParticipantInfo* info, bool disconnected) const {
  // Builds the picture of a participant that others see. It is used for the join response and for
  // updates, so a track not announced yet stays hidden in both.
  info->set_sid(p->sid.toStdString());
  info->set_identity(p->identity.toStdString());
  info->set_name(p->name.toStdString());
  info->set_state(disconnected ? rtc::ParticipantInfo::DISCONNECTED : rtc::ParticipantInfo::ACTIVE);
  info->set_joined_at(p->joinedAtMs / 1000);
  info->set_joined_at_ms(p->joinedAtMs);
  // Raised by broadcastUpdate() before this is filled in, so a client can tell a newer state from
  // an older one.
  info->set_version(p->version);
  rtc::ParticipantPermission* permission = info->mutable_permission();
  permission->set_can_subscribe(p->canSubscribe);
  permission->set_can_publish(p->canPublish);
  permission->set_can_publish_data(true);
  for (int s : p->sources)
    permission->add_can_publish_sources(rtc::TrackSource(s));
  bool publishing = false;
  for (const Track& t : p->tracks) {
    if (!t.announced)
      continue;
    publishing = true;
    rtc::TrackInfo* track = info->add_tracks();
    track->set_sid(t.sid.toStdString());
    track->set_type(rtc::TrackType(t.type));
    track->set_name(t.name.toStdString());
    track->set_source(rtc::TrackSource(t.source));
    // Shows the combined state, so a server mute is visible to the others even when the user has
    // not muted.
    track->set_muted(reportedMuted(*p, t));
    track->set_mid(t.mid.toStdString());
    track->set_mime_type(t.type == rtc::AUDIO ? "audio/opus" : "video/vp8");
  }
  info->set_is_publisher(publishing);
  if (disconnected)
    info->set_disconnect_reason(rtc::CLIENT_INITIATED);
}

// Goes to the other members and not to the participant it is about. drop() calls it after taking
// the participant out of the list, so the room has to exist still at that moment.
void MediaGateway::broadcastUpdate(const ParticipantPtr& about, bool disconnected) {
  ++about->version;
  rtc::SignalResponse response;
  fillInfo(about, response.mutable_update()->add_participants(), disconnected);
  const auto roomIt = m_rooms.constFind(about->roomName);
  if (roomIt == m_rooms.constEnd())
    return;
  for (const QString& member : roomIt->members)
    if (const ParticipantPtr other = find(member); other && other != about)
      send(other, response);
}

void MediaGateway::send(const ParticipantPtr& p, const rtc::SignalResponse& response) {
  // A message for a closed or closing connection is discarded without an error. The socket pointer
  // is null once drop() has run.
  if (p->socket && p->socket->state() == QAbstractSocket::ConnectedState)
    p->socket->sendBinaryMessage(QByteArray::fromStdString(response.SerializeAsString()));
}

// Searches joined members only, and gives null for a feed that has left or is not from this
// gateway.
MediaGateway::ParticipantPtr MediaGateway::findByFeed(const Room& room, qint64 feed) const {
  for (const QString& member : room.members)
    if (const ParticipantPtr p = find(member); p && p->feedId == feed)
      return p;
  return nullptr;
}

// --- leaving ---------------------------------------------------------------------------------------

void MediaGateway::drop(const ParticipantPtr& p, const char* why, int presenceDelayMs, int leaveReason) {
  // Undoes everything that accept() and setUp() built, whatever stage they had reached. The guard
  // makes a second call do nothing, which allows for several causes meeting, such as a leave and a
  // closing socket. presenceDelayMs says when the voice presence ends: -1 leaves it alone, 0 ends
  // it without a grace time, more waits that long. A negative leaveReason closes the connection
  // without a leave message.
  if (p->leaving)
    return;
  p->leaving = true;
  // Taken out first, so replies still on their way find nobody. The caller must pass a pointer of
  // its own and not a reference into the map, which this line would invalidate.
  m_participants.remove(p->sid);
  m_bySession.remove(p->session);
  if (p->socket) {
    if (leaveReason >= 0) {
      rtc::SignalResponse response;
      response.mutable_leave()->set_can_reconnect(false);
      response.mutable_leave()->set_reason(rtc::DisconnectReason(leaveReason));
      response.mutable_leave()->set_action(rtc::LeaveRequest::DISCONNECT);
      send(p, response);
    }
    // Without this, closing would come back through the disconnected handler.
    p->socket->disconnect(this);
    p->socket->close();
    p->socket->deleteLater();
    p->socket = nullptr;
  }
  const auto roomIt = m_rooms.find(p->roomName);
  // Someone who had not joined yet was not shown to the room, so there is nothing to announce. The
  // member goes before the announcements, so they reach only those who stay.
  if (roomIt != m_rooms.end() && roomIt->members.removeAll(p->sid) > 0) {
    if (roomIt->speaking.remove(p->sid))
      announceSpeakers(*roomIt, p->sid);
    broadcastUpdate(p, true);
  }
  bool roomInUse = false;
  // Looks at all participants and not just the joined members: someone still on the way in also
  // needs the room, and destroying it would break that join.
  for (const ParticipantPtr& other : std::as_const(m_participants))
    roomInUse = roomInUse || other->roomName == p->roomName;
  if (p->session) {
    // Ending the session takes the publisher out of the room, which ends its forwarding to everyone
    // else. Janus runs requests in parallel: the last one out destroys the room before its session.
    const qint64 session = p->session;
    // The session ends in the callback, whether the room was destroyed or refused, as the callback
    // also runs when the connection is lost. It holds the client pointer and not this object,
    // since nothing of the gateway is needed any more.
    if (!roomInUse && roomIt != m_rooms.end() && roomIt->created && p->pubHandle)
      m_janus->message(session, p->pubHandle, QJsonObject{{"request", "destroy"}, {"room", roomIt->janusId}},
                       {},
                       [janus = m_janus, session](const QJsonObject&) { janus->destroySession(session); });
    else
      m_janus->destroySession(session);
  }
  if (!roomInUse && roomIt != m_rooms.end())
    m_rooms.erase(roomIt);
  qInfo().noquote() << "[media]" << p->identity << "left" << p->roomName << "(" << why << ")";
  if (presenceDelayMs >= 0)
    schedulePresenceEnd(p->identity, p->scope, p->roomId, presenceDelayMs);
}

void MediaGateway::schedulePresenceEnd(const QString& identity, const QString& scope, const QString& roomId,
                                       int delayMs) {
  // Keeps copies of the names, as the participant is gone when the timer fires. Even a delay of 0
  // runs from the event loop, after drop() has finished.
  QTimer::singleShot(delayMs, this, [this, identity, scope, roomId] {
    // The same form that admit() takes apart: scope, dash, room id.
    const QString roomName = scope + QLatin1Char('-') + roomId;
    for (const ParticipantPtr& p : std::as_const(m_participants))
      if (p->identity == identity && p->roomName == roomName)
        return; // back in the room
    // During the wait the user may have left voice or moved to another room. Only a presence that
    // still names this room is ended.
    const auto presence = m_ctx.voice.presenceOf(identity);
    if (presence && presence->scope == scope && presence->roomId == roomId) {
      qInfo().noquote() << "[media]" << identity << "is gone from" << roomName
                        << ": ending the voice presence";
      leaveVoice(m_ctx, identity);
    }
  });
}

// The opposite direction of schedulePresenceEnd(): the presence is over already, so the media
// connection is closed with a delay of -1 and no second end is scheduled.
void MediaGateway::presenceEnded(const QString& userId, const QString& scope, const QString& roomId) {
  const QString roomName = scope + QLatin1Char('-') + roomId;
  const auto all = m_participants.values();
  for (const ParticipantPtr& p : all)
    if (p->identity == userId && p->roomName == roomName)
      drop(p, "voice presence ended", -1, rtc::PARTICIPANT_REMOVED);
}

void MediaGateway::checkTimeouts() {
  // A client that stopped pinging is gone even when its connection is not closed.
  const qint64 limit = nowMs() - (pingTimeoutSeconds + pingIntervalSeconds) * 1000;
  // A copy again, since drop() changes the map during the loop.
  const auto all = m_participants.values();
  for (const ParticipantPtr& p : all)
    if (p->lastSeenMs < limit)
      drop(p, "ping timeout", m_ctx.config.mediaDropGraceSeconds * 1000, rtc::STATE_MISMATCH);
}

} // namespace murmela::service
