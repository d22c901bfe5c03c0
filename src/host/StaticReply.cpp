/*
 * Serves a network reply from memory. The creator calls either respond or fail once; both settle
 * the state immediately and leave the signals to the next turn of the event loop. Readers then
 * drain m_body through readData, with m_offset marking how far they have come.
 */
#include "StaticReply.h"

#include <QTimer>

namespace murmela::host {

StaticReply::StaticReply(const QNetworkRequest& request, QNetworkAccessManager::Operation operation,
                         QObject* parent) :
    QNetworkReply(parent) {
  setRequest(request);
  setUrl(request.url());
  setOperation(operation);
}

void StaticReply::respond(const QByteArray& body, const QByteArray& mimeType,
                          const QList<QPair<QByteArray, QByteArray>>& headers) {
  m_body = body;
  setHeader(QNetworkRequest::ContentTypeHeader, mimeType);
  setHeader(QNetworkRequest::ContentLengthHeader, body.size());
  for (const auto& [name, value] : headers)
    setRawHeader(name, value);
  setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
  // Unbuffered keeps QIODevice from reading ahead, so m_offset matches what the reader has really
  // taken.
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  setFinished(true);
  // With this as the context, the queued signals are dropped if the reply is deleted first.
  QTimer::singleShot(0, this, [this] {
    Q_EMIT metaDataChanged();
    Q_EMIT readyRead();
    Q_EMIT finished();
  });
}

void StaticReply::fail(NetworkError code, const QString& message) {
  open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  setError(code, message);
  setFinished(true);
  QTimer::singleShot(0, this, [this, code] {
    Q_EMIT errorOccurred(code);
    Q_EMIT finished();
  });
}

qint64 StaticReply::bytesAvailable() const {
  return m_body.size() - m_offset + QNetworkReply::bytesAvailable();
}

qint64 StaticReply::readData(char* data, qint64 maxSize) {
  // With a body of 10 bytes and an offset of 8, a request for 4 copies 2; the next read returns -1
  // for the end.
  const qint64 count = qMin(maxSize, m_body.size() - m_offset);
  if (count <= 0)
    return m_offset >= m_body.size() ? -1 : 0;
  memcpy(data, m_body.constData() + m_offset, size_t(count));
  m_offset += count;
  return count;
}

} // namespace murmela::host
