/*
 * Runs one administrative command against the service database, migrating it first so that the
 * columns used here exist. The user is looked up before the command is examined, so an unknown
 * user is reported first.
 */
#include "AdminCommands.h"

#include "Clock.h"
#include "Database.h"
#include "Migrations.h"
#include "http/ApiError.h"

#include <QDebug>

namespace murmela::service {

bool runAdminCommand(const ServiceConfig& config, const QString& command, const QString& username,
                     QString* error) {
  try {
    Database db(config.dataDir + QStringLiteral("/murmela.sqlite"));
    migrate(db);
    // The input is trimmed and lowercased, so " Ada " finds the stored name "ada".
    const QVariant id = db.scalar("SELECT id FROM users WHERE username = ?", {username.trimmed().toLower()});
    if (id.isNull()) {
      *error = QStringLiteral("no user named ") + username;
      return false;
    }
    Transaction tx(db);
    if (command == QLatin1String("grant-platform-admin")) {
      db.exec("UPDATE users SET is_platform_admin = 1 WHERE id = ?", {id});
    } else if (command == QLatin1String("revoke-user")) {
      // COALESCE keeps the first revocation time when the command is repeated.
      db.exec("UPDATE users SET platform_revoked_at = COALESCE(platform_revoked_at, ?) WHERE id = ?",
              {nowIso(), id});
      db.exec("UPDATE sessions SET revoked_at = ? WHERE user_id = ? AND revoked_at IS NULL", {nowIso(), id});
    } else {
      *error = QStringLiteral("unknown admin command ") + command;
      // Returning without commit makes the destructor of tx roll back.
      return false;
    }
    tx.commit();
    qInfo().noquote() << "[admin]" << command << "done for" << username;
    return true;
  } catch (const ApiError&) {
    *error = QStringLiteral("cannot open the database in ") + config.dataDir;
    return false;
  }
}

} // namespace murmela::service
