/*
 * Keeps the client's servers in memory: the server list, per-server lists under the server's id,
 * the paging state of the member directory and the three selected ids. Setters hand records to a
 * keyed model and raise the matching signal when the model reports a change. Edits to a single
 * member go through updateMember, because the member list and the directory hold separate entries
 * for the same user. The selection is stored apart from the lists, so replacing a server's
 * channels does not move it; whoever replaces them has to repair the selection.
 */
#include "ServerStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"
#include "RecordModels.h"

namespace murmela {

// The per-server maps take a factory function instead of a finished model, since one model is
// needed for each server. Members and directory share the factory but are separate maps, so
// filling one leaves the other as it was.
ServerStore::ServerStore(QObject* parent) :
    QObject(parent), m_servers(newServerModel(this)), m_categories(this, newCategoryModel),
    m_channels(this, newChannelModel), m_members(this, newMemberModel), m_directory(this, newMemberModel),
    m_roles(this, newRoleModel), m_commands(this, newCommandModel) {}

// QML receives the store that the client context already holds, so views and C++ code work on the
// same state.
ServerStore* ServerStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->servers());
}

// An absent result means that no state was recorded for the server, which differs from a recorded
// state without a cursor, where there is no further page.
std::optional<MemberDirectoryState> ServerStore::memberDirectoryState(const QString& serverId) const {
  const auto it = m_directoryState.find(serverId);
  if (it == m_directoryState.end())
    return std::nullopt;
  return *it;
}

// Takes the first match in list order and ignores other types: for a voice channel followed by two
// text channels it returns the second entry. An unloaded server and one without text channels both
// give an empty id.
QString ServerStore::firstTextChannelId(const QString& serverId) const {
  if (const auto* list = m_channels.loaded(serverId)) {
    for (const Channel& channel : list->items()) {
      if (channel.type == QLatin1String("text"))
        return channel.id;
    }
  }
  return {};
}

KeyedListModelBase* ServerStore::categoriesModel(const QString& serverId) {
  return m_categories.model(serverId);
}
KeyedListModelBase* ServerStore::channelsModel(const QString& serverId) {
  return m_channels.model(serverId);
}
KeyedListModelBase* ServerStore::membersModel(const QString& serverId) {
  return m_members.model(serverId);
}
KeyedListModelBase* ServerStore::memberDirectoryModel(const QString& serverId) {
  return m_directory.model(serverId);
}
KeyedListModelBase* ServerStore::rolesModel(const QString& serverId) {
  return m_roles.model(serverId);
}
KeyedListModelBase* ServerStore::commandsModel(const QString& serverId) {
  return m_commands.model(serverId);
}

QVariantMap ServerStore::memberDirectoryStateFor(const QString& serverId) const {
  const auto state = memberDirectoryState(serverId);
  if (!state)
    return {};
  // The key nextCursor is present even without a cursor; its value is then an invalid QVariant.
  return {{"nextCursor", state->nextCursor ? QVariant(*state->nextCursor) : QVariant()},
          {"loading", state->loading}};
}

void ServerStore::setServers(const QList<Server>& servers) {
  if (m_servers->setItems(servers))
    Q_EMIT serversChanged();
}

void ServerStore::addServer(const Server& server) {
  if (m_servers->append(server))
    Q_EMIT serversChanged();
}

void ServerStore::updateServer(const Server& server) {
  if (m_servers->replace(server))
    Q_EMIT serversChanged();
}

// Works in steps, each one removing data and then notifying, so a listener to categoriesChanged
// can still find the server's channels. The server entry itself goes last, after everything loaded
// for it.
void ServerStore::removeServer(const QString& serverId) {
  bool changed = false;
  // Takes the result of a removal that has already run, raises that list's signal if something was
  // there, and remembers it for serverRemoved below.
  auto drop = [&](bool removed, void (ServerStore::*signal)(const QString&)) {
    if (removed) {
      changed = true;
      Q_EMIT(this->*signal)(serverId);
    }
  };
  drop(m_categories.remove(serverId), &ServerStore::categoriesChanged);
  drop(m_channels.remove(serverId), &ServerStore::channelsChanged);
  drop(m_members.remove(serverId), &ServerStore::membersChanged);
  drop(m_directory.remove(serverId), &ServerStore::memberDirectoryChanged);
  drop(m_directoryState.remove(serverId), &ServerStore::memberDirectoryStateChanged);
  drop(m_roles.remove(serverId), &ServerStore::rolesChanged);
  drop(m_commands.remove(serverId), &ServerStore::commandsChanged);
  if (m_servers->remove(serverId)) {
    changed = true;
    Q_EMIT serversChanged();
  }
  // Sent also when the server was not listed but had loaded data, since either kind of removal
  // sets the flag.
  if (changed)
    Q_EMIT serverRemoved(serverId);
  // Compared only after the signals, so if a listener has already switched to another server, that
  // selection stays. The test for an empty id keeps a call without an id from matching the state
  // in which no server is selected.
  if (!serverId.isEmpty() && serverId == m_activeServerId)
    setSelection({}, {}, {});
}

