/*
 * Brings a SQLite database up to the schema the service expects by running numbered groups of SQL
 * statements in order. The groups live in one static list, and migrate() compares their numbers
 * with the highest one stored in schema_migrations, then runs those above it. A group and the row
 * recording it share one transaction, so a stored number means that the whole group was applied.
 * Recorded groups are skipped, so editing an old one affects new databases only; a change that
 * must reach existing databases needs a new group at the end.
 */
#include "Migrations.h"

#include "Clock.h"
#include "Database.h"

#include <QDebug>
#include <QStringList>

namespace murmela::service {

namespace {

// One schema step, applied as a unit. Its statements run in list order, so a table has to be
// created before an index on it or an ALTER TABLE that extends it.
struct Migration {
  // Compared with the stored maximum and used as the primary key in schema_migrations, so it must
  // be unique and higher than the versions listed before it. Zero is not usable, since it stands
  // for a database with nothing applied.
  int version;
  // Each string holds a single SQL statement, because Qt's SQLite driver refuses to run several in
  // one query. They are executed without bound values, so data changes such as the notification
  // type updates in version 2 carry their values as literals.
  QStringList statements;
};

// Foreign keys in these tables decide what a deletion takes along. Deleting a server cascades to
// its channels and from there to messages, attachments and reactions; deleting a members row
// removes its member_roles through the two-column key. References without an ON DELETE clause
// block instead: a user who owns a server or has written a message cannot be deleted while those
// rows exist. Reports hold message_id without a foreign key, so they outlive the message row.
const QList<Migration>& migrations() {
  // Entries must stay in ascending version order, since the loop in migrate() and
  // latestSchemaVersion() both rely on it. In the message tables, seq is an AUTOINCREMENT key that
  // gives insertion order and is not reused after deletions, while id is the separate text key
  // that other tables reference. Columns added in version 2 are nullable, so existing rows simply
  // hold NULL. SQLite cannot add a column that is UNIQUE, hence the separate index on direct_key;
  // it still admits many rows whose direct_key is NULL.
  static const QList<Migration> list = {
      {1,
       {
           R"(CREATE TABLE users (
                id TEXT PRIMARY KEY, username TEXT NOT NULL UNIQUE, email TEXT NOT NULL UNIQUE,
                display_name TEXT NOT NULL, password_hash TEXT NOT NULL, avatar_key TEXT, banner_key TEXT,
                about_me TEXT, pronouns TEXT, status TEXT NOT NULL DEFAULT 'online',
                is_platform_admin INTEGER NOT NULL DEFAULT 0, allow_dms INTEGER NOT NULL DEFAULT 1,
                is_bot INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL))",
           R"(CREATE TABLE legal_acceptances (
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, slug TEXT NOT NULL,
                version TEXT NOT NULL, accepted_at TEXT NOT NULL, PRIMARY KEY (user_id, slug)))",
           R"(CREATE TABLE sessions (
                id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                refresh_hash TEXT NOT NULL UNIQUE, device_label TEXT, user_agent TEXT, ip_address TEXT,
                created_at TEXT NOT NULL, last_seen_at TEXT NOT NULL, expires_at TEXT NOT NULL,
                revoked_at TEXT))",
           R"(CREATE TABLE handoff_codes (
                code_hash TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                expires_at TEXT NOT NULL, used_at TEXT))",
           R"(CREATE TABLE servers (
                id TEXT PRIMARY KEY, name TEXT NOT NULL, owner_id TEXT NOT NULL REFERENCES users(id),
                icon_key TEXT, background_key TEXT, vanity_code TEXT UNIQUE, created_at TEXT NOT NULL))",
           R"(CREATE TABLE roles (
                id TEXT PRIMARY KEY, server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                name TEXT NOT NULL, color_hex TEXT, permissions TEXT NOT NULL DEFAULT '',
                position INTEGER NOT NULL, is_default INTEGER NOT NULL DEFAULT 0,
                display_separately INTEGER NOT NULL DEFAULT 0, mentionable INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL))",
           R"(CREATE TABLE members (
                server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, nickname TEXT,
                joined_at TEXT NOT NULL, is_muted INTEGER NOT NULL DEFAULT 0,
                is_text_muted INTEGER NOT NULL DEFAULT 0, timed_out_until TEXT,
                mentions_enabled INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (server_id, user_id)))",
           R"(CREATE TABLE member_roles (
                server_id TEXT NOT NULL, user_id TEXT NOT NULL,
                role_id TEXT NOT NULL REFERENCES roles(id) ON DELETE CASCADE,
                PRIMARY KEY (server_id, user_id, role_id),
                FOREIGN KEY (server_id, user_id) REFERENCES members(server_id, user_id) ON DELETE CASCADE))",
           R"(CREATE TABLE categories (
                id TEXT PRIMARY KEY, server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                name TEXT NOT NULL, position INTEGER NOT NULL))",
           R"(CREATE TABLE channels (
                id TEXT PRIMARY KEY, server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                category_id TEXT REFERENCES categories(id) ON DELETE SET NULL, name TEXT NOT NULL,
                type TEXT NOT NULL, topic TEXT, position INTEGER NOT NULL,
                slowmode_seconds INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL))",
           R"(CREATE TABLE overwrites (
                id TEXT PRIMARY KEY, server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                scope_type TEXT NOT NULL, scope_id TEXT NOT NULL, target_type TEXT NOT NULL,
                target_role_id TEXT, target_user_id TEXT, allow_permissions TEXT NOT NULL DEFAULT '',
                deny_permissions TEXT NOT NULL DEFAULT ''))",
           "CREATE INDEX overwrites_scope ON overwrites(scope_type, scope_id)",
           R"(CREATE TABLE invites (
                id TEXT PRIMARY KEY, server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                code TEXT NOT NULL UNIQUE, creator_id TEXT NOT NULL REFERENCES users(id),
                expires_at TEXT, max_uses INTEGER, use_count INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL))",
           R"(CREATE TABLE bans (
                id TEXT PRIMARY KEY, server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                user_id TEXT NOT NULL REFERENCES users(id), actor_id TEXT NOT NULL REFERENCES users(id),
                reason TEXT, is_active INTEGER NOT NULL DEFAULT 1, created_at TEXT NOT NULL,
                lifted_at TEXT))",
           R"(CREATE TABLE uploads (
                object_key TEXT PRIMARY KEY, owner_id TEXT NOT NULL REFERENCES users(id),
                purpose TEXT NOT NULL, scope_id TEXT, file_name TEXT NOT NULL, content_type TEXT NOT NULL,
                max_size INTEGER NOT NULL, stored_size INTEGER, expires_at TEXT NOT NULL,
                consumed INTEGER NOT NULL DEFAULT 0, created_at TEXT NOT NULL))",
           R"(CREATE TABLE messages (
                seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE,
                channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
                author_id TEXT NOT NULL REFERENCES users(id), content TEXT NOT NULL,
                created_at TEXT NOT NULL, edited_at TEXT, pinned_at TEXT,
                is_deleted INTEGER NOT NULL DEFAULT 0, reply_to_id TEXT, forwarded_channel_name TEXT,
                forwarded_author_name TEXT, link_preview TEXT, suppress_link_preview INTEGER NOT NULL DEFAULT 0))",
           "CREATE INDEX messages_channel ON messages(channel_id, seq)",
           R"(CREATE TABLE message_revisions (
                id TEXT PRIMARY KEY, message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
                content TEXT NOT NULL, captured_at TEXT NOT NULL))",
           R"(CREATE TABLE attachments (
                id TEXT PRIMARY KEY, message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
                object_key TEXT NOT NULL, file_name TEXT NOT NULL, content_type TEXT NOT NULL,
                size_bytes INTEGER NOT NULL, position INTEGER NOT NULL))",
           R"(CREATE TABLE reactions (
                message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
                user_id TEXT NOT NULL REFERENCES users(id), emoji_key TEXT NOT NULL,
                created_at TEXT NOT NULL, PRIMARY KEY (message_id, user_id, emoji_key)))",
           R"(CREATE TABLE polls (
                id TEXT PRIMARY KEY, message_id TEXT NOT NULL UNIQUE REFERENCES messages(id) ON DELETE CASCADE,
                question TEXT NOT NULL, multiple_choice INTEGER NOT NULL, closes_at TEXT))",
           R"(CREATE TABLE poll_options (
                id TEXT PRIMARY KEY, poll_id TEXT NOT NULL REFERENCES polls(id) ON DELETE CASCADE,
                label TEXT NOT NULL, position INTEGER NOT NULL))",
           R"(CREATE TABLE poll_votes (
                poll_id TEXT NOT NULL REFERENCES polls(id) ON DELETE CASCADE,
                option_id TEXT NOT NULL REFERENCES poll_options(id) ON DELETE CASCADE,
                user_id TEXT NOT NULL, PRIMARY KEY (option_id, user_id)))",
           R"(CREATE TABLE reports (
                id TEXT PRIMARY KEY, message_id TEXT NOT NULL, reporter_id TEXT NOT NULL, reason TEXT,
                created_at TEXT NOT NULL, UNIQUE (message_id, reporter_id)))",
           R"(CREATE TABLE read_states (
                user_id TEXT NOT NULL, channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
                last_read_message_id TEXT, last_read_at TEXT, PRIMARY KEY (user_id, channel_id)))",
           R"(CREATE TABLE channel_preferences (
                user_id TEXT NOT NULL, channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
                notification_level TEXT NOT NULL DEFAULT 'Default', muted_until TEXT,
                PRIMARY KEY (user_id, channel_id)))",
           R"(CREATE TABLE notifications (
                id TEXT PRIMARY KEY, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                type TEXT NOT NULL, server_id TEXT, channel_id TEXT, message_id TEXT, actor_id TEXT,
                title TEXT NOT NULL, body TEXT NOT NULL, is_read INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL, read_at TEXT))",
           "CREATE INDEX notifications_user ON notifications(user_id, is_read)",
           R"(CREATE TABLE emojis (
                id TEXT PRIMARY KEY, server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                name TEXT NOT NULL, object_key TEXT NOT NULL, is_animated INTEGER NOT NULL DEFAULT 0,
                created_at TEXT NOT NULL))",
           R"(CREATE TABLE user_notes (
                owner_id TEXT NOT NULL, target_id TEXT NOT NULL, content TEXT NOT NULL,
                PRIMARY KEY (owner_id, target_id)))",
           R"(CREATE TABLE bot_commands (
                id TEXT PRIMARY KEY, server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                bot_user_id TEXT NOT NULL REFERENCES users(id), name TEXT NOT NULL,
                description TEXT NOT NULL, options TEXT NOT NULL DEFAULT '[]'))",
           R"(CREATE TABLE conversations (
                id TEXT PRIMARY KEY, type TEXT NOT NULL, name TEXT, owner_id TEXT,
                created_at TEXT NOT NULL, updated_at TEXT NOT NULL))",
           R"(CREATE TABLE conversation_members (
                conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
                user_id TEXT NOT NULL REFERENCES users(id), PRIMARY KEY (conversation_id, user_id)))",
       }},
      {2,
       {
           R"(CREATE TABLE friendships (
                id TEXT PRIMARY KEY, pair_key TEXT NOT NULL UNIQUE,
                requester_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                addressee_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                status TEXT NOT NULL, created_at TEXT NOT NULL, responded_at TEXT))",
           R"(CREATE TABLE blocks (
                blocker_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                blocked_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
                created_at TEXT NOT NULL, PRIMARY KEY (blocker_id, blocked_id)))",
           "ALTER TABLE conversations ADD COLUMN direct_key TEXT",
           "CREATE UNIQUE INDEX conversations_direct ON conversations(direct_key)",
           "ALTER TABLE conversation_members ADD COLUMN joined_at TEXT",
           R"(CREATE TABLE conversation_messages (
                seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT NOT NULL UNIQUE,
                conversation_id TEXT NOT NULL REFERENCES conversations(id) ON DELETE CASCADE,
                author_id TEXT NOT NULL REFERENCES users(id), content TEXT NOT NULL,
                created_at TEXT NOT NULL, edited_at TEXT, is_deleted INTEGER NOT NULL DEFAULT 0,
                link_preview TEXT, suppress_link_preview INTEGER NOT NULL DEFAULT 0))",
           "CREATE INDEX conversation_messages_seq ON conversation_messages(conversation_id, seq)",
           R"(CREATE TABLE conversation_reactions (
                message_id TEXT NOT NULL REFERENCES conversation_messages(id) ON DELETE CASCADE,
                user_id TEXT NOT NULL REFERENCES users(id), emoji_key TEXT NOT NULL,
                created_at TEXT NOT NULL, PRIMARY KEY (message_id, user_id, emoji_key)))",
           R"(CREATE TABLE conversation_reports (
                id TEXT PRIMARY KEY, message_id TEXT NOT NULL, reporter_id TEXT NOT NULL, reason TEXT,
                created_at TEXT NOT NULL, UNIQUE (message_id, reporter_id)))",
           "ALTER TABLE notifications ADD COLUMN friendship_id TEXT",
           "ALTER TABLE notifications ADD COLUMN conversation_id TEXT",
           "ALTER TABLE notifications ADD COLUMN conversation_message_id TEXT",
           "CREATE INDEX notifications_created ON notifications(user_id, created_at)",
           // Older rows used short type names; the client reads the full ones.
           "UPDATE notifications SET type = 'user_tagged' WHERE type = 'mention'",
           "UPDATE notifications SET type = 'reply_received' WHERE type = 'reply'",
           R"(CREATE TABLE moderation_logs (
                id TEXT PRIMARY KEY, server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                action_type TEXT NOT NULL, actor_id TEXT NOT NULL REFERENCES users(id),
                target_id TEXT NOT NULL REFERENCES users(id), reason TEXT, created_at TEXT NOT NULL))",
           "CREATE INDEX moderation_logs_server ON moderation_logs(server_id, created_at)",
           R"(CREATE TABLE reaction_role_bindings (
                id TEXT PRIMARY KEY, server_id TEXT NOT NULL REFERENCES servers(id) ON DELETE CASCADE,
                channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
                message_id TEXT NOT NULL REFERENCES messages(id) ON DELETE CASCADE,
                emoji_key TEXT NOT NULL, role_id TEXT NOT NULL REFERENCES roles(id) ON DELETE CASCADE,
                created_at TEXT NOT NULL, UNIQUE (message_id, emoji_key)))",
           R"(CREATE TABLE command_interactions (
                id TEXT PRIMARY KEY, command_id TEXT NOT NULL REFERENCES bot_commands(id) ON DELETE CASCADE,
                channel_id TEXT NOT NULL REFERENCES channels(id) ON DELETE CASCADE,
                user_id TEXT NOT NULL REFERENCES users(id), raw_input TEXT NOT NULL,
                arguments TEXT NOT NULL, created_at TEXT NOT NULL))",
           "ALTER TABLE users ADD COLUMN platform_revoked_at TEXT",
           "CREATE INDEX bans_server_user ON bans(server_id, user_id)",
       }},
      {3,
       {
           // Refresh tokens already rotated away: one presented again gives the theft away.
           R"(CREATE TABLE spent_refresh_tokens (
                hash TEXT PRIMARY KEY,
                session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE))",
       }},
  };
  // The list is built on the first call and lives until the program ends, so callers may keep
  // references into it, as the loop in migrate() does.
  return list;
}

} // namespace

