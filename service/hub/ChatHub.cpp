/*
 * Runs the real-time chat endpoint in the SignalR JSON protocol. A client may negotiate over HTTP,
 * then opens a WebSocket that accept checks and registers; its first record is the handshake,
 * later ones are calls that join groups or signal typing. m_connections owns the connections,
 * while m_groups holds plain pointers to them, so drop must clear both before freeing one. Senders
 * pick receivers by group, user or audience. setContext has to come before the first accept, since
 * tokens, sessions and permissions are checked through the context.
 */
#include "ChatHub.h"

#include "HubProtocol.h"
#include "api/Access.h"
#include "api/Social.h"
#include "auth/Crypto.h"
#include "core/Clock.h"
#include "core/ServiceContext.h"
#include "http/ApiError.h"
#include "http/Router.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUrlQuery>

#include <stdexcept>

namespace murmela::service {

namespace hp = hubprotocol;

namespace {

// The exception text reaches the client as the call's error, through handleInvocation.
QString argString(const QJsonArray& args, int i) {
  if (args.size() <= i || !args.at(i).isString() || args.at(i).toString().isEmpty())
    throw std::runtime_error("Invalid arguments.");
  return args.at(i).toString();
}

} // namespace

ChatHub::ChatHub(QObject* parent) : QObject(parent) {
  m_ticker.setInterval(1000);
  connect(&m_ticker, &QTimer::timeout, this, &ChatHub::tick);
  m_ticker.start();
}

// Signals are cut first, so aborting a socket cannot lead back into drop for a connection that is
// being freed here.
ChatHub::~ChatHub() {
  for (Connection* c : std::as_const(m_connections)) {
    c->socket->disconnect(this);
    c->socket->abort();
    c->socket->deleteLater();
    delete c;
  }
}

void ChatHub::registerRoutes(Router& router) {
  router.add(QStringLiteral("POST"), QStringLiteral("/hubs/chat/negotiate"), Router::Access::Authenticated,
             [this](HttpRequest& req) {
               const QString token = crypto::randomToken(16);
               // Remembers who negotiated, so accept can refuse the token when another user
               // presents it. The connectionId in the answer is a separate random value that is
               // not stored.
               m_negotiated.insert(token, req.userId);
               const QJsonArray transports{QJsonObject{{"transport", "WebSockets"},
                                                       {"transferFormats", QJsonArray{"Text", "Binary"}}}};
               return HttpResponse::json(QJsonObject{{"negotiateVersion", 1},
                                                     {"connectionId", crypto::randomToken(16)},
                                                     {"connectionToken", token},
                                                     {"availableTransports", transports}});
             });
}

void ChatHub::accept(std::unique_ptr<QWebSocket> owned) {
  // The hub takes ownership as QObject parent; from here the socket is freed with deleteLater.
  QWebSocket* socket = owned.release();
  socket->setParent(this);
  const QUrlQuery query(socket->requestUrl());
  // The token comes in the query from browsers' sockets, or as a bearer header from clients that can set
  // one; the query wins when both are there.
  QString token = query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded);
  const QByteArray authorization = socket->request().rawHeader("Authorization");
  if (token.isEmpty() && authorization.startsWith("Bearer "))
    token = QString::fromUtf8(authorization.mid(7)).trimmed();
  const auto claims = m_ctx->tokens.verify(token);
  const QString connectionToken = query.queryItemValue(QStringLiteral("id"));
  // A valid signature is not enough: the session row must still be unrevoked, so signing out takes
  // effect before the access token expires.
  const bool sessionValid =
      claims &&
      m_ctx->db.exists("SELECT 1 FROM sessions WHERE id = ? AND revoked_at IS NULL", {claims->sessionId});
  // A negotiated connection token belongs to the user who negotiated it and is used once.
  const bool tokenOk =
      connectionToken.isEmpty() || (claims && m_negotiated.value(connectionToken) == claims->userId);
  // Removed before the verdict, so a refused attempt uses the token up as well.
  m_negotiated.remove(connectionToken);
  if (!claims || !sessionValid || !tokenOk) {
    qInfo().noquote() << "[hub] refused a connection without a valid token";
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Unauthorized"));
    socket->deleteLater();
    return;
  }
  // Registered now but not yet online: presence and most broadcasts wait for handshakeDone.
  // Setting lastReceivedMs here lets tick time out a client that never sends a handshake.
  auto* c = new Connection;
  c->id = newId();
  c->userId = claims->userId;
  c->sessionId = claims->sessionId;
  c->socket = socket;
  c->lastReceivedMs = nowMs();
  m_connections.insert(c->id, c);
  // The handlers capture the id, not the pointer, so a signal arriving after drop finds nothing
  // instead of freed memory.
  connect(socket, &QWebSocket::textMessageReceived, this, [this, id = c->id](const QString& text) {
    if (Connection* conn = m_connections.value(id))
      onText(conn, text);
  });
  // Binary messages are read as UTF-8 text and take the same path.
  connect(socket, &QWebSocket::binaryMessageReceived, this, [this, id = c->id](const QByteArray& data) {
    if (Connection* conn = m_connections.value(id))
      onText(conn, QString::fromUtf8(data));
  });
  // Queued: a close requested while handling a record must not free the connection under it.
  connect(
      socket, &QWebSocket::disconnected, this,
      [this, id = c->id] {
        if (Connection* conn = m_connections.value(id))
          drop(conn);
      },
      Qt::QueuedConnection);
}

