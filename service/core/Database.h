#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace murmela::service {

using Row = QVariantMap;

// One SQLite connection with bound-parameter helpers. Every failure throws a 500 ApiError; SQL text is
// never built from input.
class Database {
public:
  explicit Database(const QString& path);
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  QSqlQuery exec(const QString& sql, const QVariantList& binds = {});
  QList<Row> rows(const QString& sql, const QVariantList& binds = {});
  std::optional<Row> row(const QString& sql, const QVariantList& binds = {});
  QVariant scalar(const QString& sql, const QVariantList& binds = {});
  bool exists(const QString& sql, const QVariantList& binds = {}) { return row(sql, binds).has_value(); }

  void begin();
  void commit();
  void rollback();

private:
  QString m_name;
  QSqlDatabase m_db;
  int m_depth = 0;
};

// Commits when committed explicitly, rolls back otherwise (an ApiError thrown half-way changes nothing).
class Transaction {
public:
  explicit Transaction(Database& db) : m_db(db) { m_db.begin(); }
  ~Transaction() {
    if (!m_done)
      m_db.rollback();
  }
  void commit() {
    m_db.commit();
    m_done = true;
  }

private:
  Database& m_db;
  bool m_done = false;
};

} // namespace murmela::service
