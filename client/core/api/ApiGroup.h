#pragma once

#include "ApiCall.h"
#include "JsonRead.h"
#include "RestClient.h"

#include <QObject>
#include <QUrl>

namespace murmela {

// Shared plumbing of the API groups: reading answers into records and building paths.
class ApiGroup : public QObject {
  Q_OBJECT
public:
  explicit ApiGroup(RestClient* rest, QObject* parent = nullptr) : QObject(parent), m_rest(rest) {}

protected:
  // An id or code placed in a path is one segment, whatever characters it holds.
  static QString seg(const QString& value) { return QString::fromUtf8(QUrl::toPercentEncoding(value)); }

  template <typename T> static ApiCall<T> record(const ApiCall<QJsonValue>& call) {
    return call.map<T>([](const QJsonValue& v) { return T::fromJson(v.toObject()); });
  }
  template <typename T> static ApiCall<QList<T>> list(const ApiCall<QJsonValue>& call) {
    return call.map<QList<T>>([](const QJsonValue& v) { return json::listOf<T>(v); });
  }
  static ApiCall<NoContent> nothing(const ApiCall<QJsonValue>& call) {
    return call.map<NoContent>([](const QJsonValue&) { return NoContent{}; });
  }

  RestClient* m_rest;
};

} // namespace murmela