void ChatHub::onText(Connection* c, const QString& text) {
  // Any traffic counts as a sign of life, even a message that does not complete a record.
  c->lastReceivedMs = nowMs();
  const QString id = c->id;
  for (const QByteArray& record : c->reader.feed(text.toUtf8())) {
    if (!m_connections.contains(id))
      return; // closed by an earlier record
    handleRecord(c, record);
  }
}

void ChatHub::handleRecord(Connection* c, const QByteArray& record) {
  // Unparsable input yields an empty object, which before the handshake fails the protocol check
  // below and closes the socket.
  const QJsonObject message = QJsonDocument::fromJson(record).object();
  if (!c->handshakeDone) {
    if (message.value("protocol").toString() != QLatin1String("json") ||
        message.value("version").toInt() != 1) {
      send(c, hp::frame({{"error", "Requested protocol is not supported by this server."}}));
      c->socket->close();
      return;
    }
    c->handshakeDone = true;
    // The empty frame tells the client the handshake succeeded, so it has to go out before any
    // event. handshakeDone is already set, so this connection also receives its own user's
    // presence event.
    send(c, hp::frame({}));
    // Only the step from 0 to 1 announces the user; a second tab raises the count to 2 silently.
    if (++m_userConnections[c->userId] == 1) {
      const auto status = m_ctx->db.scalar("SELECT status FROM users WHERE id = ?", {c->userId}).toString();
      sendToAudienceOf(c->userId, QStringLiteral("PresenceChanged"),
                       {{"userId", c->userId}, {"status", status}});
      publishFriendPresence(*m_ctx, c->userId, status);
      emit userOnline(c->userId);
    }
    qInfo().noquote() << "[hub] connection" << c->id << "opened for user" << c->userId;
    emit connectionsChanged();
    return;
  }
  switch (hp::MessageType(message.value("type").toInt())) {
  case hp::MessageType::Invocation:
    handleInvocation(c, message);
    break;
  case hp::MessageType::StreamInvocation:
    send(c, hp::completionError(message.value("invocationId").toString(), "Streaming is not supported."));
    break;
  case hp::MessageType::Close:
    c->socket->close();
    break;
  default: // pings and cancels only refresh the time-out
    break;
  }
}

// Runs one call and answers it. ApiError derives from std::exception, not std::runtime_error,
// hence the two catches.
void ChatHub::handleInvocation(Connection* c, const QJsonObject& message) {
  const QString invocationId = message.value("invocationId").toString();
  const QString target = message.value("target").toString();
  QJsonValue result;
  QString error;
  try {
    result = invoke(c, target, message.value("arguments").toArray());
  } catch (const std::runtime_error& e) {
    error = QString::fromUtf8(e.what());
  } catch (const ApiError& e) {
    error = e.message;
  }
  // A call without an invocationId expects no answer, so its errors are dropped too.
  if (!m_connections.contains(c->id) || invocationId.isEmpty())
    return;
  send(c, error.isEmpty() ? hp::completion(invocationId, result) : hp::completionError(invocationId, error));
}

