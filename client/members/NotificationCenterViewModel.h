#pragma once

#include "core/ContextBound.h"
#include "core/state/KeyedListModel.h"

namespace murmela::members {

// One entry of the notification centre, as it reads.
struct NotificationEntry {
  QString id;
  QString type;
  QString kindLabel;
  QString kindIcon;
  QString time;
  QString title;
  QString preview;
  QString context;
  QString avatarName;
  QString avatarUrl;
  bool isRead = false;
};

// The notification centre over NotificationStore: entries newest first, the unread summary, opening an
// entry (marked read here and on the service, then its conversation or channel shown) and marking all
// read. Failed read marks are ignored: the local state stays read.
class NotificationCenterViewModel : public ContextBound {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(murmela::KeyedListModelBase* entries READ entries CONSTANT)
  Q_PROPERTY(int unreadCount READ unreadCount NOTIFY summaryChanged)
  Q_PROPERTY(bool canMarkAllRead READ canMarkAllRead NOTIFY summaryChanged)
  Q_PROPERTY(QString unreadChip READ unreadChip NOTIFY summaryChanged)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY summaryChanged)
public:
  explicit NotificationCenterViewModel(QObject* parent = nullptr);

  KeyedListModelBase* entries() const { return m_entries; }
  const KeyedListModel<NotificationEntry>& entryModel() const { return *m_entries; }
  int unreadCount() const;
  bool canMarkAllRead() const;
  QString unreadChip() const;
  QString subtitle() const;

  Q_INVOKABLE void open(const QString& notificationId);
  Q_INVOKABLE void markAllRead();
  // Rebuilds the entries, relative times included (the centre calls it when it opens).
  Q_INVOKABLE void refresh();

Q_SIGNALS:
  void summaryChanged();

private:
  void contextAttached() override;

  KeyedListModel<NotificationEntry>* m_entries;
};

} // namespace murmela::members
