/*
 * Sends one RestRequest over the Qt network stack and hands back the answer as an ApiCall. send
 * builds the URL and headers, serialises the body and starts the request; the reply's finished
 * signal later resolves the call. HTTP errors and transport failures resolve it the same way, so
 * callers must look at the response's status.
 */
#include "HttpTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace murmela {

QUrlQuery QueryParams::toUrlQuery() const {
  QUrlQuery query;
  // Encoded by hand because QUrlQuery expects encoded input and leaves "+" as it is: "a+b&c"
  // becomes "a%2Bb%26c".
  for (const auto& [name, value] : m_items)
    query.addQueryItem(QString::fromUtf8(QUrl::toPercentEncoding(name)),
                       QString::fromUtf8(QUrl::toPercentEncoding(value)));
  return query;
}

QJsonValue HttpResponse::json() const {
  if (body.trimmed().isEmpty())
    return QJsonValue::Null;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(body, &error);
  if (error.error != QJsonParseError::NoError)
    return QJsonValue::Null;
  if (document.isArray())
    return document.array();
  if (document.isObject())
    return document.object();
  // Scalars at the top level are read through a wrapping array.
  const QJsonDocument wrapped = QJsonDocument::fromJson("[" + body + "]");
  return wrapped.array().at(0);
}

HttpTransport::HttpTransport(QNetworkAccessManager* network, QUrl serviceBaseUrl, QObject* parent) :
    QObject(parent), m_network(network), m_base(std::move(serviceBaseUrl)) {}

QUrl HttpTransport::restUrl(const QString& path, const QueryParams& query) const {
  // Dropping the trailing slash avoids a double one before "/api". The path must bring its own
  // leading slash and have its segments already encoded.
  QString base = m_base.toString(QUrl::StripTrailingSlash);
  QUrl url(base + QStringLiteral("/api") + path);
  if (!query.isEmpty())
    url.setQuery(query.toUrlQuery());
  return url;
}

ApiCall<HttpResponse> HttpTransport::send(const RestRequest& request, const std::optional<QString>& token) {
  QNetworkRequest networkRequest(restUrl(request.path, request.query));
  networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  networkRequest.setTransferTimeout(0);
  if (token)
    networkRequest.setRawHeader("Authorization", "Bearer " + token->toUtf8());
  // Set last, and setRawHeader replaces, so a request header with the name of a default one wins.
  for (const auto& [name, value] : request.headers)
    networkRequest.setRawHeader(name, value);

  // QJsonDocument holds only objects and arrays, so a scalar is wrapped and the brackets cut off
  // again: the string hi becomes ["hi"], then "hi" with its quotes.
  QByteArray payload;
  if (request.body) {
    const QJsonValue& body = *request.body;
    if (body.isObject())
      payload = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
    else if (body.isArray())
      payload = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
    else
      payload = QJsonDocument(QJsonArray{body}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
  }
  QNetworkReply* reply = request.body ? m_network->sendCustomRequest(networkRequest, request.method, payload)
                                      : m_network->sendCustomRequest(networkRequest, request.method);

  ApiCall<HttpResponse> call;
  // The reply is deleted after it finishes, but the call may be aborted later; the guard is null
  // by then, where a plain pointer would dangle.
  QPointer<QNetworkReply> guard(reply);
  call.setAbort([guard] {
    if (guard)
      guard->abort();
  });
  // abort also emits finished, so a cancelled reply gets here too and must be scheduled for
  // deletion before the early return.
  connect(reply, &QNetworkReply::finished, this, [reply, call] {
    reply->deleteLater();
    // A cancelled call wants nothing more from its reply.
    if (call.isFinished())
      return;
    HttpResponse response;
    // With no HTTP status the attribute is invalid and toInt gives 0, which marks the missing
    // answer.
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    response.body = reply->readAll();
    if (response.status == 0)
      response.transportError = reply->errorString();
    call.resolve(std::move(response));
  });
  return call;
}

} // namespace murmela
