/*
 * Plain request and response values that pass between the HTTP server, the router and the
 * handlers.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

namespace murmela::service {

struct HttpRequest {
  QString method;
  QString path;
  QUrlQuery query;
  QHash<QByteArray, QByteArray> headers; // names lower-cased
  QByteArray body;
  QHostAddress remoteAddress;
  QHash<QString, QString> params; // from the route pattern
  QString userId;                 // set for authenticated routes
  QString sessionId;

  // Lower-cases the name to match the stored keys; a missing header gives an empty value.
  QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
  QString param(const QString& name) const { return params.value(name); }
  // Percent escapes are decoded, so a%20b reads as "a b", but a plus sign stays a plus.
  QString queryValue(const QString& name) const { return query.queryItemValue(name, QUrl::FullyDecoded); }
};

struct HttpResponse {
  int status = 200;
  QByteArray body;
  QByteArray contentType;
  // A list rather than a hash, so one name can appear several times.
  QList<QPair<QByteArray, QByteArray>> headers;

  static HttpResponse json(const QJsonObject& o, int status = 200) {
    return {status, QJsonDocument(o).toJson(QJsonDocument::Compact), "application/json", {}};
  }
  static HttpResponse json(const QJsonArray& a, int status = 200) {
    return {status, QJsonDocument(a).toJson(QJsonDocument::Compact), "application/json", {}};
  }
  static HttpResponse noContent() { return {204, {}, {}, {}}; }
};

} // namespace murmela::service
