/*
 * Changes what the client shows by writing the active workspace, server, channel or conversation
 * to the shared stores. Opening a server makes it active before its structure is requested;
 * notifications, deep links and voice resume then choose a channel once the server's channels are
 * known. Since the user may move on while a request runs, some of the answers check the active
 * server before they select. A jump to a message is queued before its channel is activated. Voice
 * actions go through the callbacks in m_voice, each of which may be unset.
 */
#include "Navigation.h"

#include "QuickSwitcher.h"
#include "core/ClientContext.h"
#include "core/QmlSingleton.h"
#include "core/api/ConversationApi.h"
#include "core/api/ServerApi.h"
#include "core/hub/RealtimeHub.h"
#include "core/session/AuthStore.h"
#include "core/state/ConversationStore.h"
#include "core/state/FriendsStore.h"
#include "core/state/MessageStore.h"
#include "core/state/NotificationStore.h"
#include "core/state/QuietReloaders.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ServerStore.h"
#include "core/state/ServerStructureLoader.h"
#include "core/state/WorkspaceStore.h"
#include "i18n/Localization.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>

namespace murmela {

namespace {
std::optional<Channel> findChannel(const QList<Channel>& channels, const QString& channelId) {
  for (const Channel& channel : channels) {
    if (channel.id == channelId)
      return channel;
  }
  return std::nullopt;
}

// The first text channel, else the first channel of any type, else none.
QString firstChannelForDeepLink(const QList<Channel>& channels) {
  for (const Channel& channel : channels) {
    if (channel.type == QLatin1String("text"))
      return channel.id;
  }
  return channels.isEmpty() ? QString() : channels.first().id;
}
} // namespace

Navigation::Navigation(ClientContext* context) : QObject(context), m_context(context) {}

Navigation* Navigation::of(ClientContext* context) {
  return context->partOr<Navigation>([context] { return new Navigation(context); });
}

Navigation* Navigation::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(of(ClientContext::of(qml)));
}

void Navigation::endScreenShareViewing() {
  if (m_voice.endScreenShareViewing)
    m_voice.endScreenShareViewing();
}

void Navigation::joinServerGroup(const QString& serverId) {
  // A failed join is retried by the hub's next start or reconnect; nobody is told.
  if (RealtimeHub* hub = m_context->realtime())
    hub->joinServer(serverId);
}

// An empty id resolves at once and touches no store, so callers can chain on the result in any
// case. Otherwise workspace and server switch immediately, and a caller that needs the channels
// has to wait for the returned call.
ApiCall<NoContent> Navigation::openServerAndRefresh(const QString& serverId) {
  if (serverId.isEmpty())
    return ApiCall<NoContent>::resolved({});
  endScreenShareViewing();
  m_context->workspace()->setActiveWorkspace(WorkspaceStore::server);
  m_context->servers()->setActiveServer(serverId);
  joinServerGroup(serverId);
  return m_context->serverStructure()->refreshServerStructure(serverId);
}

// Looks only among the active server's channels, so the server must be active and its channels
// loaded first; an unknown id changes nothing. A voice channel becomes the active channel and is
// joined, but the active text channel is not set, which lets leaveVoiceToText go back to it. Any
// other type is treated as text: its unread state is cleared, then both channel fields are set.
void Navigation::selectChannel(const QString& channelId) {
  ServerStore* servers = m_context->servers();
  const std::optional<Channel> channel = findChannel(servers->channels(servers->activeServerId()), channelId);
  if (!channel)
    return;
  endScreenShareViewing();
  if (channel->type == QLatin1String("voice")) {
    servers->setActiveChannel(channel->id);
    if (m_voice.joinVoiceChannel)
      m_voice.joinVoiceChannel(channel->id);
    return;
  }
  m_context->readStates()->clearCount(channel->id);
  m_context->notifications()->markChannelNotificationsAsRead(channel->id);
  m_context->quietReloaders()->markNotificationsReadQuietly(
      QJsonObject{{QStringLiteral("channelId"), channel->id}});
  servers->setActiveTextChannel(channel->id);
  servers->setActiveChannel(channel->id);
}

void Navigation::leaveVoiceToText() {
  ServerStore* servers = m_context->servers();
  // The remembered text channel is preferred, else the server's first one. The channel switches
  // before the voice callback runs, so the view has already left the voice channel when the call
  // ends.
  const QString text = servers->activeTextChannelId().isEmpty()
                           ? servers->firstTextChannelId(servers->activeServerId())
                           : servers->activeTextChannelId();
  servers->setActiveChannel(text);
  if (m_voice.leaveVoiceChannel)
    m_voice.leaveVoiceChannel();
}

