#include "EngineMicrophone.h"

#include "LiveKitEngine.h"

namespace murmela::voice {

void EngineMicrophone::setSource(uint64_t sourceHandle) {
  std::lock_guard lock(m_mutex);
  m_source = sourceHandle;
}

bool EngineMicrophone::pushFrame(const AudioFrame& frame) {
  if (!frame.isMicrophoneFrame())
    return false;
  std::lock_guard lock(m_mutex);
  // The engine refuses frames beyond the ones in flight rather than letting them pile up.
  if (m_source == 0 || !m_engine)
    return false;
  return m_engine->captureAudioFrame(m_source, frame);
}

} // namespace murmela::voice