// Reads the number from the list rather than from a database, so it tells what this build can
// migrate to, not what a given file has reached. With the present list it returns 3.
int latestSchemaVersion() {
  // last() needs a non-empty list and gives the highest version only while the entries are in
  // ascending order.
  return migrations().last().version;
}

// Can be called on a new, partly migrated or current database. On a file at version 1, current is
// 1, so version 1 is skipped and versions 2 and 3 run in separate transactions. If version 3 then
// fails, the ApiError leaves this function, version 2 stays recorded, and the next call resumes at
// 3. On a current database the loop finds nothing to run.
void migrate(Database& db) {
  // The bookkeeping table cannot be part of a numbered step, because the query below needs it to
  // find out which steps have run. IF NOT EXISTS makes this harmless on later calls.
  db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, "
                         "applied_at TEXT NOT NULL)"));
  // MAX over an empty table yields one row holding NULL, which COALESCE turns into 0, below the
  // first version. Only the highest number counts: a step inserted later with a lower number would
  // be skipped on databases already past it. A database with a number above the end of the list
  // passes through unchanged and without an error.
  const int current =
      db.scalar(QStringLiteral("SELECT COALESCE(MAX(version), 0) FROM schema_migrations")).toInt();
  // Later steps build on earlier ones: version 2 alters the users, notifications and conversations
  // tables that version 1 creates, and the table of version 3 references sessions.
  for (const Migration& m : migrations()) {
    // current is read once before the loop and is not updated, which works because the list holds
    // distinct, ascending versions.
    if (m.version <= current)
      continue;
    Transaction tx(db);
    // A failing statement throws out of the loop, and the destructor of tx then rolls back what
    // this version had already done.
    for (const QString& sql : m.statements)
      db.exec(sql);
    // Written in the same transaction as the statements. Recorded before them on its own, a failed
    // step would be skipped for good; recorded after a separate commit, a crash in between would
    // make the next start run CREATE TABLE again and fail because the table exists.
    db.exec(QStringLiteral("INSERT INTO schema_migrations (version, applied_at) VALUES (?, ?)"),
            {m.version, nowIso()});
    // Needed on the success path, because leaving the scope without it rolls the step back.
    tx.commit();
    // Logged after the commit, so the line appears only for a version that is really stored.
    qInfo().noquote() << "[db] schema migrated to version" << m.version;
  }
}

} // namespace murmela::service