void Navigation::selectHome() {
  endScreenShareViewing();
  WorkspaceStore* workspace = m_context->workspace();
  workspace->setActiveWorkspace(WorkspaceStore::friends);
  // A conversation is picked only when neither a conversation nor a drafted contact is selected,
  // so coming home keeps an earlier choice. With no conversations loaded, nothing is selected.
  const QList<ConversationSummary>& conversations = m_context->conversations()->summaries();
  if (!workspace->selectedConversationId() && !workspace->selectedDirectContact() && !conversations.isEmpty())
    workspace->setSelectedConversationId(conversations.first().id);
}

void Navigation::openDirectMessage(const QString& userId,
                                   const std::optional<QString>& directConversationId) {
  if (userId.isEmpty())
    return;
  endScreenShareViewing();
  WorkspaceStore* workspace = m_context->workspace();
  workspace->setActiveWorkspace(WorkspaceStore::friends);
  // The friend entry's conversation id wins over the one passed in: with "c1" passed and "c2" on
  // the entry, c2 opens. If the id that remains is missing or empty, the user is selected as a
  // drafted contact instead.
  std::optional<QString> conversationId = directConversationId;
  if (const Friend* entry = m_context->friends()->findFriend(userId); entry && entry->directConversationId)
    conversationId = entry->directConversationId;
  if (conversationId && !conversationId->isEmpty())
    workspace->setSelectedConversationId(conversationId);
  else
    workspace->setSelectedDirectContact(DirectContact{userId, std::nullopt});
}

void Navigation::openDirectMessage(const QVariantMap& user) {
  // The map may name the user by "userId" or by "id", the former taken first. With neither, the id
  // is empty and the overload returns without doing anything.
  const QString userId = user.value(QStringLiteral("userId"), user.value(QStringLiteral("id"))).toString();
  const QVariant conversation = user.value(QStringLiteral("directConversationId"));
  openDirectMessage(userId, conversation.isNull() || conversation.toString().isEmpty()
                                ? std::nullopt
                                : std::optional<QString>(conversation.toString()));
}

void Navigation::selectConversationInHome(const QString& conversationId) {
  endScreenShareViewing();
  m_context->workspace()->setActiveWorkspace(WorkspaceStore::friends);
  m_context->workspace()->setSelectedConversationId(conversationId);
}

void Navigation::openNotificationTarget(const QString& notificationId) {
  if (const Notification* notification = m_context->notifications()->find(notificationId))
    openNotificationTarget(*notification);
}

void Navigation::openNotificationTarget(const Notification& notification) {
  if (notification.conversationId) {
    m_context->workspace()->setActiveWorkspace(WorkspaceStore::friends);
    m_context->workspace()->setSelectedConversationId(notification.conversationId);
    m_context->quietReloaders()->reloadConversation(*notification.conversationId);
    return;
  }
  ServerStore* servers = m_context->servers();
  if (!notification.serverId || !servers->server(*notification.serverId))
    return;
  const QString serverId = *notification.serverId;
  // Comparing ids is not enough: the home workspace can be showing while this server is still the
  // active one in the store.
  if (servers->activeServerId() != serverId || m_context->workspace()->isHome()) {
    ApiCall<NoContent> opened = openServerAndRefresh(serverId);
    // A server never opened has no channels yet: they come with its structure.
    if (!servers->hasChannels(serverId)) {
      // The outcome flag is not looked at, because openNotificationChannel returns by itself when
      // no channel is there. The notification is captured by value, since the caller's object may
      // be gone by then, and the QPointer covers the loss of Navigation itself.
      opened.onEnded([self = QPointer<Navigation>(this), notification, serverId](bool) {
        // Unless the user went elsewhere meanwhile.
        if (self && self->m_context->servers()->activeServerId() == serverId &&
            !self->m_context->workspace()->isHome())
          self->openNotificationChannel(notification, serverId);
      });
      return;
    }
  }
  openNotificationChannel(notification, serverId);
}

void Navigation::openNotificationChannel(const Notification& notification, const QString& serverId) {
  ServerStore* servers = m_context->servers();
  QString channelId;
  if (notification.channelId && findChannel(servers->channels(serverId), *notification.channelId))
    channelId = *notification.channelId;
  else
    channelId = servers->firstTextChannelId(serverId);
  if (channelId.isEmpty())
    return;
  // Queued before the selection, so that the target is already waiting when the channel becomes
  // active.
  if (notification.messageId)
    m_context->messages()->queueJumpTarget(
        {serverId, channelId, *notification.messageId, QStringLiteral("notification")});
  selectChannel(channelId);
}

