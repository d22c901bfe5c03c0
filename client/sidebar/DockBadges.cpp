#include "DockBadges.h"

#include "ChannelTree.h"
#include "core/ClientContext.h"
#include "core/state/NotificationStore.h"
#include "core/state/ReadStateStore.h"
#include "core/state/ServerStore.h"

#include <QDebug>

namespace murmela {

DockBadges::DockBadges(QObject* parent) : ContextBound(parent) {}

void DockBadges::contextAttached() {
  connect(context()->readStates(), &ReadStateStore::countsChanged, this, &DockBadges::bump);
  connect(context()->notifications(), &NotificationStore::unreadCountChanged, this, &DockBadges::bump);
  connect(context()->notifications(), &NotificationStore::channelTagCountsChanged, this, &DockBadges::bump);
  connect(context()->servers(), &ServerStore::channelsChanged, this, &DockBadges::bump);
  connect(context()->servers(), &ServerStore::serversChanged, this, &DockBadges::bump);
  bump();
}

void DockBadges::bump() {
  ++m_revision;
  Q_EMIT changed();
}

int DockBadges::homeCount() const {
  if (!context())
    return 0;
  QList<int> counts;
  const QVariantMap map = context()->readStates()->countsMap();
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    counts.append(it.value().toInt());
  return sidebar::homeBadgeCount(context()->notifications()->unreadCount(), counts);
}

int DockBadges::serverUnread(const QString& serverId) const {
  if (!context())
    return 0;
  int total = 0;
  for (const Channel& channel : context()->servers()->channels(serverId))
    total += std::max(0, context()->readStates()->unreadCount(channel.id));
  return total;
}

int DockBadges::serverMentions(const QString& serverId) const {
  if (!context())
    return 0;
  int total = 0;
  for (const Channel& channel : context()->servers()->channels(serverId))
    total += std::max(0, context()->notifications()->tagCount(channel.id));
  return total;
}

} // namespace murmela
