/*
 * Turns the stored notifications into display rows and carries out the user's read actions. A
 * change in the notifications, servers, channels or language runs refresh, which rebuilds the
 * whole row list with the wording helpers of NotificationText and then announces the summary. The
 * summary getters keep no copy: they read the store on each call and fall back to zero, false or
 * empty text while no context is attached. Read actions change the store first and then tell the
 * service.
 */
#include "NotificationCenterViewModel.h"

#include "NotificationText.h"
#include "core/ClientContext.h"
#include "core/api/NotificationApi.h"
#include "core/state/NotificationStore.h"
#include "core/state/ServerStore.h"
#include "i18n/Formatting.h"
#include "i18n/Localization.h"
#include "shell/Navigation.h"

#include <algorithm>

namespace murmela::members {

// The rows are keyed by notification id, and the model is a child of this object, which therefore
// owns it.
NotificationCenterViewModel::NotificationCenterViewModel(QObject* parent) :
    ContextBound(parent),
    m_entries(new KeyedListModel<NotificationEntry>([](const NotificationEntry& e) { return e.id; }, this)) {
  // These names are the interface to the delegates. Two differ from their fields: id is exposed as
  // notificationId and context as contextLine.
  m_entries->addRole("notificationId", &NotificationEntry::id)
      .addRole("type", &NotificationEntry::type)
      .addRole("kindLabel", &NotificationEntry::kindLabel)
      .addRole("kindIcon", &NotificationEntry::kindIcon)
      .addRole("time", &NotificationEntry::time)
      .addRole("title", &NotificationEntry::title)
      .addRole("preview", &NotificationEntry::preview)
      .addRole("contextLine", &NotificationEntry::context)
      .addRole("avatarName", &NotificationEntry::avatarName)
      .addRole("avatarUrl", &NotificationEntry::avatarUrl)
      .addRole("isRead", &NotificationEntry::isRead);
}

void NotificationCenterViewModel::contextAttached() {
  ClientContext* c = context();
  // The stores may already hold data when the context arrives, so connecting is not enough: the
  // refresh at the end does the first fill.
  connect(c->notifications(), &NotificationStore::notificationsChanged, this,
          &NotificationCenterViewModel::refresh);
  connect(c->notifications(), &NotificationStore::unreadCountChanged, this,
          &NotificationCenterViewModel::summaryChanged);
  // Server and channel names can load after the notification that mentions them, so their arrival
  // has to rebuild the context lines.
  connect(c->servers(), &ServerStore::serversChanged, this, &NotificationCenterViewModel::refresh);
  connect(c->servers(), &ServerStore::channelsChanged, this, &NotificationCenterViewModel::refresh);
  connect(c->localization(), &Localization::languageChanged, this, &NotificationCenterViewModel::refresh);
  refresh();
}

int NotificationCenterViewModel::unreadCount() const {
  return context() ? context()->notifications()->unreadCount() : 0;
}

// Looks at the flags of the listed entries and not at unreadCount, so the two answers come from
// different store data.
bool NotificationCenterViewModel::canMarkAllRead() const {
  if (!context())
    return false;
  const QList<Notification>& list = context()->notifications()->notifications();
  return std::any_of(list.begin(), list.end(), [](const Notification& n) { return !n.isRead; });
}

QString NotificationCenterViewModel::unreadChip() const {
  const int count = unreadCount();
  // A missing context also ends here, because unreadCount is then 0; the lines below rely on that.
  if (count <= 0)
    return {};
  const Localization* l10n = context()->localization();
  return l10n->translate(QStringLiteral("notifications.center.unreadCount"),
                         {{QStringLiteral("count"), formatNumber(count, l10n->currentLanguage())}});
}

QString NotificationCenterViewModel::subtitle() const {
  if (!context())
    return {};
  return context()->localization()->translate(unreadCount() > 0
                                                  ? QStringLiteral("notifications.center.subtitleUnread")
                                                  : QStringLiteral("notifications.center.subtitleEmpty"));
}

void NotificationCenterViewModel::refresh() {
  if (!context())
    return;
  ClientContext* c = context();
  const Language language = c->localization()->currentLanguage();
  // Taken once, so that all entries of one rebuild measure their age from the same moment.
  const QDateTime now = QDateTime::currentDateTimeUtc();
  ServerStore* servers = c->servers();
  QList<NotificationEntry> next;
  const QList<Notification>& list = c->notifications()->notifications();
  next.reserve(list.size());
  for (const Notification& n : list) {
    QString serverName;
    QString channelName;
    // These names are only fallbacks for records that carry none. They stay empty when the server
    // is not loaded or its channels are not.
    if (n.serverId) {
      if (const Server* server = servers->server(*n.serverId))
        serverName = server->name;
      if (n.channelId && servers->hasChannels(*n.serverId))
        for (const Channel& channel : servers->channels(*n.serverId))
          if (channel.id == *n.channelId)
            channelName = channel.name;
    }
    const NotificationKind kind = notificationKind(n.type);
    // Filled by position: the order must match the fields of NotificationEntry. Nearly all are
    // strings, so two swapped values would still compile.
    next.append({n.id, n.type, c->localization()->translate(kind.labelKey), kind.icon,
                 formatRelativeTime(n.createdAt, language, now), notificationTitle(n, language),
                 notificationPreview(n, language), notificationContext(n, serverName, channelName),
                 notificationAvatarName(n), n.actorAvatarUrl.value_or(QString()), n.isRead});
  }
  m_entries->setItems(std::move(next));
  // Sent even if the unread count is the same, since a language change alters the chip and the
  // subtitle too.
  Q_EMIT summaryChanged();
}

void NotificationCenterViewModel::open(const QString& notificationId) {
  if (!context())
    return;
  ClientContext* c = context();
  const Notification* found = c->notifications()->find(notificationId);
  if (!found)
    return;
  // Copied before the store is changed, so the steps below do not depend on a pointer obtained
  // from it earlier.
  const Notification notification = *found;
  if (!notification.isRead) {
    c->notifications()->markNotificationAsRead(notification.id);
    c->notificationApi()->markAsRead(notification.id).then(this, {}, [](const ApiError& error) {
      qInfo().noquote() << "[notifications] mark read failed, kept read here:" << error.status;
    });
  }
  // Runs for entries already read as well, and does not wait for the service's answer.
  Navigation::of(c)->openNotificationTarget(notification);
}

void NotificationCenterViewModel::markAllRead() {
  if (!context())
    return;
  ClientContext* c = context();
  c->notifications()->markAllNotificationsAsRead();
  c->notificationApi()->markAllAsRead().then(this, {}, [](const ApiError& error) {
    qInfo().noquote() << "[notifications] mark all read failed, kept read here:" << error.status;
  });
}

} // namespace murmela::members