// For targets that could not be opened: without this the queued jump would stay pending for a
// channel that never came up.
void Navigation::clearJump() {
  m_context->messages()->clearPendingJumpTarget();
  m_context->messages()->setJumpLoading(false);
}

// Works from ids, as the target may name things the stores do not hold yet. A conversation is
// fetched and stored before it is selected, and the server list is fetched when the server is
// missing from it. The jump is queued ahead of these requests, so the failure paths after it call
// clearJump.
void Navigation::openDesktopNotificationTarget(const DesktopNotificationTarget& target) {
  if (target.conversationId) {
    const QString conversationId = *target.conversationId;
    m_context->workspace()->setActiveWorkspace(WorkspaceStore::friends);
    m_context->conversationApi()
        ->getConversation(conversationId)
        .then(this, [this](const ConversationSummary& summary) {
          m_context->conversations()->upsertConversationSummary(summary);
          m_context->workspace()->setSelectedConversationId(summary.id);
        });
    return;
  }
  if (!target.serverId)
    return;
  const QString serverId = *target.serverId;
  m_context->workspace()->setActiveWorkspace(WorkspaceStore::server);
  if (target.channelId && target.messageId)
    m_context->messages()->queueJumpTarget(
        {serverId, *target.channelId, *target.messageId, QStringLiteral("notification")});
  const std::optional<QString> wantedChannel = target.channelId;
  // Captures copies of the ids instead of the target, because it may run only after the server
  // list has arrived, when the caller's reference may no longer be valid.
  const auto open = [this, serverId, wantedChannel] {
    ServerStore* servers = m_context->servers();
    servers->setActiveServer(serverId);
    joinServerGroup(serverId);
    m_context->serverStructure()->loadServerStructure(serverId).then(
        this,
        [this, serverId, wantedChannel](const QList<Channel>& channels) {
          ServerStore* servers = m_context->servers();
          // The wanted channel must be in the list just answered; one that is absent there gives
          // way to the server's first text channel.
          std::optional<Channel> channel =
              wantedChannel ? findChannel(channels, *wantedChannel) : std::nullopt;
          if (!channel)
            channel = findChannel(channels, servers->firstTextChannelId(serverId));
          if (!channel) {
            clearJump();
            return;
          }
          if (channel->type == QLatin1String("text"))
            servers->setActiveTextChannel(channel->id);
          servers->setActiveChannel(channel->id);
        },
        [this](const ApiError&) { clearJump(); });
  };
  if (m_context->servers()->server(serverId)) {
    open();
    return;
  }
  m_context->serverApi()->getAll().then(
      this,
      [this, open](const QList<Server>& list) {
        m_context->servers()->setServers(list);
        open();
      },
      [this](const ApiError&) { clearJump(); });
}

void Navigation::openServerRecord(const Server& server) {
  upsertServer(server);
  openServer(server.id);
}

void Navigation::upsertServer(const Server& server) {
  ServerStore* servers = m_context->servers();
  if (servers->server(server.id))
    servers->updateServer(server);
  else
    servers->addServer(server);
}

void Navigation::refreshServer(const QString& serverId) {
  m_context->serverStructure()->loadServerStructure(serverId);
}

void Navigation::loadMoreMembers() {
  const QString serverId = m_context->servers()->activeServerId();
  if (!serverId.isEmpty())
    m_context->serverStructure()->loadMoreMembers(serverId);
}

