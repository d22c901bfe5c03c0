#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>

#include <functional>

namespace murmela::service {

// Our side of Janus's WebSocket API: transactions with callbacks, session keep-alives, and the
// events that belong to no transaction. Reconnects by itself; every session dies with the connection.
class JanusClient : public QObject {
  Q_OBJECT
public:
  // The reply that ends a transaction ("success", "event" or "error"); an empty object when the
  // connection went away first.
  using Callback = std::function<void(const QJsonObject& reply)>;
  using IdCallback = std::function<void(qint64 id)>; // 0 on failure

  JanusClient(QUrl url, QByteArray apiSecret, QObject* parent = nullptr);
  ~JanusClient() override;

  void start();
  bool isReady() const { return m_ready; }

  void createSession(IdCallback done);
  void attach(qint64 session, IdCallback done);
  void message(qint64 session, qint64 handle, const QJsonObject& body, const QJsonObject& jsep,
               Callback done);
  // A candidate object {candidate, sdpMid, sdpMLineIndex} or {completed: true}.
  void trickle(qint64 session, qint64 handle, const QJsonObject& candidate);
  void destroySession(qint64 session);

  // plugindata.data of a reply or event, and the error text of a failed one (empty when it succeeded).
  static QJsonObject pluginData(const QJsonObject& reply);
  static QString errorOf(const QJsonObject& reply);
  static int errorCodeOf(const QJsonObject& reply);

signals:
  void ready();
  void lost();
  void event(qint64 session, qint64 handle, const QJsonObject& message);
  void sessionGone(qint64 session);

private:
  void connectNow();
  void onText(const QString& text);
  void onDisconnected();
  void send(QJsonObject message, Callback done);

  QUrl m_url;
  QByteArray m_secret;
  QWebSocket* m_socket = nullptr;
  bool m_ready = false;
  int m_retryMs = 250;
  QTimer m_keepAlive;
  QHash<QString, Callback> m_pending;
  QSet<qint64> m_sessions;
  quint64 m_next = 0;
};

} // namespace murmela::service
