/*
 * Holds a count and a set of markers per channel, and passes every change to them except reset
 * through write, which compares with the stored state, saves and then signals. Snapshots overwrite
 * a channel, while a live message builds on what is already there. The viewport is separate state
 * that does not affect the counts here.
 */
#include "ReadStateStore.h"

#include "../ClientContext.h"
#include "../QmlSingleton.h"

namespace murmela {

ReadStateStore::ReadStateStore(QObject* parent) : QObject(parent) {}

ReadStateStore* ReadStateStore::create(QQmlEngine* qml, QJSEngine*) {
  return exposeToQml(ClientContext::of(qml)->readStates());
}

// Tells an unknown channel (nothing) apart from one known to have 0 unread.
std::optional<int> ReadStateStore::count(const QString& channelId) const {
  const auto it = m_counts.find(channelId);
  if (it == m_counts.end())
    return std::nullopt;
  return *it;
}

QVariantMap ReadStateStore::countsMap() const {
  QVariantMap map;
  for (auto it = m_counts.begin(); it != m_counts.end(); ++it)
    map.insert(it.key(), it.value());
  return map;
}

// The member pointer picks which marker to collect; channels without that marker are left out of
// the map.
QVariantMap ReadStateStore::markerMap(std::optional<QString> Markers::*field) const {
  QVariantMap map;
  for (auto it = m_markers.begin(); it != m_markers.end(); ++it) {
    if (const auto& value = it.value().*field)
      map.insert(it.key(), *value);
  }
  return map;
}

bool ReadStateStore::write(const QString& channelId, int count, const Markers& markers) {
  // An unknown channel has no count, which differs from 0, so a first write of 0 still stores an
  // entry and signals.
  const bool countChanged = this->count(channelId) != count;
  const bool markersChanged = m_markers.value(channelId) != markers;
  if (countChanged)
    m_counts.insert(channelId, count);
  if (markersChanged) {
    // Markers that are all null are removed, not stored, as a missing entry already reads back as
    // empty markers.
    if (markers == Markers{})
      m_markers.remove(channelId);
    else
      m_markers.insert(channelId, markers);
  }
  // Both maps are updated before the first signal, so a slot does not see a new count beside old
  // markers.
  if (countChanged)
    Q_EMIT countsChanged();
  if (markersChanged)
    Q_EMIT this->markersChanged();
  if (countChanged || markersChanged)
    Q_EMIT channelChanged(channelId);
  return countChanged || markersChanged;
}

void ReadStateStore::setServerSnapshots(const QStringList& textChannelIds,
                                        const QList<ChannelReadState>& readStates) {
  // Holds pointers into readStates, valid only during this call. For a repeated channel the last
  // state wins, and states of channels not in textChannelIds are ignored.
  QHash<QString, const ChannelReadState*> byChannel;
  for (const ChannelReadState& state : readStates)
    byChannel.insert(state.channelId, &state);
  for (const QString& channelId : textChannelIds) {
    if (const ChannelReadState* state = byChannel.value(channelId))
      applySnapshot(*state);
    else
      write(channelId, 0, {});
  }
}

void ReadStateStore::applySnapshot(const ChannelReadState& s) {
  // The values must follow the declaration order of Markers, since they are assigned by position.
  write(s.channelId, std::max(0, s.unreadCount),
        {s.firstUnreadAt, s.firstUnreadMessageId, s.lastReadAt, s.lastReadMessageId});
}

void ReadStateStore::incrementFromMessage(const QString& channelId, const QString& messageId,
                                          const QString& createdAt) {
  Markers markers = m_markers.value(channelId);
  if (!markers.firstUnreadAt)
    markers.firstUnreadAt = createdAt;
  if (!markers.firstUnreadMessageId)
    markers.firstUnreadMessageId = messageId;
  // With a count of 2 and markers set, a new message gives 3 and the markers still name the
  // earlier message.
  write(channelId, m_counts.value(channelId, 0) + 1, markers);
}

void ReadStateStore::clearCount(const QString& channelId) {
  write(channelId, 0, m_markers.value(channelId));
}

void ReadStateStore::setViewportState(const QString& channelId, bool atBottom) {
  if (channelId == m_viewportChannelId && atBottom == m_viewportAtBottom)
    return;
  m_viewportChannelId = channelId;
  m_viewportAtBottom = atBottom;
  Q_EMIT viewportChanged();
}

void ReadStateStore::reset() {
  // The ids are gathered before the maps are cleared, as channelChanged must still be sent for
  // each of them afterwards.
  const QSet<QString> channels = [&] {
    QSet<QString> ids;
    for (auto it = m_counts.begin(); it != m_counts.end(); ++it)
      ids.insert(it.key());
    for (auto it = m_markers.begin(); it != m_markers.end(); ++it)
      ids.insert(it.key());
    return ids;
  }();
  const bool hadCounts = !m_counts.isEmpty();
  const bool hadMarkers = !m_markers.isEmpty();
  m_counts.clear();
  m_markers.clear();
  if (hadCounts)
    Q_EMIT countsChanged();
  if (hadMarkers)
    Q_EMIT markersChanged();
  for (const QString& channelId : channels)
    Q_EMIT channelChanged(channelId);
  setViewportState({}, false);
}

} // namespace murmela
