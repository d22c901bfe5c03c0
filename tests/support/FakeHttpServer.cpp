/*
 * Answers HTTP requests on a loopback port with whatever the handler returns. Each accepted socket
 * gathers bytes in a buffer of its own until a whole request is there; the request is then parsed,
 * added to m_requests, which count() reads, and passed to the handler.
 */
#include "FakeHttpServer.h"

#include <QTcpSocket>

namespace murmela::testing {

FakeHttpServer::FakeHttpServer(Handler handler, QObject* parent) :
    QObject(parent), m_handler(std::move(handler)) {
  // Port 0 makes the system pick a free port; baseUrl() reads back which one.
  m_server.listen(QHostAddress::LocalHost, 0);
  connect(&m_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = m_server.nextPendingConnection())
      serve(socket);
  });
}

QUrl FakeHttpServer::baseUrl() const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()));
}

int FakeHttpServer::count(const QByteArray& method, const QByteArray& pathPrefix) const {
  int n = 0;
  for (const Request& r : m_requests)
    n += r.method == method && r.path.startsWith(pathPrefix);
  return n;
}

void FakeHttpServer::serve(QTcpSocket* socket) {
  auto buffer = std::make_shared<QByteArray>();
  connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  // The lambda's shared pointer keeps the partial request between signals, as a request may arrive
  // in several pieces.
  connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf("\r\n\r\n");
    if (end < 0)
      return;
    Request request;
    const QList<QByteArray> lines = buffer->left(end).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0)
        request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    const qsizetype length = request.headers.value("content-length").toLongLong();
    // The 4 is the blank line's "\r\n\r\n": headers ending at 60 with a Content-Length of 10 need
    // 74 bytes. Without that header the length is 0.
    if (buffer->size() < end + 4 + length)
      return;
    request.body = buffer->mid(end + 4, length);
    buffer->clear();
    m_requests.append(request);
    const Answer answer = m_handler(request);
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) +
                          " X\r\nContent-Type: " + answer.contentType +
                          "\r\nContent-Length: " + QByteArray::number(answer.body.size()) +
                          "\r\nConnection: close\r\n\r\n" + answer.body;
    socket->write(response);
    // Closes only after the pending response bytes are written.
    socket->disconnectFromHost();
  });
}

} // namespace murmela::testing
