#pragma once

#include "Access.h"

#include <QJsonArray>
#include <QJsonObject>

namespace murmela::service {

// Service records as the client reads them.
QJsonValue nullable(const QVariant& v);
QJsonValue nullableText(const QVariant& v); // empty text → null
QString mediaUrl(const ServiceContext& ctx, const QString& objectKey);
QString attachmentUrl(const ServiceContext& ctx, const QString& objectKey);
QString presenceOf(const ServiceContext& ctx, const QString& userId, const QString& storedStatus);

QJsonObject userJson(const ServiceContext& ctx, const Row& user);
QJsonObject serverJson(ServiceContext& ctx, const ServerScope& scope);
QJsonObject categoryJson(const Row& category);
QJsonObject channelJson(const Row& channel, const PermissionSet& permissions);
QJsonObject roleJson(Database& db, const Row& role);
QJsonObject memberJson(const ServiceContext& ctx, const Row& memberWithUser, const QStringList& roleIds);
// Members of a server ordered by join time then user id; `afterUserId` continues a page.
QJsonArray membersJson(ServiceContext& ctx, const QString& serverId, int limit = -1,
                       const QString& after = {});
QJsonObject messageJson(ServiceContext& ctx, const Row& message, const QString& viewerId);
enum class ReactionTable { Channel, Conversation };
QJsonArray reactionsJson(ServiceContext& ctx, const QString& messageId, const QString& viewerId,
                         ReactionTable table = ReactionTable::Channel);
// The stored emoji key of a reaction record made by reactionsJson.
QString storedReactionKey(const QJsonObject& reaction);
QJsonObject customEmojiJson(ServiceContext& ctx, const QString& emojiId);
// A server's custom emoji as listed: `e` is a row of emojis with the server's name as `server_name`;
// `external` marks one from another server than the one asked about.
QJsonObject emojiJson(ServiceContext& ctx, const Row& e, bool external);
std::optional<Row> loadMessageRow(Database& db, const QString& messageId);
QString messageSelect(); // SELECT of messages joined with their authors; append WHERE/ORDER

} // namespace murmela::service
