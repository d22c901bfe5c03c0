/*
 * Keeps the conversation summaries in one sorted, keyed model and the messages of each
 * conversation in a page object of its own, found through a hash by conversation id. Whole summary
 * lists and single upserts both end in setSortedSummaries(), which restores the order. Message
 * calls look up the page and edit its list model; those that bring in messages or a loading state
 * create a missing page, while edits and deletions skip it. A page sends one shared changed()
 * signal for its flags and cursors, and only when a value differs.
 */
#include "ConversationStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"
#include "RecordModels.h"
#include "RecordTime.h"

#include <algorithm>

namespace murmela {

namespace {

QVariantMap memberMap(const ConversationMember& m) {
  return {{"userId", m.userId},           {"username", m.username},
          {"displayName", m.displayName}, {"avatarUrl", keyed::toVariant(m.avatarUrl)},
          {"status", m.status},           {"isOwner", m.isOwner}};
}

// Without a last message this returns an invalid QVariant, which QML sees as undefined, so a
// binding can test for it.
QVariant lastMessageValue(const std::optional<ConversationLastMessage>& last) {
  if (!last)
    return {};
  return QVariantMap{{"authorId", last->authorId},
                     {"authorDisplayName", last->authorDisplayName},
                     {"content", last->content}};
}

KeyedListModel<ConversationSummary>* newSummaryModel(QObject* parent) {
  auto* model =
      new KeyedListModel<ConversationSummary>([](const ConversationSummary& c) { return c.id; }, parent);
  model->addRole("id", &ConversationSummary::id)
      .addRole("type", &ConversationSummary::type)
      .addRole("name", &ConversationSummary::name)
      .addRole("members",
               [](const ConversationSummary& c) {
                 QVariantList members;
                 for (const ConversationMember& m : c.members)
                   members.append(memberMap(m));
                 return QVariant(members);
               })
      .addRole("lastMessage", [](const ConversationSummary& c) { return lastMessageValue(c.lastMessage); })
      .addRole("lastMessageAt", &ConversationSummary::lastMessageAt)
      .addRole("updatedAt", &ConversationSummary::updatedAt);
  return model;
}

// A conversation without messages is placed by its last update: updated at 10:00, it ranks above
// one whose last message came at 09:00, even if that one was updated later.
qint64 activityOf(const ConversationSummary& c) {
  return instantOf(c.lastMessageAt.value_or(c.updatedAt));
}

// A field that the patch leaves unset keeps its present value in the message.
void applyAuthorPatch(Message& m, const AuthorProfilePatch& patch) {
  if (patch.authorDisplayName)
    m.authorDisplayName = *patch.authorDisplayName;
  if (patch.authorAvatarUrl)
    m.authorAvatarUrl = *patch.authorAvatarUrl;
  if (patch.authorUsername)
    m.authorUsername = *patch.authorUsername;
}

} // namespace

ConversationMessages::ConversationMessages(const QString& conversationId, QObject* parent) :
    QObject(parent), m_conversationId(conversationId), m_list(newMessageModel(this)) {}

// Both cursors are stored before the signal, so a listener never reads a new hasMore beside an old
// oldestId.
void ConversationMessages::setCursors(bool hasMore, const std::optional<QString>& oldestId) {
  if (hasMore == m_hasMore && oldestId == m_oldestId)
    return;
  m_hasMore = hasMore;
  m_oldestId = oldestId;
  Q_EMIT changed();
}

void ConversationMessages::setLoading(bool loading) {
  if (loading == m_loading)
    return;
  m_loading = loading;
  Q_EMIT changed();
}

// Goes one way: further pages and messages leave the flag set, and clear() is what turns it off
// again.
void ConversationMessages::markLoaded() {
  if (m_loaded)
    return;
  m_loaded = true;
  Q_EMIT changed();
}

void ConversationMessages::clear() {
  m_list->clear();
  // Has to be worked out before the resets below, which would otherwise make the page look as if
  // it had been in its default state already.
  const bool wasDefault = !m_loaded && !m_hasMore && !m_oldestId && !m_loading;
  m_loaded = m_hasMore = m_loading = false;
  m_oldestId.reset();
  if (!wasDefault)
    Q_EMIT changed();
}

ConversationStore::ConversationStore(QObject* parent) : QObject(parent), m_summaries(newSummaryModel(this)) {}

ConversationStore* ConversationStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->conversations());
}

ConversationMessages* ConversationStore::messagesFor(const QString& conversationId) {
  auto it = m_pages.find(conversationId);
  if (it == m_pages.end())
    it = m_pages.insert(conversationId, new ConversationMessages(conversationId, this));
  return *it;
}

// Reads through pageOf() and not messagesFor(), so asking for an unknown conversation gives an
// empty list and creates no page.
QList<Message> ConversationStore::messages(const QString& conversationId) const {
  const ConversationMessages* page = pageOf(conversationId);
  return page ? page->items() : QList<Message>{};
}

// A missing id is stored as an empty string, so nullopt and "" both mean that no conversation is
// active.
void ConversationStore::setActiveConversation(const std::optional<QString>& id) {
  const QString next = id.value_or(QString());
  if (next == m_activeConversationId)
    return;
  m_activeConversationId = next;
  Q_EMIT activeConversationIdChanged();
}

void ConversationStore::setSortedSummaries(QList<ConversationSummary> list) {
  // Most recent activity first; equal times keep their order.
  std::stable_sort(list.begin(), list.end(), [](const ConversationSummary& a, const ConversationSummary& b) {
    // The comparison must be strict: std::stable_sort needs two equal times to count as neither
    // before the other.
    return activityOf(a) > activityOf(b);
  });
  m_summaries->setItems(std::move(list));
}

