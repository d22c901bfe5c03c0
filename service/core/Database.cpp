/*
 * Opens a named SQLite connection and funnels queries through exec(), which prepares, binds and
 * runs them and turns errors into a logged ApiError. The reading helpers build on it, and a depth
 * counter lets transactions nest on the one connection.
 */
#include "Database.h"

#include "http/ApiError.h"

#include <QSqlError>
#include <QSqlRecord>
#include <QUuid>

namespace murmela::service {

namespace {

[[noreturn]] void fail(const QString& what, const QSqlError& error) {
  qWarning().noquote() << "[db]" << what << error.text();
  throw ApiError(500, QStringLiteral("common.internal_error"), QStringLiteral("Internal error."));
}

} // namespace

Database::Database(const QString& path) :
    m_name(QStringLiteral("murmela-service-") + QUuid::createUuid().toString()) {
  // Qt keeps connections in a global registry by name, so a unique name lets several Database
  // objects coexist.
  m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
  m_db.setDatabaseName(path);
  if (!m_db.open())
    fail(QStringLiteral("open"), m_db.lastError());
  // SQLite sets this per connection; without it the schema's ON DELETE clauses would do nothing.
  exec(QStringLiteral("PRAGMA foreign_keys = ON"));
  exec(QStringLiteral("PRAGMA journal_mode = WAL"));
  exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

Database::~Database() {
  m_db.close();
  // The handle must be released before removeDatabase(), which otherwise warns that the connection
  // is still in use.
  m_db = QSqlDatabase();
  QSqlDatabase::removeDatabase(m_name);
}

QSqlQuery Database::exec(const QString& sql, const QVariantList& binds) {
  QSqlQuery q(m_db);
  if (!q.prepare(sql))
    fail(QStringLiteral("prepare: ") + sql, q.lastError());
  // Values fill the question marks by position, so their order must match the SQL.
  for (const QVariant& v : binds)
    q.addBindValue(v);
  if (!q.exec())
    fail(QStringLiteral("exec: ") + sql, q.lastError());
  return q;
}

QList<Row> Database::rows(const QString& sql, const QVariantList& binds) {
  QSqlQuery q = exec(sql, binds);
  QList<Row> out;
  while (q.next()) {
    const QSqlRecord rec = q.record();
    Row r;
    // Columns are keyed by name, so of two with the same name the later one wins; joins need
    // aliases.
    for (int i = 0; i < rec.count(); ++i)
      r.insert(rec.fieldName(i), rec.value(i));
    out.append(r);
  }
  return out;
}

std::optional<Row> Database::row(const QString& sql, const QVariantList& binds) {
  const QList<Row> all = rows(sql, binds);
  if (all.isEmpty())
    return std::nullopt;
  return all.first();
}

QVariant Database::scalar(const QString& sql, const QVariantList& binds) {
  QSqlQuery q = exec(sql, binds);
  // No row and a NULL column both give a null QVariant.
  return q.next() ? q.value(0) : QVariant();
}

void Database::begin() {
  // Only the outermost begin, at depth 0, opens a real transaction; inner ones just count.
  if (m_depth++ == 0 && !m_db.transaction())
    fail(QStringLiteral("begin"), m_db.lastError());
}

void Database::commit() {
  if (--m_depth == 0 && !m_db.commit())
    fail(QStringLiteral("commit"), m_db.lastError());
}

void Database::rollback() {
  if (--m_depth == 0)
    m_db.rollback();
}

} // namespace murmela::service
