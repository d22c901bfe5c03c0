#pragma once

#include "core/Database.h"
#include "http/HttpTypes.h"

namespace murmela::service {

// A positive whole-number query parameter up to `max`; absent gives `fallback`, anything else is refused
// with "messages.request_invalid".
int messageLimitParam(const HttpRequest& req, const QString& name, int fallback, int max);

struct OlderMessages {
  QList<Row> rows; // oldest first
  bool hasMore = false;
};

// Channel and conversation messages page the same way; `scopedSelect` is the message select followed by
// "WHERE <scope column> = ? ", bound to `scopeId`.
OlderMessages messagesBefore(Database& db, const QString& scopedSelect, const QVariant& scopeId, qint64 seq,
                             int limit);
QList<Row> messagesFrom(Database& db, const QString& scopedSelect, const QVariant& scopeId, qint64 seq,
                        int limit);

} // namespace murmela::service
