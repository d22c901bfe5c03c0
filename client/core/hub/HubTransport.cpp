/*
 * Carries hub text over a QWebSocket and turns the socket's signals into opened, received and
 * lost. Text messages are converted back to UTF-8 bytes, so both kinds of message reach the
 * receiver as bytes.
 */
#include "HubTransport.h"

#include <QNetworkRequest>
#include <QWebSocket>

namespace murmela::hub {

WebSocketTransport::WebSocketTransport(QObject* parent) :
    HubTransport(parent), m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this)) {
  connect(m_socket, &QWebSocket::connected, this, &HubTransport::opened);
  connect(m_socket, &QWebSocket::textMessageReceived, this,
          [this](const QString& text) { Q_EMIT received(text.toUtf8()); });
  connect(m_socket, &QWebSocket::binaryMessageReceived, this, &HubTransport::received);
  connect(m_socket, &QWebSocket::disconnected, this, &WebSocketTransport::reportLoss);
  // Qt 6.4 still names it `error`.
  connect(m_socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
          &WebSocketTransport::reportLoss);
}

void WebSocketTransport::open(const QUrl& url) {
  m_socket->open(QNetworkRequest(url));
}

bool WebSocketTransport::send(const QByteArray& text) {
  if (!m_socket->isValid())
    return false;
  m_socket->sendTextMessage(QString::fromUtf8(text)); // queued by the socket, never blocks
  return true;
}

void WebSocketTransport::abort() {
  // Set before the socket closes, so that a late reportLoss() stays silent.
  m_lost = true;
  m_socket->disconnect(this);
  m_socket->abort();
}

// A failing socket can signal both an error and a disconnect; m_lost lets the first through. The
// peer's close reason is preferred over the socket's own error text.
void WebSocketTransport::reportLoss() {
  if (m_lost)
    return;
  m_lost = true;
  Q_EMIT lost(m_socket->closeReason().isEmpty() ? m_socket->errorString() : m_socket->closeReason());
}

} // namespace murmela::hub
