/*
 * Notes each request in m_sent as it goes out, before its outcome is known, then lets
 * QNetworkAccessManager send it.
 */
#include "RecordingNetwork.h"

#include <QNetworkRequest>

namespace murmela::testing {

int RecordingNetwork::count(const QByteArray& method, const QString& pathSuffix) const {
  int n = 0;
  // The path excludes the query, so the suffix "/servers" also matches a request for
  // "/api/servers?limit=5".
  for (const Sent& s : m_sent)
    n += s.method == method && s.url.path().endsWith(pathSuffix);
  return n;
}

QNetworkReply* RecordingNetwork::createRequest(Operation op, const QNetworkRequest& request,
                                               QIODevice* data) {
  QByteArray method;
  switch (op) {
  case GetOperation:
    method = "GET";
    break;
  case PostOperation:
    method = "POST";
    break;
  case PutOperation:
    method = "PUT";
    break;
  case DeleteOperation:
    method = "DELETE";
    break;
  case HeadOperation:
    method = "HEAD";
    break;
  default:
    // Verbs without an operation of their own, such as PATCH, are carried in this attribute.
    method = request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray();
  }
  m_sent.append({method, request.url(), request.rawHeader("Authorization")});
  return QNetworkAccessManager::createRequest(op, request, data);
}

} // namespace murmela::testing
