#include "EngineMicrophone.h"

#include "LiveKitEngine.h"

namespace murmela::voice {

namespace {

// Frames handed to the engine and not yet taken; beyond this the engine is not keeping up (or is gone)
// and new frames are refused rather than piling up.
constexpr int kMaxCapturesInFlight = 20;

} // namespace

void EngineMicrophone::setSource(uint64_t sourceHandle) {
  std::lock_guard lock(m_mutex);
  m_source = sourceHandle;
}

bool EngineMicrophone::pushFrame(const AudioFrame& frame) {
  if (!frame.isMicrophoneFrame())
    return false;
  std::lock_guard lock(m_mutex);
  if (m_source == 0 || !m_engine || m_engine->capturesInFlight() >= kMaxCapturesInFlight)
    return false;
  return m_engine->captureAudioFrame(m_source, frame);
}

} // namespace murmela::voice
