#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QUrl>

namespace murmela::testing {

struct Reply {
  int status = 0; // 0: no answer
  QByteArray body;
  QJsonObject object() const { return QJsonDocument::fromJson(body).object(); }
  QJsonArray array() const { return QJsonDocument::fromJson(body).array(); }
  QString code() const { return object().value("code").toString(); }
};

struct Account {
  QString userId;
  QString username;
  QString accessToken;
  QString refreshToken;
};

// Blocking REST calls against the service (each waits for its reply's finished signal).
class ServiceClient {
public:
  explicit ServiceClient(QUrl baseUrl) : m_base(std::move(baseUrl)) {}

  Reply request(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue::Undefined,
                const QString& token = {}, const QList<QPair<QByteArray, QByteArray>>& headers = {});
  Reply get(const QString& path, const QString& token) {
    return request("GET", path, QJsonValue::Undefined, token);
  }
  Reply post(const QString& path, const QJsonValue& body, const QString& token = {}) {
    return request("POST", path, body, token);
  }
  // Posts the storage form: every policy field, then the file.
  Reply uploadForm(const QUrl& url, const QJsonObject& fields, const QString& fileName,
                   const QByteArray& data, const QByteArray& contentType = "application/octet-stream");
  Reply getUrl(const QUrl& url);

  // Registers with every required agreement accepted; fails the test on error.
  Account registerUser(const QString& username, const QString& password = QStringLiteral("password-123"));
  QUrl baseUrl() const { return m_base; }

private:
  Reply wait(class QNetworkReply* reply);
  QUrl m_base;
  QNetworkAccessManager m_nam;
};

} // namespace murmela::testing
