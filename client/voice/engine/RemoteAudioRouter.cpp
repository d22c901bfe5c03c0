/*
 * Gates remote audio by participant and source: deliver() passes a frame on only while its key is
 * in the started set. One mutex guards the sink, the set and the gains. It stays held through the
 * sink's remoteAudio(), so the sink must not call back into the router from there.
 */
#include "RemoteAudioRouter.h"

namespace murmela::voice {

void RemoteAudioRouter::setSink(std::shared_ptr<RemoteAudioSink> sink) {
  std::lock_guard lock(m_mutex);
  // The old sink is released outside the lock by the caller's copy going out of scope.
  m_sink.swap(sink);
}

void RemoteAudioRouter::start(const QString& identity, TrackSource source) {
  std::lock_guard lock(m_mutex);
  m_started.insert({identity, int(source)}, true);
}

void RemoteAudioRouter::stop(const QString& identity, TrackSource source) {
  std::lock_guard lock(m_mutex);
  m_started.remove({identity, int(source)});
}

void RemoteAudioRouter::stopAll() {
  std::lock_guard lock(m_mutex);
  m_started.clear();
}

void RemoteAudioRouter::setGain(const QString& identity, TrackSource source, float gain) {
  std::lock_guard lock(m_mutex);
  // Unity gain is stored as absence, since deliver() falls back to 1.0: 0.5 followed by 1.0 leaves
  // no entry.
  if (gain == 1.0f)
    m_gains.remove({identity, int(source)});
  else
    m_gains.insert({identity, int(source)}, gain);
}

void RemoteAudioRouter::deliver(const QString& identity, TrackSource source, const AudioFrame& frame) const {
  std::lock_guard lock(m_mutex);
  const Key key{identity, int(source)};
  if (!m_sink || !m_started.contains(key))
    return;
  m_sink->remoteAudio(identity, source, frame, m_gains.value(key, 1.0f));
}

} // namespace murmela::voice
