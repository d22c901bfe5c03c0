#pragma once

#include "core/api/ApiCall.h"

#include <QHash>
#include <QObject>

#include <optional>

namespace murmela {

class MessageApi;
class MessageStore;

// Reads channel history into MessageStore: the newest page, the context around a queued jump target,
// and older pages before the oldest loaded message. A page is written only into the list it belongs to:
// when the channel's list was loaded anew meanwhile, or the user signed out, the answer is dropped.
class MessagePageLoader : public QObject {
  Q_OBJECT
public:
  static constexpr int pageSize = 50;
  static constexpr int contextBefore = 25;
  static constexpr int contextAfter = 25;

  MessagePageLoader(MessageApi* api, MessageStore* store, QObject* parent);

  // The channel's first list: the context around the pending jump target when it is in this channel
  // (then the target is cleared and its message highlighted), otherwise the newest page. A jump whose
  // context cannot be read falls back to the newest page without highlight.
  ApiCall<NoContent> loadChannel(const QString& channelId);
  // The page before the oldest loaded message; nothing when the channel is loading, has no older
  // messages or no cursor.
  std::optional<ApiCall<NoContent>> loadOlder(const QString& channelId);

  // Forgets every load in flight (sign-out).
  void reset() { ++m_epoch; }

private:
  void loadNewest(const QString& channelId, quint64 generation, const ApiCall<NoContent>& out);
  bool isCurrent(const QString& channelId, quint64 epoch, quint64 generation) const {
    return epoch == m_epoch && m_generation.value(channelId) == generation;
  }
  void finish(const QString& channelId, bool jump);

  MessageApi* m_api;
  MessageStore* m_store;
  quint64 m_epoch = 0;
  QHash<QString, quint64> m_generation;
};

} // namespace murmela
