#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QUrl>

namespace murmela::testing {

// A network access manager that notes every request it sends: method, URL and bearer token.
class RecordingNetwork : public QNetworkAccessManager {
  Q_OBJECT
public:
  struct Sent {
    QByteArray method;
    QUrl url;
    QByteArray authorization;
  };
  using QNetworkAccessManager::QNetworkAccessManager;

  const QList<Sent>& sent() const { return m_sent; }
  int count(const QByteArray& method, const QString& pathSuffix) const;
  void clear() { m_sent.clear(); }

protected:
  QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override;

private:
  QList<Sent> m_sent;
};

} // namespace murmela::testing
