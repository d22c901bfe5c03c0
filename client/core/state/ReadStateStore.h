#pragma once

#include "core/api/ServerRecords.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

namespace murmela {

// Unread counts and read markers of text channels, and which channel's stream is on screen and whether
// it sits at its newest message. Maps hold only what the service or an event has told; a channel without
// a marker has no entry for it.
class ReadStateStore : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(QVariantMap counts READ countsMap NOTIFY countsChanged)
  Q_PROPERTY(QVariantMap firstUnreadAt READ firstUnreadAtMap NOTIFY markersChanged)
  Q_PROPERTY(QVariantMap firstUnreadMessageId READ firstUnreadMessageIdMap NOTIFY markersChanged)
  Q_PROPERTY(QVariantMap lastReadAt READ lastReadAtMap NOTIFY markersChanged)
  Q_PROPERTY(QVariantMap lastReadMessageId READ lastReadMessageIdMap NOTIFY markersChanged)
  Q_PROPERTY(QString viewportChannelId READ viewportChannelId NOTIFY viewportChanged)
  Q_PROPERTY(bool viewportAtBottom READ viewportAtBottom NOTIFY viewportChanged)
public:
  struct Markers {
    std::optional<QString> firstUnreadAt;
    std::optional<QString> firstUnreadMessageId;
    std::optional<QString> lastReadAt;
    std::optional<QString> lastReadMessageId;
    bool operator==(const Markers&) const = default;
  };

  // No default constructor: QML would build its own instance instead of calling create().
  explicit ReadStateStore(QObject* parent);
  static ReadStateStore* create(QQmlEngine* qml, QJSEngine* js);

  std::optional<int> count(const QString& channelId) const;
  Q_INVOKABLE int unreadCount(const QString& channelId) const { return count(channelId).value_or(0); }
  Markers markers(const QString& channelId) const { return m_markers.value(channelId); }
  QString viewportChannelId() const { return m_viewportChannelId; }
  bool viewportAtBottom() const { return m_viewportAtBottom; }

  QVariantMap countsMap() const;
  QVariantMap firstUnreadAtMap() const { return markerMap(&Markers::firstUnreadAt); }
  QVariantMap firstUnreadMessageIdMap() const { return markerMap(&Markers::firstUnreadMessageId); }
  QVariantMap lastReadAtMap() const { return markerMap(&Markers::lastReadAt); }
  QVariantMap lastReadMessageIdMap() const { return markerMap(&Markers::lastReadMessageId); }

  // Every listed channel takes its read state from the list, or, when the list has none for it, a count
  // of 0 and no markers.
  void setServerSnapshots(const QStringList& textChannelIds, const QList<ChannelReadState>& readStates);
  // Count = max(0, unreadCount); each marker is kept when given and dropped when null.
  void applySnapshot(const ChannelReadState& readState);
  // One more unread message; the first-unread markers are set only when the channel has none yet.
  void incrementFromMessage(const QString& channelId, const QString& messageId, const QString& createdAt);
  // The markers stay.
  Q_INVOKABLE void clearCount(const QString& channelId);
  Q_INVOKABLE void setViewportState(const QString& channelId, bool atBottom);
  void reset();

Q_SIGNALS:
  void countsChanged();
  void markersChanged();
  void viewportChanged();
  // Its count or a marker changed.
  void channelChanged(const QString& channelId);

private:
  QVariantMap markerMap(std::optional<QString> Markers::*field) const;
  // Writes one channel's count and markers; returns whether either changed (and tells observers).
  bool write(const QString& channelId, int count, const Markers& markers);

  QHash<QString, int> m_counts;
  QHash<QString, Markers> m_markers;
  QString m_viewportChannelId;
  bool m_viewportAtBottom = false;
};

} // namespace murmela
