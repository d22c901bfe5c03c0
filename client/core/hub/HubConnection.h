#pragma once

#include "HubProtocol.h"
#include "HubTransport.h"

#include <QFuture>
#include <QHash>
#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace murmela::hub {

// Outcome of a start or an invocation: ok with the result, or the error text.
struct HubResult {
  bool ok = true;
  QJsonValue result;
  QString error;

  static HubResult success(QJsonValue value = {}) { return {true, std::move(value), {}}; }
  static HubResult failure(QString message) { return {false, {}, std::move(message)}; }
  // The service refused the access token.
  bool isAuthorizationFailure() const {
    return !ok && (error.contains(QLatin1String("Unauthorized")) ||
                   error.contains(QLatin1String("Status code '401'")));
  }
};

// A client of the JSON hub protocol over WebSockets: negotiation, handshake, invocations with
// completions, keep-alive, server time-out and automatic reconnect. Everything runs on the thread that
// owns it; no call blocks.
class HubConnection : public QObject {
  Q_OBJECT
public:
  enum class State { Disconnected, Connecting, Connected, Reconnecting };
  Q_ENUM(State)

  // Asked once per connection attempt; an empty text sends no token.
  using TokenFactory = std::function<QFuture<QString>()>;
  using Handler = std::function<void(const QJsonArray& arguments)>;

  struct Options {
    QList<int> reconnectDelaysMs{0, 1000, 3000, 5000, 10000};
    int keepAliveIntervalMs = 15000;
    int serverTimeoutMs = 30000;
    int handshakeTimeoutMs = 15000;
    // Opens the WebSocket at the hub address at once, without the negotiate request.
    bool skipNegotiation = false;
    // Builds the transport of each attempt; empty means a WebSocket.
    std::function<HubTransport*(QObject* parent)> transportFactory;
  };

  HubConnection(QUrl hubUrl, QNetworkAccessManager* network, TokenFactory tokens, Options options,
                QObject* parent = nullptr);
  HubConnection(QUrl hubUrl, QNetworkAccessManager* network, TokenFactory tokens, QObject* parent = nullptr);
  ~HubConnection() override;

  State state() const { return m_state; }
  QString connectionId() const { return m_connectionId; }

  // Completes once connected, or with the reason it could not connect. Only from Disconnected.
  QFuture<HubResult> start();
  // Closes the connection and ends a reconnect in progress; `closed` follows.
  void stop();
  // Completes with the hub method's result or error.
  QFuture<HubResult> invoke(const QString& method, const QJsonArray& arguments = {});
  // Handlers for methods the service invokes on the client. One handler per method; a new one replaces it.
  void on(const QString& method, Handler handler);
  void off(const QString& method);

Q_SIGNALS:
  void stateChanged(murmela::hub::HubConnection::State state);
  void reconnecting(const QString& error);
  void reconnected(const QString& connectionId);
  void closed(const QString& error);

private:
  struct Attempt;
  using AttemptDone = std::function<void(const HubResult&)>;

  void setState(State state);
  void connectOnce(const AttemptDone& done);
  void negotiate(const std::shared_ptr<Attempt>& attempt, const QUrl& url, int redirects);
  void openTransport(const std::shared_ptr<Attempt>& attempt);
  void finishAttempt(const std::shared_ptr<Attempt>& attempt, const HubResult& result);
  void handleRecord(const QByteArray& record);
  void handleTransportLoss(const QString& error);
  void reconnectStep(int retry, const QString& error);
  void failPending(const QString& error);
  void dropTransport();
  bool sendRaw(const QByteArray& data);

  QUrl m_hubUrl;
  QPointer<QNetworkAccessManager> m_network;
  TokenFactory m_tokens;
  Options m_options;

  State m_state = State::Disconnected;
  QString m_connectionId;
  std::shared_ptr<Attempt> m_attempt;
  HubTransport* m_transport = nullptr;
  RecordReader m_reader;
  QTimer m_keepAlive;
  QTimer m_serverTimeout;
  QTimer m_reconnectDelay;
  quint64 m_nextInvocationId = 1;
  quint64 m_generation = 0; // bumped by stop() so late callbacks of an old attempt do nothing
  QHash<QString, std::shared_ptr<QPromise<HubResult>>> m_pending;
  QHash<QString, Handler> m_handlers;
};

} // namespace murmela::hub
