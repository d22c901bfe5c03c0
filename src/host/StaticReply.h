#pragma once

#include <QNetworkReply>

namespace murmela::host {

// A finished-at-once reply: either a body with headers, or an error. Signals are queued so that callers
// can connect after the request returns, as with a real reply.
class StaticReply : public QNetworkReply {
  Q_OBJECT
public:
  StaticReply(const QNetworkRequest& request, QNetworkAccessManager::Operation operation, QObject* parent);

  void respond(const QByteArray& body, const QByteArray& mimeType,
               const QList<QPair<QByteArray, QByteArray>>& headers = {});
  void fail(NetworkError code, const QString& message);

  void abort() override {}
  qint64 bytesAvailable() const override;
  bool isSequential() const override { return true; }

protected:
  qint64 readData(char* data, qint64 maxSize) override;

private:
  QByteArray m_body;
  qint64 m_offset = 0;
};

} // namespace murmela::host
