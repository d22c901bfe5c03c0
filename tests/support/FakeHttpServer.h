#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QUrl>

#include <functional>

namespace murmela::testing {

// A scripted HTTP/1.1 server on 127.0.0.1 for the answers the real service never gives (a ban, a 401
// that survives a refresh, storage failures). Each request gets the handler's answer, then the
// connection closes.
class FakeHttpServer : public QObject {
  Q_OBJECT
public:
  struct Request {
    QByteArray method;
    QByteArray path;                       // with the query
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
  };
  struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
  };
  using Handler = std::function<Answer(const Request&)>;

  explicit FakeHttpServer(Handler handler, QObject* parent = nullptr);

  QUrl baseUrl() const;
  const QList<Request>& requests() const { return m_requests; }
  int count(const QByteArray& method, const QByteArray& pathPrefix) const;

private:
  void serve(class QTcpSocket* socket);

  Handler m_handler;
  QTcpServer m_server;
  QList<Request> m_requests;
};

} // namespace murmela::testing
