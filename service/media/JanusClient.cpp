/*
 * Keeps one WebSocket to Janus open and turns its JSON messages into callbacks and signals. send()
 * stamps a request with a transaction number and files its callback in m_pending; onText() finds
 * the callback again by that number and emits what is left over as an event. Sessions are
 * remembered in m_sessions for the keep-alive timer. A lost connection answers the open callbacks
 * with an empty object, forgets the sessions and schedules the next attempt.
 */
#include "JanusClient.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QWebSocketHandshakeOptions>

namespace murmela::service {

namespace {

// Goes through QVariant because the ids can exceed an int, for which QJsonValue::toInt() would
// return its default. A missing value gives 0, which callers read as "no id".
qint64 idValue(const QJsonValue& v) {
  return v.toVariant().toLongLong();
}

} // namespace

JanusClient::JanusClient(QUrl url, QByteArray apiSecret, QObject* parent) :
    QObject(parent), m_url(std::move(url)), m_secret(std::move(apiSecret)) {
  // Janus ends a session after 60 s without traffic.
  m_keepAlive.setInterval(20000);
  // At 20 s, three keep-alives fit into that minute, so a single late one does not cost the
  // session.
  connect(&m_keepAlive, &QTimer::timeout, this, [this] {
    for (qint64 session : std::as_const(m_sessions))
      send(QJsonObject{{"janus", "keepalive"}, {"session_id", session}}, {});
  });
}

JanusClient::~JanusClient() {
  // Cut off first, so that closing cannot call onDisconnected() on an object that is being
  // destroyed.
  if (m_socket) {
    m_socket->disconnect(this);
    m_socket->close();
  }
}

void JanusClient::start() {
  connectNow();
}

void JanusClient::connectNow() {
  // The old socket's signals are cut so that a late disconnect from it cannot schedule a second
  // reconnect.
  if (m_socket) {
    m_socket->disconnect(this);
    m_socket->deleteLater();
  }
  m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
  connect(m_socket, &QWebSocket::connected, this, [this] {
    m_ready = true;
    m_retryMs = 250;
    m_keepAlive.start();
    qInfo().noquote() << "[media] connected to Janus at" << m_url.toString();
    emit ready();
  });
  connect(m_socket, &QWebSocket::disconnected, this, &JanusClient::onDisconnected);
  connect(m_socket, &QWebSocket::textMessageReceived, this, &JanusClient::onText);
  QWebSocketHandshakeOptions options;
  options.setSubprotocols({QStringLiteral("janus-protocol")});
  m_socket->open(QNetworkRequest(m_url), options);
}

void JanusClient::onDisconnected() {
  const bool wasReady = m_ready;
  m_ready = false;
  m_keepAlive.stop();
  // Both tables are emptied before the callbacks run, since a callback may call back into this
  // class. m_ready is already false, so a new request made there is answered with an empty object
  // too.
  const auto pending = std::exchange(m_pending, {});
  const auto sessions = std::exchange(m_sessions, {});
  for (const Callback& cb : pending)
    if (cb)
      cb(QJsonObject{});
  if (wasReady) {
    qWarning().noquote() << "[media] lost the connection to Janus";
    emit lost();
  }
  // The waits are 250, 500, 1000 and then 2000 ms; a successful connection sets them back to 250.
  QTimer::singleShot(m_retryMs, this, &JanusClient::connectNow);
  m_retryMs = std::min(m_retryMs * 2, 2000);
}

void JanusClient::send(QJsonObject message, Callback done) {
  if (!m_ready) {
    // Answered from the event loop, not from inside this call, so callers can rely on the callback
    // running after send() has returned.
    if (done)
      QTimer::singleShot(0, this, [done] { done(QJsonObject{}); });
    return;
  }
  const QString transaction = QString::number(++m_next);
  message.insert("transaction", transaction);
  message.insert("apisecret", QString::fromUtf8(m_secret));
  if (done)
    m_pending.insert(transaction, std::move(done));
  m_socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void JanusClient::onText(const QString& text) {
  const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
  const QString kind = message.value("janus").toString();
  // An ack just says that an asynchronous request was taken. The callback stays filed for the real
  // reply, which carries the same transaction.
  if (kind == QLatin1String("ack"))
    return;
  const QString transaction = message.value("transaction").toString();
  if (!transaction.isEmpty() && m_pending.contains(transaction)) {
    // Taken out before the call: the callback may send again and change m_pending.
    const Callback cb = m_pending.take(transaction);
    cb(message);
    return;
  }
  const qint64 session = idValue(message.value("session_id"));
  if (kind == QLatin1String("timeout")) {
    m_sessions.remove(session);
    emit sessionGone(session);
    return;
  }
  emit event(session, idValue(message.value("sender")), message);
}

void JanusClient::createSession(IdCallback done) {
  send(QJsonObject{{"janus", "create"}}, [this, done](const QJsonObject& reply) {
    // Only a session that was really created gets keep-alives.
    const qint64 id = errorOf(reply).isEmpty() ? idValue(reply.value("data").toObject().value("id")) : 0;
    if (id)
      m_sessions.insert(id);
    done(id);
  });
}

void JanusClient::attach(qint64 session, IdCallback done) {
  send(QJsonObject{{"janus", "attach"}, {"session_id", session}, {"plugin", "janus.plugin.videoroom"}},
       [done](const QJsonObject& reply) {
         done(errorOf(reply).isEmpty() ? idValue(reply.value("data").toObject().value("id")) : 0);
       });
}

void JanusClient::message(qint64 session, qint64 handle, const QJsonObject& body, const QJsonObject& jsep,
                          Callback done) {
  QJsonObject m{{"janus", "message"}, {"session_id", session}, {"handle_id", handle}, {"body", body}};
  if (!jsep.isEmpty())
    m.insert("jsep", jsep);
  send(m, std::move(done));
}

void JanusClient::trickle(qint64 session, qint64 handle, const QJsonObject& candidate) {
  send(
      QJsonObject{
          {"janus", "trickle"}, {"session_id", session}, {"handle_id", handle}, {"candidate", candidate}},
      {});
}

void JanusClient::destroySession(qint64 session) {
  // Removing it first stops the keep-alives and makes a second call, or one after a reconnect, do
  // nothing.
  if (!m_sessions.remove(session))
    return;
  send(QJsonObject{{"janus", "destroy"}, {"session_id", session}}, {});
}

QJsonObject JanusClient::pluginData(const QJsonObject& reply) {
  return reply.value("plugindata").toObject().value("data").toObject();
}

QString JanusClient::errorOf(const QJsonObject& reply) {
  // Three kinds of failure are told apart: the empty object of a lost connection, an error of
  // Janus itself, and a plugin error that arrives inside an otherwise normal reply.
  if (reply.isEmpty())
    return QStringLiteral("no connection to Janus");
  if (reply.value("janus").toString() == QLatin1String("error"))
    return reply.value("error").toObject().value("reason").toString(QStringLiteral("error"));
  const QJsonObject data = pluginData(reply);
  if (data.contains("error"))
    return data.value("error").toString();
  return {};
}

// Gives 0 when the reply holds no code, which includes the empty object of a lost connection.
int JanusClient::errorCodeOf(const QJsonObject& reply) {
  if (reply.value("janus").toString() == QLatin1String("error"))
    return reply.value("error").toObject().value("code").toInt();
  return pluginData(reply).value("error_code").toInt();
}

} // namespace murmela::service
