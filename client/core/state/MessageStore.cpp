/*
 * Holds message state per channel, plus one pending jump, one highlight and one jump loading flag
 * for the whole store. Message writers go through the channel's keyed list and announce a change
 * when the list reports one or the channel is loaded for the first time; the other setters compare
 * before they write. Paging, loading and reply changes are announced twice, on the channel's own
 * object and on the store with the channel id. Writers that bring in data create a missing
 * channel, while readers and edits leave an unknown id alone.
 */
#include "MessageStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"
#include "RecordModels.h"

namespace murmela {

ChannelMessages::ChannelMessages(QObject* parent) : QObject(parent), m_messages(newMessageModel(this)) {}

QVariant ChannelMessages::replyTargetValue() const {
  return m_replyTarget ? QVariant(toVariantMap(*m_replyTarget)) : QVariant();
}

MessageStore::MessageStore(QObject* parent) : QObject(parent) {}

MessageStore* MessageStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->messages());
}

// Creates the channel's object on first request, so a view can bind to it before any page arrives.
// The store is its parent, and reset() empties these objects rather than deleting them, which
// keeps such bindings valid.
ChannelMessages* MessageStore::channel(const QString& channelId) {
  auto it = m_channels.find(channelId);
  if (it == m_channels.end())
    it = m_channels.insert(channelId, new ChannelMessages(this));
  return *it;
}

bool MessageStore::hasMessages(const QString& channelId) const {
  const ChannelMessages* c = find(channelId);
  return c && c->isLoaded();
}

QList<Message> MessageStore::messages(const QString& channelId) const {
  const ChannelMessages* c = find(channelId);
  return c ? c->list()->items() : QList<Message>{};
}

// The pointer leads into the list's own storage, so use it before that list changes again; copy
// the record to keep it longer. Null when the channel or the message is unknown.
const Message* MessageStore::message(const QString& channelId, const QString& messageId) const {
  const ChannelMessages* c = find(channelId);
  return c ? c->list()->find(messageId) : nullptr;
}

bool MessageStore::hasMore(const QString& channelId) const {
  const ChannelMessages* c = find(channelId);
  return c && c->hasMore();
}

std::optional<QString> MessageStore::oldestId(const QString& channelId) const {
  const ChannelMessages* c = find(channelId);
  return c ? c->oldestId() : std::nullopt;
}

bool MessageStore::isLoading(const QString& channelId) const {
  const ChannelMessages* c = find(channelId);
  return c && c->isLoading();
}

std::optional<Message> MessageStore::replyTarget(const QString& channelId) const {
  const ChannelMessages* c = find(channelId);
  return c ? c->replyTarget() : std::nullopt;
}

QVariant MessageStore::pendingJumpTargetValue() const {
  if (!m_pendingJump)
    return {};
  // An empty server id goes out as an invalid QVariant, so QML sees undefined instead of an empty
  // text.
  return QVariantMap{{"serverId", m_pendingJump->serverId.isEmpty() ? QVariant() : m_pendingJump->serverId},
                     {"channelId", m_pendingJump->channelId},
                     {"messageId", m_pendingJump->messageId},
                     {"source", m_pendingJump->source}};
}

void MessageStore::setPaging(ChannelMessages* c, const QString& channelId, bool hasMore,
                             const std::optional<QString>& oldestId) {
  // The loaded flag is part of the test so that a first page that is empty, with no more to read
  // and no cursor, is still announced. All three fields are written before either signal, so a
  // listener never sees half of them.
  if (c->m_loaded && c->m_hasMore == hasMore && c->m_oldestId == oldestId)
    return;
  c->m_loaded = true;
  c->m_hasMore = hasMore;
  c->m_oldestId = oldestId;
  Q_EMIT c->pagingChanged();
  Q_EMIT pagingChanged(channelId);
}

