#pragma once

#include "KeyedListModel.h"
#include "core/api/NotificationRecords.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

namespace murmela {

// The notification centre: the list (newest first), the overall unread count and the per-channel tag
// counts. The service's snapshots replace the counters; the local operations adjust them in between so
// that badges react at once. Observers hear only of real changes.
class NotificationStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(murmela::KeyedListModelBase* notifications READ model CONSTANT)
  Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadCountChanged)
  Q_PROPERTY(QVariantMap channelTagCounts READ channelTagCountMap NOTIFY channelTagCountsChanged)
  Q_PROPERTY(bool hydrated READ hydrated NOTIFY hydratedChanged)
public:
  // No default constructor: QML would build its own instance instead of calling create().
  explicit NotificationStore(QObject* parent);
  static NotificationStore* create(QQmlEngine* qml, QJSEngine* js);

  KeyedListModelBase* model() const { return m_list; }
  const QList<Notification>& notifications() const { return m_list->items(); }
  const Notification* find(const QString& id) const { return m_list->find(id); }
  int unreadCount() const { return m_unreadCount; }
  const QHash<QString, int>& channelTagCounts() const { return m_tagCounts; }
  QVariantMap channelTagCountMap() const;
  bool hydrated() const { return m_hydrated; }

  Q_INVOKABLE int tagCount(const QString& channelId) const { return m_tagCounts.value(channelId); }
  // Unread notifications that carry this conversation's id (the inbox badge).
  Q_INVOKABLE int unreadCountForConversation(const QString& conversationId) const;

  void applyCenterSnapshot(const NotificationCenter& center);
  void applyCountsSnapshot(int unreadCount, const QHash<QString, int>& channelTagCounts);
  void upsertNotification(const Notification& notification);
  Q_INVOKABLE void markNotificationAsRead(const QString& id);
  Q_INVOKABLE void markChannelNotificationsAsRead(const QString& channelId);
  Q_INVOKABLE void markConversationNotificationsAsRead(const QString& conversationId);
  Q_INVOKABLE void markAllNotificationsAsRead();
  void reset();

Q_SIGNALS:
  // Any change to the list, row signals aside (for bindings that count over it).
  void notificationsChanged();
  void unreadCountChanged();
  void channelTagCountsChanged();
  void hydratedChanged();

private:
  void setList(QList<Notification> list);
  void setUnreadCount(int count);
  void setTagCounts(QHash<QString, int> counts);
  void setHydrated(bool hydrated);
  // Marks every unread notification `match` accepts as read; returns how many were.
  int markRead(const std::function<bool(const Notification&)>& match);

  KeyedListModel<Notification>* m_list;
  int m_unreadCount = 0;
  QHash<QString, int> m_tagCounts;
  bool m_hydrated = false;
};

} // namespace murmela
