/*
 * Keeps one list of notifications sorted by time, together with an unread counter and tag counts
 * that are stored on their own and not derived from the list. Snapshots replace these values,
 * while upserts and the mark methods work out a new value from the current one. Both end in the
 * private setters, which compare, store and then signal, so a call that changes nothing stays
 * silent. Marking rows is the one path that edits the list in place through markRead, which sends
 * notificationsChanged itself.
 */
#include "NotificationStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"
#include "RecordTime.h"

#include <algorithm>

namespace murmela {

namespace {

// Drops channels at zero or below, so {a: 2, b: 0, c: -1} becomes {a: 2}. Without this, a map
// holding a zero would compare unequal to one lacking the key, and setTagCounts would signal a
// change that no badge shows.
QHash<QString, int> positiveOnly(QHash<QString, int> counts) {
  counts.removeIf([](const QHash<QString, int>::iterator it) { return it.value() <= 0; });
  return counts;
}

// Newest first; equal times keep their order.
QList<Notification> sortedNewestFirst(const QList<Notification>& list) {
  // Pairs each time with its index, so createdAt is converted once per record and not in every
  // comparison.
  QList<std::pair<qint64, int>> keys;
  keys.reserve(list.size());
  for (int i = 0; i < list.size(); ++i)
    keys.append({instantOf(list[i].createdAt), i});
  // Times 5, 9, 5 at indexes 0, 1, 2 come out in index order 1, 0, 2.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  QList<Notification> sorted;
  sorted.reserve(list.size());
  for (const auto& key : keys)
    sorted.append(list[key.second]);
  return sorted;
}

// A read time that is already present is kept; otherwise the local clock supplies one.
void becomeRead(Notification& n) {
  n.isRead = true;
  if (!n.readAt)
    n.readAt = nowIso();
}

} // namespace

// The list is keyed by notification id, which find and indexOfKey rely on. The role names are what
// QML delegates read.
NotificationStore::NotificationStore(QObject* parent) :
    QObject(parent),
    m_list(new KeyedListModel<Notification>([](const Notification& n) { return n.id; }, this)) {
  m_list->addRole("id", &Notification::id)
      .addRole("type", &Notification::type)
      .addRole("rawType", &Notification::rawType)
      .addRole("friendshipId", &Notification::friendshipId)
      .addRole("serverId", &Notification::serverId)
      .addRole("serverName", &Notification::serverName)
      .addRole("channelId", &Notification::channelId)
      .addRole("channelName", &Notification::channelName)
      .addRole("messageId", &Notification::messageId)
      .addRole("conversationId", &Notification::conversationId)
      .addRole("conversationName", &Notification::conversationName)
      .addRole("conversationMessageId", &Notification::conversationMessageId)
      .addRole("actorId", &Notification::actorId)
      .addRole("actorDisplayName", &Notification::actorDisplayName)
      .addRole("actorAvatarUrl", &Notification::actorAvatarUrl)
      .addRole("title", &Notification::title)
      .addRole("body", &Notification::body)
      .addRole("preview", &Notification::preview)
      .addRole("isRead", &Notification::isRead)
      .addRole("createdAt", &Notification::createdAt)
      .addRole("readAt", &Notification::readAt);
}

NotificationStore* NotificationStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->notifications());
}

// Built afresh on each read, so a caller gets a copy and not a live view.
QVariantMap NotificationStore::channelTagCountMap() const {
  QVariantMap map;
  for (auto it = m_tagCounts.begin(); it != m_tagCounts.end(); ++it)
    map.insert(it.key(), it.value());
  return map;
}

// Scans the held list and not the unread counter, so it covers only notifications that are listed.
int NotificationStore::unreadCountForConversation(const QString& conversationId) const {
  return int(std::count_if(notifications().begin(), notifications().end(), [&](const Notification& n) {
    return !n.isRead && n.conversationId == conversationId;
  }));
}

// Hydrated comes last, so whoever waits for it finds the list and both counters already in place.
void NotificationStore::applyCenterSnapshot(const NotificationCenter& center) {
  setList(sortedNewestFirst(center.notifications));
  setTagCounts(positiveOnly(center.channelTagCounts));
  setUnreadCount(std::max(0, center.unreadCount));
  setHydrated(true);
}