// Returns null for every successful method and throws the text to show for a refusal.
QJsonValue ChatHub::invoke(Connection* c, const QString& target, const QJsonArray& args) {
  // Membership is kept on both sides, in c->groups and m_groups. They must change together,
  // because drop uses c->groups to find the pointers it has to remove.
  auto join = [&](const QString& group) {
    c->groups.insert(group);
    m_groups[group].insert(c);
  };
  auto leave = [&](const QString& group) {
    c->groups.remove(group);
    m_groups[group].remove(c);
    // operator[] creates an entry even for a group nobody joined; this removes it again along with
    // those that became empty.
    if (m_groups[group].isEmpty())
      m_groups.remove(group);
  };
  if (target == QLatin1String("Ping"))
    return QJsonValue();
  if (target == QLatin1String("JoinServer")) {
    const QString id = argString(args, 0);
    // The refusal says "not found", so it does not confirm to an outsider that the server exists.
    if (!isServerMember(c->userId, id))
      throw std::runtime_error("Server not found.");
    join(QStringLiteral("server:") + id);
    return QJsonValue();
  }
  if (target == QLatin1String("JoinChannel")) {
    const QString id = argString(args, 0);
    if (!mayView(c->userId, id))
      throw std::runtime_error("Channel not found.");
    join(QStringLiteral("channel:") + id);
    return QJsonValue();
  }
  if (target == QLatin1String("JoinConversation")) {
    const QString id = argString(args, 0);
    // Asked from the database on each join, unlike server and channel rights, which go through
    // m_viewCache.
    if (!m_ctx->db.exists("SELECT 1 FROM conversation_members WHERE conversation_id = ? AND user_id = ?",
                          {id, c->userId}))
      throw std::runtime_error("Conversation not found.");
    join(QStringLiteral("conversation:") + id);
    return QJsonValue();
  }
  static const QHash<QString, QString> leaves{
      {"LeaveServer", "server:"}, {"LeaveChannel", "channel:"}, {"LeaveConversation", "conversation:"}};
  if (leaves.contains(target)) {
    // "LeaveChannel" with the argument "42" leaves "channel:42". No permission is checked, and
    // leaving a group that was not joined does no harm.
    leave(leaves.value(target) + argString(args, 0));
    return QJsonValue();
  }
  if (target == QLatin1String("StartTyping") || target == QLatin1String("StartConversationTyping")) {
    const bool channel = target == QLatin1String("StartTyping");
    const QString id = argString(args, 0);
    const QString group = (channel ? QStringLiteral("channel:") : QStringLiteral("conversation:")) + id;
    // Having joined is enough for a conversation; for a channel the right to view is asked again,
    // as it may have changed since the join.
    if (!c->groups.contains(group) || (channel && !mayView(c->userId, id)))
      throw std::runtime_error("Join the group before typing in it.");
    const auto user = m_ctx->db.row("SELECT username, display_name FROM users WHERE id = ?", {c->userId});
    QJsonObject payload{{"userId", c->userId},
                        {"username", user ? user->value("username").toString() : QString()},
                        {"displayName", user ? user->value("display_name").toString() : QString()}};
    payload.insert(channel ? "channelId" : "conversationId", id);
    const QString event =
        channel ? QStringLiteral("TypingStarted") : QStringLiteral("ConversationTypingStarted");
    // Skips all of the typist's own connections, not just the calling one.
    for (Connection* other : inGroup(group))
      if (other->userId != c->userId)
        send(other, hp::invocation(event, {payload}));
    return QJsonValue();
  }
  throw std::runtime_error(QStringLiteral("Unknown hub method '%1'.").arg(target).toStdString());
}

