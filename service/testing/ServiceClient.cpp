/*
 * Turns QNetworkAccessManager's asynchronous requests into blocking calls that return a status and
 * a body. The request, form and plain URL paths all end in wait(), which runs a local event loop,
 * so other slots and timers of the test can fire during a call. HTTP errors come back as ordinary
 * replies, and the caller has to check the status.
 */
#include "ServiceClient.h"

#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace murmela::testing {

// After 30 seconds without an end the status attribute is still unset and reads as 0. The reply is
// freed through deleteLater, so callers must not keep the pointer.
Reply ServiceClient::wait(QNetworkReply* reply) {
  QSignalSpy finished(reply, &QNetworkReply::finished);
  if (!reply->isFinished())
    finished.wait(30000);
  Reply r{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
  reply->deleteLater();
  return r;
}

Reply ServiceClient::request(const QByteArray& method, const QString& path, const QJsonValue& body,
                             const QString& token, const QList<QPair<QByteArray, QByteArray>>& headers) {
  QUrl url = m_base;
  // setPath would encode a '?' as part of the path, so the query is split off by hand: "/a?b=1"
  // becomes path "/a" and query "b=1".
  const qsizetype q = path.indexOf(QLatin1Char('?'));
  url.setPath(q < 0 ? path : path.left(q));
  if (q >= 0)
    url.setQuery(path.mid(q + 1));
  QNetworkRequest req(url);
  req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  if (!token.isEmpty())
    req.setRawHeader("Authorization", "Bearer " + token.toUtf8());
  // These come last and setRawHeader replaces, so a test can override the content type or the
  // bearer token set above.
  for (const auto& h : headers)
    req.setRawHeader(h.first, h.second);
  QByteArray data;
  // A body that is undefined, null, a number or a boolean is sent as no bytes at all.
  if (body.isObject())
    data = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
  else if (body.isArray())
    data = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
  else if (body.isString())
    data = body.toString().toUtf8(); // raw text, for malformed-body tests
  return wait(m_nam.sendCustomRequest(req, method, data));
}

Reply ServiceClient::uploadForm(const QUrl& url, const QJsonObject& fields, const QString& fileName,
                                const QByteArray& data, const QByteArray& contentType) {
  auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"%1\"").arg(it.key()));
    // Values are read as strings, so a number or boolean in `fields` would be posted as empty
    // text.
    part.setBody(it.value().toString().toUtf8());
    multi->append(part);
  }
  QHttpPart file;
  file.setHeader(QNetworkRequest::ContentDispositionHeader,
                 QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(fileName));
  file.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
  file.setBody(data);
  multi->append(file);
  QNetworkReply* reply = m_nam.post(QNetworkRequest(url), multi);
  // The multipart must outlive the upload. As a child of the reply it is deleted together with it
  // in wait().
  multi->setParent(reply);
  return wait(reply);
}

Reply ServiceClient::getUrl(const QUrl& url) {
  return wait(m_nam.get(QNetworkRequest(url)));
}

Account ServiceClient::registerUser(const QString& username, const QString& password) {
  // Slugs and versions are read from the service's catalog at each call, so this list needs no
  // change when a document gets a new version.
  QJsonArray accepted;
  for (const QJsonValue& d : get("/api/legal/catalog", {}).object().value("documents").toArray())
    if (d.toObject().value("requiredForRegistration").toBool())
      accepted.append(
          QJsonObject{{"slug", d.toObject().value("slug")}, {"version", d.toObject().value("version")}});
  const Reply r = post("/api/auth/register", QJsonObject{{"username", username},
                                                         {"email", username + "@example.test"},
                                                         {"password", password},
                                                         {"acceptedLegalDocuments", accepted}});
  // A failure is only logged here; the returned account then has its username but empty tokens,
  // and later calls with it go out without authorization.
  if (r.status != 200)
    qWarning().noquote() << "[test] register failed" << r.status << r.body;
  const QJsonObject o = r.object();
  return {o.value("user").toObject().value("id").toString(), username, o.value("accessToken").toString(),
          o.value("refreshToken").toString()};
}

} // namespace murmela::testing