// Both channel ids start at the same channel. The choice is made once from what is loaded now;
// channels that arrive later do not fill it in here.
void ServerStore::setActiveServer(const QString& serverId) {
  const QString first = firstTextChannelId(serverId);
  setSelection(serverId, first, first);
}

void ServerStore::setActiveChannel(const QString& channelId) {
  if (channelId == m_activeChannelId)
    return;
  m_activeChannelId = channelId;
  Q_EMIT activeChannelIdChanged();
}

void ServerStore::setActiveTextChannel(const QString& channelId) {
  if (channelId == m_activeTextChannelId)
    return;
  m_activeTextChannelId = channelId;
  Q_EMIT activeTextChannelIdChanged();
}

// All three fields take their values before anyone hears of the change, so an observer of one of them
// never sees the others half-way.
void ServerStore::setSelection(const QString& serverId, const QString& channelId,
                               const QString& textChannelId) {
  // The comparisons must come before the assignments, as afterwards each field would equal its new
  // value and no signal would be sent.
  const bool server = serverId != m_activeServerId;
  const bool channel = channelId != m_activeChannelId;
  const bool text = textChannelId != m_activeTextChannelId;
  m_activeServerId = serverId;
  m_activeChannelId = channelId;
  m_activeTextChannelId = textChannelId;
  if (server)
    Q_EMIT activeServerIdChanged();
  if (channel)
    Q_EMIT activeChannelIdChanged();
  if (text)
    Q_EMIT activeTextChannelIdChanged();
}

void ServerStore::setCategories(const QString& serverId, const QList<Category>& categories) {
  if (m_categories.set(serverId, categories))
    Q_EMIT categoriesChanged(serverId);
}

void ServerStore::setChannels(const QString& serverId, const QList<Channel>& channels) {
  if (m_channels.set(serverId, channels))
    Q_EMIT channelsChanged(serverId);
}

void ServerStore::setMembers(const QString& serverId, const QList<Member>& members) {
  if (m_members.set(serverId, members))
    Q_EMIT membersChanged(serverId);
}

void ServerStore::setRoles(const QString& serverId, const QList<Role>& roles) {
  if (m_roles.set(serverId, roles))
    Q_EMIT rolesChanged(serverId);
}

void ServerStore::setCommands(const QString& serverId, const QList<Command>& commands) {
  if (m_commands.set(serverId, commands))
    Q_EMIT commandsChanged(serverId);
}

// An append that adds nothing still notifies if ensure had to create the list, because the
// server's categories then went from absent to present. addChannel follows the same rule.
void ServerStore::addCategory(const Category& category) {
  bool created = false;
  const bool added = m_categories.ensure(category.serverId, &created)->append(category);
  if (added || created)
    Q_EMIT categoriesChanged(category.serverId);
}

void ServerStore::addChannel(const Channel& channel) {
  bool created = false;
  const bool added = m_channels.ensure(channel.serverId, &created)->append(channel);
  if (added || created)
    Q_EMIT channelsChanged(channel.serverId);
}

// Starts the directory over with this page. The members are in place before the state signal, so a
// listener that sees loading end finds the new list.
void ServerStore::setMemberDirectoryPage(const QString& serverId, const MemberDirectoryPage& page) {
  if (m_directory.set(serverId, page.members))
    Q_EMIT memberDirectoryChanged(serverId);
  setDirectoryState(serverId, {page.nextCursor, false});
}

// With u1 and u2 listed, a page of u2 and u5 replaces u2 where it stands and appends u5, giving
// u1, u2, u5. An empty page for a server without a directory still notifies, since ensure reports
// the new list through the changed flag.
void ServerStore::appendMemberDirectoryPage(const QString& serverId, const MemberDirectoryPage& page) {
  bool changed = false;
  auto* list = m_directory.ensure(serverId, &changed);
  QList<Member> fresh;
  for (const Member& member : page.members) {
    if (list->contains(member.userId))
      changed |= list->replace(member);
    else
      fresh.append(member);
  }
  changed |= list->appendAll(fresh) > 0;
  if (changed)
    Q_EMIT memberDirectoryChanged(serverId);
  setDirectoryState(serverId, {page.nextCursor, false});
}

