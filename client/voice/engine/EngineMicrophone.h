#pragma once

#include "AudioSinks.h"

#include <cstdint>
#include <mutex>

namespace murmela::voice {

class LiveKitEngine;

// The engine room's microphone for the audio thread. The UI thread points it at the published audio
// source or at none; a frame being queued holds the lock, so the source is never given back to the
// engine while a capture into it is under way.
class EngineMicrophone : public MicrophoneSink {
public:
  explicit EngineMicrophone(LiveKitEngine* engine) : m_engine(engine) {}

  // 0: refuse frames. Returns once no capture uses the previous source anymore.
  void setSource(uint64_t sourceHandle);
  bool pushFrame(const AudioFrame& frame) override;

private:
  LiveKitEngine* const m_engine;
  std::mutex m_mutex;
  uint64_t m_source = 0;
};

} // namespace murmela::voice