void MessageStore::setMessages(const QString& channelId, const QList<Message>& messages, bool hasMore,
                               const std::optional<QString>& oldestId) {
  ChannelMessages* c = channel(channelId);
  // Read this before setPaging, which sets the flag. A first empty page changes no row, and only
  // the old value shows that messagesChanged is still due.
  const bool wasLoaded = c->m_loaded;
  const bool changed = c->list()->setItems(messages);
  setPaging(c, channelId, hasMore, oldestId);
  if (changed || !wasLoaded)
    Q_EMIT messagesChanged(channelId);
}

void MessageStore::prependMessages(const QString& channelId, const QList<Message>& messages, bool hasMore,
                                   const std::optional<QString>& oldestId) {
  ChannelMessages* c = channel(channelId);
  const bool wasLoaded = c->m_loaded;
  // Messages already listed are skipped: a page of 50 with 2 known ids adds 48. Paging is updated
  // even when nothing was added, so the cursor still moves on.
  const bool added = c->list()->prepend(messages) > 0;
  setPaging(c, channelId, hasMore, oldestId);
  if (added || !wasLoaded)
    Q_EMIT messagesChanged(channelId);
}

void MessageStore::appendMessage(const Message& message) {
  ChannelMessages* c = channel(message.channelId);
  if (c->list()->contains(message.id))
    return;
  c->list()->append(message);
  // A message arriving before any page makes the channel count as loaded. The has-more flag and
  // the cursor keep their values until a page is written.
  if (!c->m_loaded) {
    c->m_loaded = true;
    Q_EMIT c->pagingChanged();
    Q_EMIT pagingChanged(message.channelId);
  }
  Q_EMIT messagesChanged(message.channelId);
}

void MessageStore::updateMessage(const Message& message) {
  ChannelMessages* c = find(message.channelId);
  // The list compares role values, so a message equal to the stored one, or one that is not
  // listed, stays silent.
  if (c && c->list()->replace(message))
    Q_EMIT messagesChanged(message.channelId);
}

void MessageStore::setMessageReactions(const QString& channelId, const QString& messageId,
                                       const QList<Reaction>& reactions) {
  ChannelMessages* c = find(channelId);
  // The change runs on a copy that is then compared with the stored record; setting the same
  // reactions again emits nothing.
  if (c && c->list()->update(messageId, [&](Message& m) { m.reactions = reactions; }))
    Q_EMIT messagesChanged(channelId);
}

void MessageStore::deleteMessage(const QString& channelId, const QString& messageId) {
  ChannelMessages* c = find(channelId);
  if (c && c->list()->remove(messageId))
    Q_EMIT messagesChanged(channelId);
}

// The patch reaches a user's own messages, the quotes of them inside replies, and reply targets
// being held. Fields absent from the patch stay as they are. With 3 messages by the user and 2
// others quoting them in one channel, 5 rows can change but messagesChanged is emitted once.
void MessageStore::updateAuthorProfile(const QString& userId, const AuthorProfilePatch& patch) {
  auto applyToAuthor = [&](Message& m) {
    if (patch.authorDisplayName)
      m.authorDisplayName = *patch.authorDisplayName;
    if (patch.authorAvatarUrl)
      m.authorAvatarUrl = *patch.authorAvatarUrl;
    if (patch.authorUsername)
      m.authorUsername = *patch.authorUsername;
  };
  for (auto it = m_channels.begin(); it != m_channels.end(); ++it) {
    const int changed = it.value()->list()->updateIf(
        [&](const Message& m) {
          return m.authorId == userId || (m.replyTo && m.replyTo->authorId == userId);
        },
        [&](Message& m) {
          if (m.authorId == userId)
            applyToAuthor(m);
          if (m.replyTo && m.replyTo->authorId == userId) {
            if (patch.authorDisplayName)
              m.replyTo->authorDisplayName = *patch.authorDisplayName;
            if (patch.authorAvatarUrl)
              m.replyTo->authorAvatarUrl = *patch.authorAvatarUrl;
          }
        });
    if (changed > 0)
      Q_EMIT messagesChanged(it.key());
    if (const auto& target = it.value()->replyTarget(); target && target->authorId == userId) {
      // Edit a copy, since setReply compares it with the stored target to decide whether to
      // notify. The channel already exists here, so setReply adds nothing to the hash this loop
      // walks.
      Message updated = *target;
      applyToAuthor(updated);
      setReply(it.key(), updated);
    }
  }
}

