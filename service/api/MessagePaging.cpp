/*
 * Reads paging limits and fetches message rows on either side of a seq position. Both queries
 * append to a select the caller has already scoped, and ask for one row beyond the limit.
 */
#include "MessagePaging.h"

#include "http/ApiError.h"

#include <algorithm>

namespace murmela::service {

int messageLimitParam(const HttpRequest& req, const QString& name, int fallback, int max) {
  const QString raw = req.queryValue(name);
  if (raw.isEmpty())
    return fallback;
  bool ok = false;
  // toInt also reports failure for numbers too large for an int, so overflow is refused like other
  // bad text.
  const int v = raw.toInt(&ok);
  if (!ok || v < 1 || v > max)
    throw badRequest(QStringLiteral("messages.request_invalid"),
                     QStringLiteral("'%1' must be 1 to %2.").arg(name).arg(max), {{"field", name}});
  return v;
}

OlderMessages messagesBefore(Database& db, const QString& scopedSelect, const QVariant& scopeId, qint64 seq,
                             int limit) {
  OlderMessages older;
  older.rows = db.rows(scopedSelect + "AND m.seq < ? ORDER BY m.seq DESC LIMIT ?", {scopeId, seq, limit + 1});
  // With limit 50, a 51st row proves there is more; being last in descending order it is the
  // oldest, so it is the one dropped.
  older.hasMore = older.rows.size() > limit;
  if (older.hasMore)
    older.rows.removeLast();
  std::reverse(older.rows.begin(), older.rows.end());
  return older;
}

QList<Row> messagesFrom(Database& db, const QString& scopedSelect, const QVariant& scopeId, qint64 seq,
                        int limit) {
  // The range includes seq itself, so the extra row leaves room for the anchor plus `limit`
  // messages after it.
  return db.rows(scopedSelect + "AND m.seq >= ? ORDER BY m.seq LIMIT ?", {scopeId, seq, limit + 1});
}

} // namespace murmela::service