// Keeps the stored cursor and changes the flag only. A server without a state starts from the
// default one, with no cursor, and so gets a state by this call.
void ServerStore::setMemberDirectoryLoading(const QString& serverId, bool loading) {
  MemberDirectoryState state = m_directoryState.value(serverId);
  state.loading = loading;
  setDirectoryState(serverId, state);
}

void ServerStore::setDirectoryState(const QString& serverId, const MemberDirectoryState& state) {
  const auto it = m_directoryState.find(serverId);
  if (it != m_directoryState.end() && *it == state)
    return;
  m_directoryState.insert(serverId, state);
  Q_EMIT memberDirectoryStateChanged(serverId);
}

// Looks only at lists that are loaded, so an update does not make an absent list present. The
// change can run twice, once for each list, and must therefore give the same result on both
// entries.
void ServerStore::updateMember(const QString& serverId, const QString& userId,
                               const std::function<void(Member&)>& change) {
  if (auto* list = m_members.loaded(serverId); list && list->update(userId, change))
    Q_EMIT membersChanged(serverId);
  if (auto* list = m_directory.loaded(serverId); list && list->update(userId, change))
    Q_EMIT memberDirectoryChanged(serverId);
}

void ServerStore::updateMemberRoles(const QString& serverId, const QString& userId,
                                    const QStringList& roleIds) {
  updateMember(serverId, userId, [&](Member& m) { m.roleIds = roleIds; });
}

void ServerStore::updateMemberMute(const QString& serverId, const QString& userId, bool isMuted) {
  updateMember(serverId, userId, [&](Member& m) { m.isMuted = isMuted; });
}

void ServerStore::updateMemberTextMute(const QString& serverId, const QString& userId, bool isTextMuted) {
  updateMember(serverId, userId, [&](Member& m) { m.isTextMuted = isTextMuted; });
}

void ServerStore::updateMemberTimeout(const QString& serverId, const QString& userId,
                                      const std::optional<QString>& timedOutUntil) {
  updateMember(serverId, userId, [&](Member& m) { m.timedOutUntil = timedOutUntil; });
}

void ServerStore::updateMemberMentionsEnabled(const QString& serverId, const QString& userId,
                                              bool mentionsEnabled) {
  updateMember(serverId, userId, [&](Member& m) { m.mentionsEnabled = mentionsEnabled; });
}

// The ids are collected before any entry is changed: a server found in both maps is visited once,
// and listeners run after the walk over the maps has ended.
void ServerStore::updateMemberStatus(const QString& userId, const QString& status) {
  QSet<QString> servers;
  m_members.forEach([&](const QString& id, auto*) { servers.insert(id); });
  m_directory.forEach([&](const QString& id, auto*) { servers.insert(id); });
  for (const QString& serverId : servers)
    updateMember(serverId, userId, [&](Member& m) { m.status = status; });
}

void ServerStore::updateMemberProfile(const QString& userId, const MemberProfilePatch& patch) {
  QSet<QString> servers;
  m_members.forEach([&](const QString& id, auto*) { servers.insert(id); });
  m_directory.forEach([&](const QString& id, auto*) { servers.insert(id); });
  for (const QString& serverId : servers) {
    updateMember(serverId, userId, [&](Member& m) {
      // Name and picture are assigned without a test, so a patch without an avatar clears the one
      // the entry had. A missing username leaves the old one.
      m.displayName = patch.displayName;
      m.avatarUrl = patch.avatarUrl;
      if (patch.username)
        m.username = *patch.username;
    });
  }
}

// The selection goes first, so listeners to the list signals below no longer find an active
// server. Each map is emptied before its ids are announced, and serverRemoved is not sent for the
// servers dropped here.
void ServerStore::reset() {
  setSelection({}, {}, {});
  for (const QString& id : m_categories.clear())
    Q_EMIT categoriesChanged(id);
  for (const QString& id : m_channels.clear())
    Q_EMIT channelsChanged(id);
  for (const QString& id : m_members.clear())
    Q_EMIT membersChanged(id);
  for (const QString& id : m_directory.clear())
    Q_EMIT memberDirectoryChanged(id);
  // The keys are copied out first because they are gone after the clear, and the signals are sent
  // only once the states have been dropped.
  const QStringList states = m_directoryState.keys();
  m_directoryState.clear();
  for (const QString& id : states)
    Q_EMIT memberDirectoryStateChanged(id);
  for (const QString& id : m_roles.clear())
    Q_EMIT rolesChanged(id);
  for (const QString& id : m_commands.clear())
    Q_EMIT commandsChanged(id);
  setServers({});
}

} // namespace murmela