// Unregisters and frees a connection. It leaves m_connections first, so the offline broadcast
// below is not sent to the closing socket.
void ChatHub::drop(Connection* c) {
  m_connections.remove(c->id);
  for (const QString& g : std::as_const(c->groups)) {
    m_groups[g].remove(c);
    if (m_groups[g].isEmpty())
      m_groups.remove(g);
  }
  // The count rises only at the handshake, so a connection that closes earlier must not lower it.
  // The user goes offline when the last one closes; Service answers that signal by starting the
  // voice grace timer.
  if (c->handshakeDone && --m_userConnections[c->userId] <= 0) {
    m_userConnections.remove(c->userId);
    sendToAudienceOf(c->userId, QStringLiteral("PresenceChanged"),
                     {{"userId", c->userId}, {"status", "offline"}});
    publishFriendPresence(*m_ctx, c->userId, QStringLiteral("offline"));
    emit userOffline(c->userId);
  }
  qInfo().noquote() << "[hub] connection" << c->id << "closed";
  c->socket->deleteLater();
  // Comes after the last use of the id and user id; connectionsChanged is emitted once the pointer
  // is gone from every table.
  delete c;
  emit connectionsChanged();
}

// Runs once a second. The ticker starts in the constructor, before setContext, hence the fallbacks
// of 15 and 30 seconds.
void ChatHub::tick() {
  const qint64 now = nowMs();
  const bool pingDue = now - m_lastPingMs >= qint64(m_ctx ? m_ctx->config.hubPingSeconds : 15) * 1000;
  if (pingDue)
    m_lastPingMs = now;
  const qint64 timeoutMs = qint64(m_ctx ? m_ctx->config.hubClientTimeoutSeconds : 30) * 1000;
  const auto connections = m_connections.values();
  for (Connection* c : connections) {
    // Strictly more than the limit: with 30 seconds, 30000 ms of silence passes and 30001 does
    // not. Closing happens on the next tick, so up to about a second later.
    if (now - c->lastReceivedMs > timeoutMs) {
      send(c, hp::close(QStringLiteral("Server timeout elapsed without receiving a message from the client."),
                        true));
      c->socket->close();
    } else if (pingDue && c->handshakeDone) {
      // Pings wait for the handshake, because the client expects its handshake answer as the first
      // record.
      send(c, hp::ping());
    }
  }
}

void ChatHub::send(Connection* c, const QByteArray& data) {
  c->socket->sendTextMessage(QString::fromUtf8(data));
}

// Caches refusals as well as grants, so a changed right takes effect here only once the cached
// entry is gone.
bool ChatHub::mayView(const QString& userId, const QString& channelId) {
  const QString key = userId + QLatin1Char('|') + channelId;
  const auto it = m_viewCache.constFind(key);
  if (it != m_viewCache.constEnd())
    return it.value();
  const bool allowed = canViewChannel(m_ctx->db, channelId, userId);
  m_viewCache.insert(key, allowed);
  return allowed;
}

bool ChatHub::isServerMember(const QString& userId, const QString& serverId) {
  // Shares m_viewCache with mayView; the "server:" part keeps a server id from being taken for a
  // channel id.
  const QString key = userId + QStringLiteral("|server:") + serverId;
  const auto it = m_viewCache.constFind(key);
  if (it != m_viewCache.constEnd())
    return it.value();
  const bool member = isMember(m_ctx->db, serverId, userId);
  m_viewCache.insert(key, member);
  return member;
}

// Returns a copy, so callers can send without holding an iterator into m_groups, and looking up an
// unknown group does not create it.
QList<ChatHub::Connection*> ChatHub::inGroup(const QString& group) const {
  const auto it = m_groups.constFind(group);
  return it == m_groups.constEnd() ? QList<Connection*>{} : it.value().values();
}

void ChatHub::sendToUser(const QString& userId, const QString& target, const QJsonObject& payload) {
  const QByteArray frame = hp::invocation(target, {payload});
  for (Connection* c : std::as_const(m_connections))
    if (c->handshakeDone && c->userId == userId)
      send(c, frame);
}