void MessageStore::setLoading(const QString& channelId, bool loading) {
  // Switching loading off never creates a channel; switching it on may, as the first load starts
  // before any message is stored.
  ChannelMessages* c = loading ? channel(channelId) : find(channelId);
  if (!c || c->m_loading == loading)
    return;
  c->m_loading = loading;
  Q_EMIT c->loadingChanged();
  Q_EMIT loadingChanged(channelId);
}

void MessageStore::setReplyTarget(const QString& channelId, const Message& message) {
  setReply(channelId, message);
}

void MessageStore::clearReplyTarget(const QString& channelId) {
  setReply(channelId, std::nullopt);
}

void MessageStore::setReply(const QString& channelId, const std::optional<Message>& target) {
  ChannelMessages* c = target ? channel(channelId) : find(channelId);
  if (!c || (!c->m_replyTarget && !target))
    return;
  // Targets are compared by the map QML receives, so a difference outside that map is neither
  // stored nor announced.
  if (c->m_replyTarget && target && toVariantMap(*c->m_replyTarget) == toVariantMap(*target))
    return;
  c->m_replyTarget = target;
  Q_EMIT c->replyTargetChanged();
  Q_EMIT replyTargetChanged(channelId);
}

void MessageStore::queueJumpTarget(const JumpTarget& target) {
  // Only a repeat of the target still loading is ignored. A different target queued during a load
  // replaces the pending one, and jumpLoadingChanged stays silent because the flag was already on.
  if (m_pendingJump == target && m_jumpLoading)
    return;
  // Both fields take their values before anyone hears: the view that starts the jump load sees a
  // consistent state. The same target queued again after its load ended is news to that view.
  const bool loadingChanged = !m_jumpLoading;
  m_pendingJump = target;
  m_jumpLoading = true;
  Q_EMIT pendingJumpTargetChanged();
  if (loadingChanged)
    Q_EMIT jumpLoadingChanged();
}

void MessageStore::clearPendingJumpTarget() {
  if (!m_pendingJump)
    return;
  m_pendingJump.reset();
  Q_EMIT pendingJumpTargetChanged();
}

void MessageStore::setHighlightedMessageId(const QString& messageId) {
  if (messageId == m_highlightedMessageId)
    return;
  m_highlightedMessageId = messageId;
  Q_EMIT highlightedMessageIdChanged();
}

void MessageStore::setJumpLoading(bool loading) {
  if (loading == m_jumpLoading)
    return;
  m_jumpLoading = loading;
  Q_EMIT jumpLoadingChanged();
}

// Clears the state but does not stop requests in flight. MessagePageLoader::reset() has to
// accompany it, or a late answer would still count as current and fill a list again.
void MessageStore::reset() {
  for (auto it = m_channels.begin(); it != m_channels.end(); ++it) {
    ChannelMessages* c = it.value();
    // Taken before the list is cleared and the flag dropped, since afterwards nothing tells
    // whether there was anything to announce.
    const bool hadMessages = c->m_loaded || !c->list()->isEmpty();
    c->list()->clear();
    if (c->m_loaded || c->m_hasMore || c->m_oldestId) {
      c->m_loaded = false;
      c->m_hasMore = false;
      c->m_oldestId.reset();
      Q_EMIT c->pagingChanged();
      Q_EMIT pagingChanged(it.key());
    }
    if (hadMessages)
      Q_EMIT messagesChanged(it.key());
    // Both calls find the existing channel and return early when there is nothing to clear, so the
    // hash does not grow during the loop.
    setLoading(it.key(), false);
    setReply(it.key(), std::nullopt);
  }
  clearPendingJumpTarget();
  setHighlightedMessageId({});
  setJumpLoading(false);
}

} // namespace murmela
