#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <QWebSocket>

#include <optional>

namespace murmela::testing {

// Speaks the JSON hub protocol in raw frames, so the service is checked against our own reading of
// the protocol rather than against a client library.
class HubTestClient : public QObject {
  Q_OBJECT
public:
  explicit HubTestClient(QObject* parent = nullptr);

  // Negotiates (unless `connectionToken` is given empty on purpose) and opens the WebSocket.
  // `inHeader` sends the token as "Authorization: Bearer …" on the upgrade instead of in the query, as
  // clients that can set headers do.
  bool open(const QUrl& baseUrl, const QString& accessToken, bool negotiate = true, bool inHeader = false);
  // Handshake {"protocol":"json","version":1}; true when the service answers with an empty record.
  bool handshake();
  void sendRecord(const QJsonObject& message);
  void sendRaw(const QString& text) { m_socket.sendTextMessage(text); }
  // Invocation with an id; returns the completion.
  QJsonObject invoke(const QString& target, const QJsonArray& arguments = {});
  // The next received message of this type (and target, for invocations).
  std::optional<QJsonObject> waitFor(int type, const QString& target = {}, int timeoutMs = 10000);
  bool waitForDisconnect(int timeoutMs = 10000);
  QWebSocket& socket() { return m_socket; }
  QList<QJsonObject> received;
  QList<QString> rawRecords;

private:
  void onText(const QString& text);
  QWebSocket m_socket;
  int m_nextId = 1;
  int m_scan = 0;
};

} // namespace murmela::testing
