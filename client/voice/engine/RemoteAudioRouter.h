#pragma once

#include "AudioSinks.h"

#include <QHash>
#include <QPair>

#include <memory>
#include <mutex>

namespace murmela::voice {

// The room's started remote audio and gains, readable from the engine's threads. The UI thread changes
// them; deliver() runs on the engine's threads and holds the lock while the sink takes the frame, so
// once stop() returns no frame of that source reaches the sink anymore. Outlives the room for frames
// still on their way.
class RemoteAudioRouter {
public:
  void setSink(std::shared_ptr<RemoteAudioSink> sink);
  void start(const QString& identity, TrackSource source);
  void stop(const QString& identity, TrackSource source);
  void stopAll();
  void setGain(const QString& identity, TrackSource source, float gain);

  // Any thread: hands the frame to the sink with its gain while the source is started.
  void deliver(const QString& identity, TrackSource source, const AudioFrame& frame) const;

private:
  using Key = QPair<QString, int>;

  mutable std::mutex m_mutex;
  std::shared_ptr<RemoteAudioSink> m_sink;
  QHash<Key, bool> m_started;
  QHash<Key, float> m_gains;
};

} // namespace murmela::voice
