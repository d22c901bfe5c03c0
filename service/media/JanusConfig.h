#pragma once

#include <QByteArray>
#include <QString>

namespace murmela::service {

// A private configuration for a local Janus under <dataDir>/janus: the VideoRoom plugin and the
// WebSocket API only, bound to 127.0.0.1:<port>, no admin API, every request carrying the API secret.
// Start Janus with `janus -C <dir>/janus.jcfg -F <dir>`.
bool writeJanusConfig(const QString& dataDir, quint16 port, const QByteArray& apiSecret, QString* error);

// The API secret: the given one, else the one kept in <dataDir>/janus-api.secret (made on first use,
// owner-only). Empty with `error` set when it cannot be read or written.
QByteArray loadOrCreateJanusSecret(const QString& dataDir, QString* error);

} // namespace murmela::service
