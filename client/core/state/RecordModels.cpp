/*
 * Turns API records into the two forms QML can read: variant maps for single records, and keyed
 * list models whose roles expose the fields of each row. The maps nest, so a message carries its
 * reply, poll, link preview, attachments and reactions as maps and lists. The message model uses
 * the same converters for its nested roles, so both forms give those parts the same shape. Keys
 * and role names are plain strings that QML looks up at run time, so a renamed one is not caught
 * by the C++ compiler.
 */
#include "RecordModels.h"

namespace murmela {

namespace {
// An absent value becomes an invalid QVariant, which QML sees as undefined. A present but empty
// string stays a string, so a view can tell the two apart.
template <typename V> QVariant opt(const std::optional<V>& value) {
  return value ? QVariant::fromValue(*value) : QVariant();
}
// The same rule for a nested record, which needs a toVariantMap overload for its type.
template <typename R> QVariant optMap(const std::optional<R>& value) {
  return value ? QVariant(toVariantMap(*value)) : QVariant();
}
} // namespace

// The keys match the role names in newServerModel, so a view can read a server the same way from a
// map or from a row. A field added to one belongs in the other too.
QVariantMap toVariantMap(const Server& s) {
  return {{"id", s.id},
          {"name", s.name},
          {"iconUrl", opt(s.iconUrl)},
          {"backgroundUrl", opt(s.backgroundUrl)},
          {"ownerId", s.ownerId},
          {"createdAt", s.createdAt},
          {"memberCount", s.memberCount},
          {"vanityCode", opt(s.vanityCode)},
          {"currentUserPermissions", s.currentUserPermissions}};
}

// Keys follow newChannelModel. The category and the topic are undefined when the channel has none.
QVariantMap toVariantMap(const Channel& c) {
  return {{"id", c.id},
          {"serverId", c.serverId},
          {"categoryId", opt(c.categoryId)},
          {"name", c.name},
          {"type", c.type},
          {"topic", opt(c.topic)},
          {"position", c.position},
          {"slowmodeSeconds", c.slowmodeSeconds},
          {"effectivePermissions", c.effectivePermissions},
          {"currentUserPermissions", c.currentUserPermissions}};
}

// A member is identified by userId and there is no "id" key, in line with the key of
// newMemberModel.
QVariantMap toVariantMap(const Member& m) {
  return {{"userId", m.userId},
          {"username", m.username},
          {"displayName", m.displayName},
          {"nickname", opt(m.nickname)},
          {"avatarUrl", opt(m.avatarUrl)},
          {"status", m.status},
          {"roleIds", m.roleIds},
          {"isMuted", m.isMuted},
          {"isTextMuted", m.isTextMuted},
          {"timedOutUntil", opt(m.timedOutUntil)},
          {"mentionsEnabled", m.mentionsEnabled},
          {"isBot", m.isBot},
          {"joinedAt", m.joinedAt}};
}

// Describes the quoted message only by author, content and deleted flag; the map carries no
// message id to look it up by.
QVariantMap toVariantMap(const ReplyReference& r) {
  return {{"authorId", r.authorId},
          {"authorDisplayName", r.authorDisplayName},
          {"authorAvatarUrl", opt(r.authorAvatarUrl)},
          {"content", r.content},
          {"isDeleted", r.isDeleted}};
}

// No field here goes through opt, so QML finds a value under every key.
QVariantMap toVariantMap(const Attachment& a) {
  return {{"id", a.id},
          {"fileName", a.fileName},
          {"contentType", a.contentType},
          {"sizeBytes", a.sizeBytes},
          {"isImage", a.isImage},
          {"url", a.url}};
}

QVariantMap toVariantMap(const Reaction& r) {
  // Stays invalid unless the reaction has a custom emoji, so a view can test customEmoji before
  // reading its name or image.
  QVariant custom;
  if (r.customEmoji)
    custom = QVariantMap{
        {"id", r.customEmoji->id}, {"name", r.customEmoji->name}, {"imageUrl", r.customEmoji->imageUrl}};
  return {{"key", r.key},          {"kind", r.kind},   {"unicodeEmoji", opt(r.unicodeEmoji)},
          {"customEmoji", custom}, {"count", r.count}, {"reactedByCurrentUser", r.reactedByCurrentUser}};
}

// The options keep the order of the record, and each carries its own vote count and whether the
// current user chose it.
QVariantMap toVariantMap(const Poll& p) {
  QVariantList options;
  for (const PollOption& o : p.options)
    options.append(QVariantMap{{"id", o.id},
                               {"label", o.label},
                               {"voteCount", o.voteCount},
                               {"votedByCurrentUser", o.votedByCurrentUser}});
  return {{"question", p.question}, {"multipleChoice", p.multipleChoice}, {"closesAt", opt(p.closesAt)},
          {"isClosed", p.isClosed}, {"totalVoters", p.totalVoters},       {"options", options}};
}

// Only the image is passed as optional; the texts are handed over as they are, even when empty.
QVariantMap toVariantMap(const LinkPreview& l) {
  return {{"url", l.url},
          {"siteName", l.siteName},
          {"title", l.title},
          {"description", l.description},
          {"imageUrl", opt(l.imageUrl)}};
}

// Keeps the order. No attachments give an empty list and not undefined, so QML can read its length
// without a check.
QVariantList toVariantList(const QList<Attachment>& attachments) {
  QVariantList list;
  for (const Attachment& a : attachments)
    list.append(toVariantMap(a));
  return list;
}

// Keeps the order in which the record lists the reactions, and gives an empty list when there are
// none.
QVariantList toVariantList(const QList<Reaction>& reactions) {
  QVariantList list;
  for (const Reaction& r : reactions)
    list.append(toVariantMap(r));
  return list;
}

QVariantMap toVariantMap(const Message& m) {
  // Built by hand, as the forward source is exposed with just these two fields. It stays undefined
  // for a message that was not forwarded.
  QVariant forwarded;
  if (m.forwardedFrom)
    forwarded = QVariantMap{{"channelName", m.forwardedFrom->channelName},
                            {"authorDisplayName", m.forwardedFrom->authorDisplayName}};
  // Keys are the same as the roles of newMessageModel, so code written for a row also works on
  // this map. Changes to either list need to be made in both.
  return {{"id", m.id},
          {"channelId", m.channelId},
          {"conversationId", m.conversationId},
          {"authorId", m.authorId},
          {"authorDisplayName", m.authorDisplayName},
          {"authorAvatarUrl", opt(m.authorAvatarUrl)},
          {"authorUsername", m.authorUsername},
          {"content", m.content},
          {"createdAt", m.createdAt},
          {"editedAt", opt(m.editedAt)},
          {"pinnedAt", opt(m.pinnedAt)},
          {"isDeleted", m.isDeleted},
          {"replyTo", optMap(m.replyTo)},
          {"forwardedFrom", forwarded},
          {"poll", optMap(m.poll)},
          {"linkPreview", optMap(m.linkPreview)},
          {"attachments", toVariantList(m.attachments)},
          {"reactions", toVariantList(m.reactions)}};
}

// Creates an empty model with its roles set up and hands it to the given parent. The first
// argument picks the key that identifies a row, here the server id, so ids must be unique within
// the list.
KeyedListModel<Server>* newServerModel(QObject* parent) {
  auto* model = new KeyedListModel<Server>([](const Server& s) { return s.id; }, parent);
  model->addRole("id", &Server::id)
      .addRole("name", &Server::name)
      .addRole("iconUrl", &Server::iconUrl)
      .addRole("backgroundUrl", &Server::backgroundUrl)
      .addRole("ownerId", &Server::ownerId)
      .addRole("createdAt", &Server::createdAt)
      .addRole("memberCount", &Server::memberCount)
      .addRole("vanityCode", &Server::vanityCode)
      .addRole("currentUserPermissions", &Server::currentUserPermissions);
  return model;
}

// Position is only exposed as a role; nothing here sorts by it, so the rows stand in the order in
// which they are supplied.
KeyedListModel<Category>* newCategoryModel(QObject* parent) {
  auto* model = new KeyedListModel<Category>([](const Category& c) { return c.id; }, parent);
  model->addRole("id", &Category::id)
      .addRole("serverId", &Category::serverId)
      .addRole("name", &Category::name)
      .addRole("position", &Category::position);
  return model;
}

// Keyed by channel id alone. The server and category are ordinary roles, so a view has to group by
// them itself.
KeyedListModel<Channel>* newChannelModel(QObject* parent) {
  auto* model = new KeyedListModel<Channel>([](const Channel& c) { return c.id; }, parent);
  model->addRole("id", &Channel::id)
      .addRole("serverId", &Channel::serverId)
      .addRole("categoryId", &Channel::categoryId)
      .addRole("name", &Channel::name)
      .addRole("type", &Channel::type)
      .addRole("topic", &Channel::topic)
      .addRole("position", &Channel::position)
      .addRole("slowmodeSeconds", &Channel::slowmodeSeconds)
      .addRole("effectivePermissions", &Channel::effectivePermissions)
      .addRole("currentUserPermissions", &Channel::currentUserPermissions);
  return model;
}

// Keyed by userId, which identifies a person but not a server, so one model can hold the members
// of a single server only.
KeyedListModel<Member>* newMemberModel(QObject* parent) {
  auto* model = new KeyedListModel<Member>([](const Member& m) { return m.userId; }, parent);
  model->addRole("userId", &Member::userId)
      .addRole("username", &Member::username)
      .addRole("displayName", &Member::displayName)
      .addRole("nickname", &Member::nickname)
      .addRole("avatarUrl", &Member::avatarUrl)
      .addRole("status", &Member::status)
      .addRole("roleIds", &Member::roleIds)
      .addRole("isMuted", &Member::isMuted)
      .addRole("isTextMuted", &Member::isTextMuted)
      .addRole("timedOutUntil", &Member::timedOutUntil)
      .addRole("mentionsEnabled", &Member::mentionsEnabled)
      .addRole("isBot", &Member::isBot)
      .addRole("joinedAt", &Member::joinedAt);
  return model;
}

// The colour and the permissions are passed on as the record holds them, without conversion.
KeyedListModel<Role>* newRoleModel(QObject* parent) {
  auto* model = new KeyedListModel<Role>([](const Role& r) { return r.id; }, parent);
  model->addRole("id", &Role::id)
      .addRole("name", &Role::name)
      .addRole("colorHex", &Role::colorHex)
      .addRole("permissions", &Role::permissions)
      .addRole("position", &Role::position)
      .addRole("isSystemDefault", &Role::isSystemDefault)
      .addRole("displaySeparately", &Role::displaySeparately)
      .addRole("mentionable", &Role::mentionable)
      .addRole("memberCount", &Role::memberCount);
  return model;
}

// Plain fields are given as member pointers; the options need a function, because their record
// type has to be turned into maps first.
KeyedListModel<Command>* newCommandModel(QObject* parent) {
  auto* model = new KeyedListModel<Command>([](const Command& c) { return c.id; }, parent);
  model->addRole("id", &Command::id)
      .addRole("name", &Command::name)
      .addRole("description", &Command::description)
      .addRole("botDisplayName", &Command::botDisplayName)
      .addRole("botAvatarUrl", &Command::botAvatarUrl)
      .addRole("options", [](const Command& c) {
        // Each option becomes a map with its name and whether it is required. A command without
        // options gives an empty list.
        QVariantList options;
        for (const CommandOption& o : c.options)
          options.append(QVariantMap{{"name", o.name}, {"required", o.required}});
        return QVariant(options);
      });
  return model;
}

// The same fields as the message map, one role each, so a delegate can bind to a single part.
// Simple fields use member pointers, while nested records and lists go through the converters
// above.
KeyedListModel<Message>* newMessageModel(QObject* parent) {
  auto* model = new KeyedListModel<Message>([](const Message& m) { return m.id; }, parent);
  model->addRole("id", &Message::id)
      .addRole("channelId", &Message::channelId)
      .addRole("conversationId", &Message::conversationId)
      .addRole("authorId", &Message::authorId)
      .addRole("authorDisplayName", &Message::authorDisplayName)
      .addRole("authorAvatarUrl", &Message::authorAvatarUrl)
      .addRole("authorUsername", &Message::authorUsername)
      .addRole("content", &Message::content)
      .addRole("createdAt", &Message::createdAt)
      .addRole("editedAt", &Message::editedAt)
      .addRole("pinnedAt", &Message::pinnedAt)
      .addRole("isDeleted", &Message::isDeleted)
      .addRole("replyTo", [](const Message& m) { return optMap(m.replyTo); })
      .addRole("forwardedFrom",
               [](const Message& m) {
                 // The same two keys as in the message map, and undefined when the message was not
                 // forwarded.
                 return m.forwardedFrom
                            ? QVariant(QVariantMap{{"channelName", m.forwardedFrom->channelName},
                                                   {"authorDisplayName", m.forwardedFrom->authorDisplayName}})
                            : QVariant();
               })
      .addRole("poll", [](const Message& m) { return optMap(m.poll); })
      .addRole("linkPreview", [](const Message& m) { return optMap(m.linkPreview); })
      .addRole("attachments", [](const Message& m) { return QVariant(toVariantList(m.attachments)); })
      .addRole("reactions", [](const Message& m) { return QVariant(toVariantList(m.reactions)); });
  return model;
}

} // namespace murmela