// Returns to the voice room named by the kept record. A conversation or server missing from the
// given lists gives false before anything is changed. True means that the room was found and its
// selection was started, not that the voice connection stands.
ApiCall<bool> Navigation::resumeVoiceSession(const QList<Server>& servers,
                                             const QList<ConversationSummary>& conversations) {
  const std::optional<VoiceResumeRecord> record =
      m_voice.resumeRecord ? m_voice.resumeRecord() : std::nullopt;
  if (!record)
    return ApiCall<bool>::resolved(false);
  if (record->scope == QLatin1String("conversation")) {
    const bool loaded = std::any_of(conversations.begin(), conversations.end(),
                                    [&](const ConversationSummary& c) { return c.id == record->roomId; });
    if (!loaded)
      return ApiCall<bool>::resolved(false);
    endScreenShareViewing();
    m_context->workspace()->setActiveWorkspace(WorkspaceStore::friends);
    // Selecting the conversation also drops a drafted contact.
    m_context->workspace()->setSelectedConversationId(record->roomId);
    if (m_voice.joinConversationVoice)
      m_voice.joinConversationVoice(record->roomId);
    return ApiCall<bool>::resolved(true);
  }
  if (record->scope != QLatin1String("channel") || !record->serverId)
    return ApiCall<bool>::resolved(false);
  const QString serverId = *record->serverId;
  if (std::none_of(servers.begin(), servers.end(), [&](const Server& s) { return s.id == serverId; }))
    return ApiCall<bool>::resolved(false);
  // Returned before it has a result: the callback resolves its own copy, which works only because
  // copies of an ApiCall share one state.
  ApiCall<bool> out;
  const QString roomId = record->roomId;
  openServerAndRefresh(serverId).onEnded(
      [self = QPointer<Navigation>(this), this, out, serverId, roomId](bool) {
        if (!self)
          return;
        // The channel may have been removed or changed since the record was kept, so it is looked
        // up again after the refresh and must still be a voice channel.
        const std::optional<Channel> channel = findChannel(m_context->servers()->channels(serverId), roomId);
        if (!channel || channel->type != QLatin1String("voice")) {
          out.resolve(false);
          return;
        }
        selectChannel(channel->id);
        out.resolve(true);
      });
  return out;
}

void Navigation::openQuickSwitcherEntry(const QuickSwitcherEntry& entry) {
  using Kind = QuickSwitcherEntry::Kind;
  WorkspaceStore* workspace = m_context->workspace();
  ServerStore* servers = m_context->servers();
  if (entry.kind == Kind::Conversation) {
    workspace->setActiveWorkspace(WorkspaceStore::friends);
    workspace->setSelectedConversationId(entry.id);
    return;
  }
  const QString serverId = entry.kind == Kind::Server ? entry.id : entry.serverId;
  workspace->setActiveWorkspace(WorkspaceStore::server);
  servers->setActiveServer(serverId);
  if (entry.kind == Kind::Channel)
    servers->setActiveChannel(entry.id);
  // A server not opened since the start would show an empty channel list and stay silent.
  if (!servers->hasChannels(serverId)) {
    joinServerGroup(serverId);
    m_context->serverStructure()->loadServerStructure(serverId);
  }
}

void Navigation::openJoinedServer(const Server& server) {
  upsertServer(server);
  openServerForDeepLink(server.id);
}

void Navigation::openJoinedServerById(const QString& serverId) {
  if (m_context->servers()->server(serverId)) {
    openServerForDeepLink(serverId);
    return;
  }
  // The record is stored first, so that the id made active next already has a server behind it.
  m_context->serverApi()->getServer(serverId).then(this, [this](const Server& server) {
    m_context->servers()->addServer(server);
    openServerForDeepLink(server.id);
  });
}

void Navigation::openServerForDeepLink(const QString& serverId) {
  m_context->workspace()->setActiveWorkspace(WorkspaceStore::server);
  m_context->servers()->setActiveServer(serverId);
  joinServerGroup(serverId);
  m_context->serverStructure()->loadServerStructure(serverId).then(
      this, [this, serverId](const QList<Channel>& channels) {
        ServerStore* servers = m_context->servers();
        if (servers->activeServerId() != serverId)
          return; // the user moved on meanwhile
        // With channels v1 (voice) and t1 (text) in that order, firstChannelForDeepLink passes
        // over v1 and gives t1. With v1 alone it gives v1, which becomes active without the voice
        // callback being run. With no channels the active channel gets an empty id.
        servers->setActiveTextChannel(servers->firstTextChannelId(serverId));
        servers->setActiveChannel(firstChannelForDeepLink(channels));
      });
}

// Takes the first text channel in list order whose topic is not blank. Trimming serves the test
// only, and the topic is returned as written: topics "  " and "Plans" give "Plans".
QString Navigation::focusText(const QString& serverId) const {
  for (const Channel& channel : m_context->servers()->channels(serverId)) {
    if (channel.type == QLatin1String("text") && channel.topic && !channel.topic->trimmed().isEmpty())
      return *channel.topic;
  }
  return m_context->localization()->translate("app.page.serverFocusDefault");
}

// An unknown conversation gives an empty string. Without a signed-in user the name is worked out
// with an empty user id.
QString Navigation::conversationTitle(const QString& conversationId) const {
  const ConversationSummary* summary = m_context->conversations()->summary(conversationId);
  if (!summary)
    return {};
  return conversationDisplayName(*summary, m_context->authStore()->currentUserId().value_or(QString()),
                                 m_context->localization()->currentLanguage());
}

} // namespace murmela