// close only starts the shutdown; drop follows from the queued disconnected handler, so
// m_connections does not change under this loop. A connection without a handshake is closed
// without the frame.
void ChatHub::disconnectUser(const QString& userId) {
  const QByteArray frame = hp::close(QStringLiteral("Access revoked."), false);
  for (Connection* c : std::as_const(m_connections))
    if (c->userId == userId) {
      if (c->handshakeDone)
        send(c, frame);
      c->socket->close();
    }
}

// Ends the connections of one sign-in; the user's other sessions stay connected.
void ChatHub::disconnectSession(const QString& sessionId) {
  const QByteArray frame = hp::close(QStringLiteral("Signed out."), false);
  for (Connection* c : std::as_const(m_connections))
    if (c->sessionId == sessionId) {
      if (c->handshakeDone)
        send(c, frame);
      c->socket->close();
    }
}

// Takes the full group name, such as "server:42", and removes all of the user's connections from
// it on both sides.
void ChatHub::leaveGroup(const QString& userId, const QString& group) {
  const auto members = m_groups.find(group);
  if (members == m_groups.end())
    return;
  for (auto it = members->begin(); it != members->end();) {
    if ((*it)->userId == userId) {
      (*it)->groups.remove(group);
      // erase returns the next element, so the iterator is not advanced again in this branch.
      it = members->erase(it);
    } else {
      ++it;
    }
  }
  if (members->isEmpty())
    m_groups.erase(members);
}

void ChatHub::sendToServer(const QString& serverId, const QString& target, const QJsonObject& payload,
                           const QString& channelId) {
  // An empty channelId means no channel filter; otherwise receivers must also be allowed to view
  // that channel.
  sendToServerEach(serverId, channelId, target, [&payload](const QString&) { return payload; });
}

void ChatHub::sendToServerEach(const QString& serverId, const QString& channelId, const QString& target,
                               const PayloadFor& payloadFor) {
  for (Connection* c : inGroup(QStringLiteral("server:") + serverId)) {
    // Rights are checked again at sending time, because being in the group only shows that the
    // user was allowed in when joining.
    if (!isServerMember(c->userId, serverId) || (!channelId.isEmpty() && !mayView(c->userId, channelId)))
      continue;
    // The frame is built per connection because the payload may differ by user, where
    // sendToChannel encodes one frame for everyone.
    send(c, hp::invocation(target, {payloadFor(c->userId)}));
  }
}

void ChatHub::sendToChannel(const QString& channelId, const QString& target, const QJsonObject& payload,
                            const QString& exceptUserId) {
  const QByteArray frame = hp::invocation(target, {payload});
  // exceptUserId leaves out every connection of that user, so their other devices miss the event
  // too.
  for (Connection* c : inGroup(QStringLiteral("channel:") + channelId))
    if (c->userId != exceptUserId && mayView(c->userId, channelId))
      send(c, frame);
}

void ChatHub::sendToAudienceOf(const QString& userId, const QString& target, const QJsonObject& payload) {
  // Server co-members, conversation peers and friends all show the user's name and presence.
  QSet<QString> audience{userId};
  // UNION and the set both drop duplicates, so someone who shares two servers and is also a friend
  // gets one event per connection. The user is added up front and is reached even without any
  // server or conversation.
  for (const Row& r :
       m_ctx->db.rows("SELECT o.user_id FROM members m JOIN members o ON o.server_id = m.server_id WHERE "
                      "m.user_id = ? UNION SELECT o.user_id FROM conversation_members m JOIN "
                      "conversation_members o ON o.conversation_id = m.conversation_id WHERE m.user_id = ?",
                      {userId, userId}))
    audience.insert(r["user_id"].toString());
  for (const QString& friendId : friendIds(m_ctx->db, userId))
    audience.insert(friendId);
  const QByteArray frame = hp::invocation(target, {payload});
  // Goes by user, not by joined group, so a client hears of presence changes without joining
  // anything.
  for (Connection* c : std::as_const(m_connections))
    if (c->handshakeDone && audience.contains(c->userId))
      send(c, frame);
}

} // namespace murmela::service
