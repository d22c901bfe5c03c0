#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <optional>

namespace murmela {

// Query parameters in order; an absent value is not sent at all.
class QueryParams {
public:
  QueryParams& add(const QString& name, const std::optional<QString>& value) {
    if (value)
      m_items.append({name, *value});
    return *this;
  }
  QueryParams& add(const QString& name, std::optional<int> value) {
    if (value)
      m_items.append({name, QString::number(*value)});
    return *this;
  }
  bool isEmpty() const { return m_items.isEmpty(); }
  QUrlQuery toUrlQuery() const;

private:
  QList<QPair<QString, QString>> m_items;
};

// One request to the REST API: a path below the REST base, its query, an optional JSON body (also on
// DELETE) and extra headers.
struct RestRequest {
  QByteArray method = "GET";
  QString path;
  QueryParams query;
  std::optional<QJsonValue> body;
  QList<QPair<QByteArray, QByteArray>> headers;

  static RestRequest get(QString path, QueryParams query = {}) {
    return {"GET", std::move(path), std::move(query), std::nullopt, {}};
  }
  static RestRequest withBody(QByteArray method, QString path,
                              std::optional<QJsonValue> body = std::nullopt) {
    return {std::move(method), std::move(path), {}, std::move(body), {}};
  }
};

} // namespace murmela