void ConversationStore::setConversationSummaries(const QList<ConversationSummary>& list) {
  // Keyed by id: a later entry with the same id wins.
  QList<ConversationSummary> unique;
  // Maps an id to its row in `unique`. For ids A, B, A the second A overwrites row 0, giving A, B;
  // the kept position matters only when activity times are equal.
  QHash<QString, int> at;
  for (const ConversationSummary& c : list) {
    const auto it = at.constFind(c.id);
    if (it != at.cend()) {
      unique[*it] = c;
      continue;
    }
    at.insert(c.id, unique.size());
    unique.append(c);
  }
  setSortedSummaries(std::move(unique));
}

void ConversationStore::upsertConversationSummary(const ConversationSummary& summary) {
  // Works on a copy of the model's list. The row found below is an index into that same order, so
  // it must be used before sorting.
  QList<ConversationSummary> next = summaries();
  const int row = m_summaries->indexOfKey(summary.id);
  if (row >= 0)
    next[row] = summary;
  else
    next.append(summary);
  setSortedSummaries(std::move(next));
}

void ConversationStore::setMessages(const QString& conversationId, const QList<Message>& list, bool hasMore,
                                    const std::optional<QString>& oldestId) {
  ConversationMessages* page = messagesFor(conversationId);
  // The rows go in first, so that a listener woken by changed() from the two calls below already
  // finds the messages in the list.
  page->list()->setItems(list);
  page->setCursors(hasMore, oldestId);
  page->markLoaded();
}

void ConversationStore::prependMessages(const QString& conversationId, const QList<Message>& list,
                                        bool hasMore, const std::optional<QString>& oldestId) {
  ConversationMessages* page = messagesFor(conversationId);
  // The page's list runs from oldest to newest, so an older page belongs in front, and the cursors
  // then move on to that page's values.
  page->list()->prepend(list);
  page->setCursors(hasMore, oldestId);
  page->markLoaded();
}

void ConversationStore::appendMessage(const Message& message) {
  ConversationMessages* page = messagesFor(message.conversationId);
  // A conversation that has no page yet gets one here, and a single accepted message marks it
  // loaded, with hasMore still at its default of false. If append() returns false, the flag stays
  // as it was.
  if (page->list()->append(message))
    page->markLoaded();
}

void ConversationStore::updateMessage(const Message& message) {
  // value() yields a null pointer for an unknown id, so an edit to a conversation without a page
  // is dropped.
  if (ConversationMessages* page = m_pages.value(message.conversationId))
    page->list()->replace(message);
}

void ConversationStore::setConversationMessageReactions(const QString& conversationId,
                                                        const QString& messageId,
                                                        const QList<Reaction>& reactions) {
  if (ConversationMessages* page = m_pages.value(conversationId))
    page->list()->update(messageId, [&](Message& m) { m.reactions = reactions; });
}

void ConversationStore::deleteMessage(const QString& conversationId, const QString& messageId) {
  if (ConversationMessages* page = m_pages.value(conversationId))
    page->list()->remove(messageId);
}

// Names and avatars are copied into summaries, messages and reply quotes, so a profile change has
// to visit each of these places. The first function passed to updateIf() picks the rows and the
// second edits them.
void ConversationStore::updateUserProfile(const QString& userId, const AuthorProfilePatch& patch) {
  m_summaries->updateIf(
      [&](const ConversationSummary& c) {
        // The author of the last message is tested separately, because that user need not be among
        // the listed members.
        return (c.lastMessage && c.lastMessage->authorId == userId) ||
               std::any_of(c.members.begin(), c.members.end(),
                           [&](const ConversationMember& m) { return m.userId == userId; });
      },
      [&](ConversationSummary& c) {
        for (ConversationMember& m : c.members) {
          if (m.userId != userId)
            continue;
          if (patch.authorDisplayName)
            m.displayName = *patch.authorDisplayName;
          if (patch.authorAvatarUrl)
            m.avatarUrl = *patch.authorAvatarUrl;
          if (patch.authorUsername)
            m.username = *patch.authorUsername;
        }
        // Of the patched fields only the display name is applied to the last message, so a patch
        // without one leaves it alone.
        if (c.lastMessage && c.lastMessage->authorId == userId && patch.authorDisplayName)
          c.lastMessage->authorDisplayName = *patch.authorDisplayName;
      });
  for (ConversationMessages* page : std::as_const(m_pages)) {
    page->list()->updateIf(
        [&](const Message& m) {
          return m.authorId == userId || (m.replyTo && m.replyTo->authorId == userId);
        },
        [&](Message& m) {
          if (m.authorId == userId)
            applyAuthorPatch(m, patch);
          // One message can need both edits, as when users answer themselves. The quoted author
          // takes the name and avatar but not the username.
          if (m.replyTo && m.replyTo->authorId == userId) {
            if (patch.authorDisplayName)
              m.replyTo->authorDisplayName = *patch.authorDisplayName;
            if (patch.authorAvatarUrl)
              m.replyTo->authorAvatarUrl = *patch.authorAvatarUrl;
          }
        });
  }
}

void ConversationStore::setLoading(const QString& conversationId, bool loading) {
  // Creates the page if needed, so loading can be shown before the first messages arrive.
  messagesFor(conversationId)->setLoading(loading);
}

void ConversationStore::reset() {
  setActiveConversation(std::nullopt);
  m_summaries->clear();
  // The page objects stay, emptied, so that views holding them never see a dangling object.
  for (ConversationMessages* page : std::as_const(m_pages))
    page->clear();
}

} // namespace murmela
