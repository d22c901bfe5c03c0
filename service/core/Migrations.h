#pragma once

namespace murmela::service {

class Database;

// Brings the schema up to the newest version; each version runs once, in one transaction, and is
// recorded in schema_migrations.
void migrate(Database& db);
int latestSchemaVersion();

} // namespace murmela::service
