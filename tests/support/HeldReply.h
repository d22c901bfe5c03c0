/*
 * Wraps a network reply so that its end can be put off. The inner reply's finished signal and
 * release() each set a flag and call deliver(), which copies body, status, headers and error
 * across and then signals the end.
 */
#pragma once

#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <cstring>

namespace murmela::testing {

// Stands in for the real reply and hands on its answer only when both have happened: the real answer
// arrived, and the test released it.
class HeldReply : public QNetworkReply {
  Q_OBJECT
public:
  HeldReply(QNetworkReply* inner, QObject* parent) : QNetworkReply(parent), m_inner(inner) {
    setRequest(inner->request());
    setOperation(inner->operation());
    setUrl(inner->url());
    open(QIODevice::ReadOnly);
    // The wrapper owns the inner reply from here, so deleting the wrapper deletes both.
    inner->setParent(this);
    connect(inner, &QNetworkReply::finished, this, [this] {
      m_arrived = true;
      deliver();
    });
  }

  void release() {
    m_released = true;
    deliver();
  }

  void abort() override {
    if (isFinished())
      return;
    // The inner reply then finishes with OperationCanceledError, which deliver() lets through
    // without a release.
    m_inner->abort();
  }
  qint64 bytesAvailable() const override { return m_data.size() - m_read + QIODevice::bytesAvailable(); }
  bool isSequential() const override { return true; }

protected:
  qint64 readData(char* out, qint64 max) override {
    const qint64 n = std::min<qint64>(max, m_data.size() - m_read);
    memcpy(out, m_data.constData() + m_read, size_t(n));
    m_read += n;
    return n;
  }

private:
  void deliver() {
    // The isFinished() check keeps a repeated release() from signalling the end twice.
    if (!m_arrived || (!m_released && m_inner->error() != QNetworkReply::OperationCanceledError) ||
        isFinished())
      return;
    m_data = m_inner->readAll();
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute,
                 m_inner->attribute(QNetworkRequest::HttpStatusCodeAttribute));
    for (const QByteArray& name : m_inner->rawHeaderList())
      setRawHeader(name, m_inner->rawHeader(name));
    if (m_inner->error() != QNetworkReply::NoError)
      setError(m_inner->error(), m_inner->errorString());
    // Data, error and finished state are all set before the signals, since slots read them
    // straight away.
    setFinished(true);
    if (!m_data.isEmpty())
      Q_EMIT readyRead();
    Q_EMIT finished();
  }

  QNetworkReply* m_inner;
  QByteArray m_data;
  qint64 m_read = 0;
  bool m_arrived = false;
  bool m_released = false;
};

} // namespace murmela::testing
