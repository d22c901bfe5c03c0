/*
 * Adds or removes member_roles rows for the bindings that match a reaction, then announces the
 * change once for the whole batch.
 */
#include "ReactionRoles.h"

#include "Access.h"
#include "Events.h"

namespace murmela::service {

void applyReactionRoles(ServiceContext& ctx, const QString& serverId, const QString& messageId,
                        const QString& emojiKey, const QString& userId, bool reacted) {
  bool changed = false;
  for (const Row& b :
       ctx.db.rows("SELECT role_id FROM reaction_role_bindings WHERE server_id = ? AND message_id = ? "
                   "AND emoji_key = ?",
                   {serverId, messageId, emojiKey})) {
    // Checked inside the loop, so a reaction without bindings costs no membership query.
    if (!isMember(ctx.db, serverId, userId))
      return;
    const QString sql =
        reacted ? "INSERT OR IGNORE INTO member_roles (server_id, user_id, role_id) VALUES (?, ?, ?)"
                : "DELETE FROM member_roles WHERE server_id = ? AND user_id = ? AND role_id = ?";
    // Granting a role already held affects 0 rows and so causes no event.
    changed |= ctx.db.exec(sql, {serverId, userId, b["role_id"]}).numRowsAffected() > 0;
  }
  if (changed)
    publishServerEvent(ctx, serverId, "ServerMembersChanged");
}

} // namespace murmela::service
