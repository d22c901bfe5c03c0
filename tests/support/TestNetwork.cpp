#include "TestNetwork.h"

#include <QNetworkReply>

namespace murmela::testing {

QNetworkReply* TestNetwork::createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) {
  QNetworkRequest sent = request;
  if (failing && request.url().path() == failingPath) {
    QUrl closed = request.url();
    closed.setHost(QStringLiteral("127.0.0.1"));
    closed.setPort(9);
    sent.setUrl(closed);
  }
  QNetworkReply* reply = RecordingNetwork::createRequest(op, sent, data);
  connect(reply, &QNetworkReply::finished, this, [this] { ++finished; });
  return reply;
}

} // namespace murmela::testing
