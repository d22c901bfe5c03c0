#pragma once

#include "KeyedModelMap.h"
#include "core/api/ServerRecords.h"

#include <QObject>
#include <QQmlEngine>

#include <optional>

namespace murmela {

struct MemberDirectoryState {
  std::optional<QString> nextCursor;
  bool loading = false;
  bool operator==(const MemberDirectoryState&) const = default;
};

// A user's new public profile as it reaches member entries: the name and picture always, the username
// only when it was given.
struct MemberProfilePatch {
  QString displayName;
  std::optional<QString> avatarUrl;
  std::optional<QString> username;
};

// The servers the user belongs to, what has been loaded of each opened server (categories, channels,
// members, the paged member directory, roles, bot commands) and which server and channel are shown.
// Per-server lists are absent until the server is loaded. Ids are empty texts where they are null.
// Every operation notifies only when it changed something.
class ServerStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(murmela::KeyedListModelBase* servers READ serversModel CONSTANT)
  Q_PROPERTY(QString activeServerId READ activeServerId NOTIFY activeServerIdChanged)
  Q_PROPERTY(QString activeChannelId READ activeChannelId NOTIFY activeChannelIdChanged)
  Q_PROPERTY(QString activeTextChannelId READ activeTextChannelId NOTIFY activeTextChannelIdChanged)
public:
  // No default constructor: QML would build its own instance instead of calling create().
  explicit ServerStore(QObject* parent);
  static ServerStore* create(QQmlEngine* qml, QJSEngine* js);

  KeyedListModelBase* serversModel() const { return m_servers; }
  const QList<Server>& servers() const { return m_servers->items(); }
  const Server* server(const QString& serverId) const { return m_servers->find(serverId); }
  QString activeServerId() const { return m_activeServerId; }
  QString activeChannelId() const { return m_activeChannelId; }
  QString activeTextChannelId() const { return m_activeTextChannelId; }

  bool hasCategories(const QString& serverId) const { return m_categories.has(serverId); }
  bool hasChannels(const QString& serverId) const { return m_channels.has(serverId); }
  bool hasMembers(const QString& serverId) const { return m_members.has(serverId); }
  QList<Category> categories(const QString& serverId) const { return m_categories.items(serverId); }
  QList<Channel> channels(const QString& serverId) const { return m_channels.items(serverId); }
  QList<Member> members(const QString& serverId) const { return m_members.items(serverId); }
  QList<Member> memberDirectory(const QString& serverId) const { return m_directory.items(serverId); }
  std::optional<MemberDirectoryState> memberDirectoryState(const QString& serverId) const;
  QList<Role> roles(const QString& serverId) const { return m_roles.items(serverId); }
  QList<Command> commands(const QString& serverId) const { return m_commands.items(serverId); }
  // The first channel of type text in the server's loaded list, or empty.
  QString firstTextChannelId(const QString& serverId) const;

  // The per-server lists for views; a server not loaded yet gives an empty list that fills when it is.
  Q_INVOKABLE murmela::KeyedListModelBase* categoriesModel(const QString& serverId);
  Q_INVOKABLE murmela::KeyedListModelBase* channelsModel(const QString& serverId);
  Q_INVOKABLE murmela::KeyedListModelBase* membersModel(const QString& serverId);
  Q_INVOKABLE murmela::KeyedListModelBase* memberDirectoryModel(const QString& serverId);
  Q_INVOKABLE murmela::KeyedListModelBase* rolesModel(const QString& serverId);
  Q_INVOKABLE murmela::KeyedListModelBase* commandsModel(const QString& serverId);
  // {nextCursor (null when none), loading}, or an empty map when nothing was loaded.
  Q_INVOKABLE QVariantMap memberDirectoryStateFor(const QString& serverId) const;
  Q_INVOKABLE QVariantMap serverById(const QString& serverId) const { return m_servers->getByKey(serverId); }

  void setServers(const QList<Server>& servers);
  void addServer(const Server& server);
  // A server that is not listed is not added.
  void updateServer(const Server& server);
  // Drops the server and everything loaded for it; clears the selection when it was the active one.
  void removeServer(const QString& serverId);
  // Selects the server and its first text channel (none when its channels are not loaded).
  void setActiveServer(const QString& serverId);
  void setActiveChannel(const QString& channelId);
  void setActiveTextChannel(const QString& channelId);

  void setCategories(const QString& serverId, const QList<Category>& categories);
  void setChannels(const QString& serverId, const QList<Channel>& channels);
  void setMembers(const QString& serverId, const QList<Member>& members);
  void setRoles(const QString& serverId, const QList<Role>& roles);
  void setCommands(const QString& serverId, const QList<Command>& commands);
  // Append to the list of the record's server, which is made present when it was not.
  void addCategory(const Category& category);
  void addChannel(const Channel& channel);

  void setMemberDirectoryPage(const QString& serverId, const MemberDirectoryPage& page);
  // A member already listed is replaced in place; new ones are appended in page order.
  void appendMemberDirectoryPage(const QString& serverId, const MemberDirectoryPage& page);
  void setMemberDirectoryLoading(const QString& serverId, bool loading);

  // Change that member's entry in the server's member list and directory.
  void updateMemberRoles(const QString& serverId, const QString& userId, const QStringList& roleIds);
  void updateMemberMute(const QString& serverId, const QString& userId, bool isMuted);
  void updateMemberTextMute(const QString& serverId, const QString& userId, bool isTextMuted);
  void updateMemberTimeout(const QString& serverId, const QString& userId,
                           const std::optional<QString>& timedOutUntil);
  void updateMemberMentionsEnabled(const QString& serverId, const QString& userId, bool mentionsEnabled);
  // Change the user's entries in every server.
  void updateMemberStatus(const QString& userId, const QString& status);
  // The nickname stays: it belongs to the server, not to the profile.
  void updateMemberProfile(const QString& userId, const MemberProfilePatch& patch);

  void reset();

Q_SIGNALS:
  void serversChanged();
  void activeServerIdChanged();
  void activeChannelIdChanged();
  void activeTextChannelIdChanged();
  void categoriesChanged(const QString& serverId);
  void channelsChanged(const QString& serverId);
  void membersChanged(const QString& serverId);
  void memberDirectoryChanged(const QString& serverId);
  void memberDirectoryStateChanged(const QString& serverId);
  void rolesChanged(const QString& serverId);
  void commandsChanged(const QString& serverId);
  // The server left the list (before the selection is cleared).
  void serverRemoved(const QString& serverId);

private:
  void setSelection(const QString& serverId, const QString& channelId, const QString& textChannelId);
  void setDirectoryState(const QString& serverId, const MemberDirectoryState& state);
  void updateMember(const QString& serverId, const QString& userId,
                    const std::function<void(Member&)>& change);

  KeyedListModel<Server>* m_servers;
  KeyedModelMap<Category> m_categories;
  KeyedModelMap<Channel> m_channels;
  KeyedModelMap<Member> m_members;
  KeyedModelMap<Member> m_directory;
  QHash<QString, MemberDirectoryState> m_directoryState;
  KeyedModelMap<Role> m_roles;
  KeyedModelMap<Command> m_commands;
  QString m_activeServerId;
  QString m_activeChannelId;
  QString m_activeTextChannelId;
};

} // namespace murmela
