/*
 * Drives a SignalR chat hub over a WebSocket for tests. Call open, then handshake, then invoke or
 * waitFor. Incoming records are collected by onText, and the waiting methods search that list
 * while a signal spy keeps the event loop running.
 */
#include "HubTestClient.h"

#include "ServiceClient.h"

#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QUrlQuery>

namespace murmela::testing {

HubTestClient::HubTestClient(QObject* parent) : QObject(parent) {
  connect(&m_socket, &QWebSocket::textMessageReceived, this, &HubTestClient::onText);
}

bool HubTestClient::open(const QUrl& baseUrl, const QString& accessToken, bool negotiate, bool inHeader) {
  QUrlQuery query;
  if (negotiate) {
    ServiceClient rest(baseUrl);
    const Reply r =
        rest.request("POST", "/hubs/chat/negotiate?negotiateVersion=1", QJsonObject{}, accessToken);
    if (r.status != 200)
      return false;
    query.addQueryItem("id", r.object().value("connectionToken").toString());
  }
  if (!inHeader)
    query.addQueryItem("access_token", accessToken);
  QUrl url = baseUrl;
  url.setScheme(QStringLiteral("ws"));
  url.setPath(QStringLiteral("/hubs/chat"));
  url.setQuery(query);
  QNetworkRequest request(url);
  if (inHeader)
    request.setRawHeader("Authorization", "Bearer " + accessToken.toUtf8());
  // The spy exists before the socket opens, so the connected signal cannot be missed.
  QSignalSpy connected(&m_socket, &QWebSocket::connected);
  m_socket.open(request);
  return connected.wait(10000);
}

void HubTestClient::onText(const QString& text) {
  // Records end with the byte 0x1e, and one text message can carry several of them.
  for (const QString& record : text.split(QChar(0x1e), Qt::SkipEmptyParts)) {
    rawRecords.append(record);
    received.append(QJsonDocument::fromJson(record.toUtf8()).object());
  }
}

bool HubTestClient::handshake() {
  m_socket.sendTextMessage(QStringLiteral("{\"protocol\":\"json\",\"version\":1}") + QChar(0x1e));
  QSignalSpy spy(&m_socket, &QWebSocket::textMessageReceived);
  if (rawRecords.isEmpty() && !spy.wait(10000))
    return false;
  // The handshake reply also sits in received, at index 0, so waitFor starts behind it.
  m_scan = 1;
  return rawRecords.first() == QLatin1String("{}");
}

void HubTestClient::sendRecord(const QJsonObject& message) {
  m_socket.sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)) +
                           QChar(0x1e));
}

QJsonObject HubTestClient::invoke(const QString& target, const QJsonArray& arguments) {
  const QString id = QString::number(m_nextId++);
  sendRecord({{"type", 1}, {"invocationId", id}, {"target", target}, {"arguments", arguments}});
  QSignalSpy spy(&m_socket, &QWebSocket::textMessageReceived);
  while (true) {
    // Searches from the start and leaves m_scan alone, so events that arrive during the call
    // remain for waitFor. Type 3 is a completion, matched by its id; a timeout gives an empty
    // object.
    for (const QJsonObject& m : std::as_const(received))
      if (m.value("type").toInt() == 3 && m.value("invocationId").toString() == id)
        return m;
    if (!spy.wait(10000))
      return {};
  }
}

std::optional<QJsonObject> HubTestClient::waitFor(int type, const QString& target, int timeoutMs) {
  QSignalSpy spy(&m_socket, &QWebSocket::textMessageReceived);
  while (true) {
    // m_scan moves past skipped messages too, so a later waitFor will not find them. An empty
    // target matches by type alone.
    for (; m_scan < received.size(); ++m_scan) {
      const QJsonObject& m = received.at(m_scan);
      if (m.value("type").toInt() == type && (target.isEmpty() || m.value("target").toString() == target)) {
        ++m_scan;
        return m;
      }
    }
    // The timeout starts anew with each incoming message.
    if (!spy.wait(timeoutMs))
      return std::nullopt;
  }
}

bool HubTestClient::waitForDisconnect(int timeoutMs) {
  // A socket that is already closed would not emit the signal again.
  if (m_socket.state() == QAbstractSocket::UnconnectedState)
    return true;
  QSignalSpy spy(&m_socket, &QWebSocket::disconnected);
  return spy.wait(timeoutMs);
}

} // namespace murmela::testing
