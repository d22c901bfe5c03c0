#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace murmela {
class LocalStorage;
}

namespace murmela::voice {

// Voice leaves the service has not heard yet, kept on disk and sent when the network is back. The
// service keeps a left user in the room's roster until it hears the leave.
class PendingVoiceLeaves : public QObject {
  Q_OBJECT
public:
  struct Entry {
    QString scope; // "channel" or "conversation"
    QString roomId;
    bool operator==(const Entry&) const = default;
  };
  // Sends one leave; `delivered` is false when it should be tried again later.
  using Post = std::function<void(const Entry& entry, std::function<void(bool delivered)> done)>;

  PendingVoiceLeaves(LocalStorage* storage, Post post, QObject* parent = nullptr);

  // Entries of another shape are dropped; a value that is not a list reads as empty.
  QList<Entry> entries() const;
  // Replaces an entry for the same room, placed last, and schedules a flush.
  void enqueue(const Entry& entry);
  // A flush in 500 ms, when online and none is scheduled.
  void scheduleFlush();
  // Sends the queue in order until one is not delivered; one flush runs at a time.
  void flush();

  bool isOnline() const { return m_online; }
  void setOnline(bool online);
  // Follows the system's network reachability; without a backend the network counts as online.
  void watchNetwork();

  static inline const QString kStorageKey = QStringLiteral("murmela.voice.pendingLeaves");

private:
  void write(const QList<Entry>& entries);
  void sendNext();

  LocalStorage* m_storage;
  Post m_post;
  QTimer m_timer;
  bool m_online = true;
  bool m_flushing = false;
  bool m_flushWanted = false;
};

} // namespace murmela::voice