// The list is left alone, so the unread counter may be higher than the number of unread rows.
void NotificationStore::applyCountsSnapshot(int unreadCount, const QHash<QString, int>& channelTagCounts) {
  setTagCounts(positiveOnly(channelTagCounts));
  setUnreadCount(std::max(0, unreadCount));
  setHydrated(true);
}

void NotificationStore::upsertNotification(const Notification& notification) {
  QList<Notification> next = notifications();
  const int row = m_list->indexOfKey(notification.id);
  int delta = 0;
  if (row < 0) {
    delta = notification.isRead ? 0 : 1;
    next.prepend(notification);
  } else {
    // The old state must be read before the row is overwritten. Unread to read gives -1, read to
    // unread gives 1, and no change gives 0.
    const bool wasRead = next[row].isRead;
    delta = wasRead == notification.isRead ? 0 : (notification.isRead ? -1 : 1);
    next[row] = notification;
  }
  // Sorting again moves a replaced entry whose createdAt differs. A new entry was put in front, so
  // it leads those with an equal time.
  setList(sortedNewestFirst(next));
  setUnreadCount(std::max(0, m_unreadCount + delta));
  setHydrated(true);
}

int NotificationStore::markRead(const std::function<bool(const Notification&)>& match) {
  int marked = 0;
  // Rows already read are skipped, which keeps their readAt and makes the result equal to the drop
  // in unread rows. Counting inside the predicate relies on updateIf asking once per item.
  m_list->updateIf(
      [&](const Notification& n) {
        const bool hit = !n.isRead && match(n);
        marked += hit ? 1 : 0;
        return hit;
      },
      becomeRead);
  if (marked > 0)
    Q_EMIT notificationsChanged();
  return marked;
}

void NotificationStore::markNotificationAsRead(const QString& id) {
  const Notification* found = m_list->find(id);
  if (!found || found->isRead)
    return;
  // Copied before markRead edits the list, because found points at the stored entry.
  const std::optional<QString> channelId = found->channelId;
  markRead([&](const Notification& n) { return n.id == id; });
  // A channel at 1 falls to 0 and positiveOnly then removes its key.
  if (channelId && m_tagCounts.contains(*channelId)) {
    QHash<QString, int> counts = m_tagCounts;
    counts[*channelId] -= 1;
    setTagCounts(positiveOnly(counts));
  }
  setUnreadCount(std::max(0, m_unreadCount - 1));
}

// The tag entry goes even when no row was marked, since a counts snapshot can bring tags without
// their notifications.
void NotificationStore::markChannelNotificationsAsRead(const QString& channelId) {
  const int marked = markRead([&](const Notification& n) { return n.channelId == channelId; });
  if (m_tagCounts.contains(channelId)) {
    QHash<QString, int> counts = m_tagCounts;
    counts.remove(channelId);
    setTagCounts(counts);
  }
  setUnreadCount(std::max(0, m_unreadCount - marked));
}

void NotificationStore::markConversationNotificationsAsRead(const QString& conversationId) {
  const int marked = markRead([&](const Notification& n) { return n.conversationId == conversationId; });
  setUnreadCount(std::max(0, m_unreadCount - marked));
}

// Sets the counters to zero without using the number marked, so unread items outside the list are
// cleared as well.
void NotificationStore::markAllNotificationsAsRead() {
  markRead([](const Notification&) { return true; });
  setTagCounts({});
  setUnreadCount(0);
}

void NotificationStore::reset() {
  setList({});
  setTagCounts({});
  setUnreadCount(0);
  setHydrated(false);
}

void NotificationStore::setList(QList<Notification> list) {
  if (m_list->setItems(std::move(list)))
    Q_EMIT notificationsChanged();
}

// The new value is stored before the signal, so a slot that reads the property sees it.
void NotificationStore::setUnreadCount(int count) {
  if (count == m_unreadCount)
    return;
  m_unreadCount = count;
  Q_EMIT unreadCountChanged();
}

void NotificationStore::setTagCounts(QHash<QString, int> counts) {
  if (counts == m_tagCounts)
    return;
  m_tagCounts = std::move(counts);
  Q_EMIT channelTagCountsChanged();
}

void NotificationStore::setHydrated(bool hydrated) {
  if (hydrated == m_hydrated)
    return;
  m_hydrated = hydrated;
  Q_EMIT hydratedChanged();
}

} // namespace murmela
