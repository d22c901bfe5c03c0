#pragma once

#include "AudioFrame.h"
#include "FfiHandle.h"

#include <QString>

#include <memory>

namespace murmela::voice {

class LiveKitEngine;

// The engine's audio processing module for the microphone path: echo cancellation, noise suppression,
// automatic gain control and a high-pass filter, each switched on its own. Works on 10 ms frames in
// place. Not thread-bound, but one processor belongs to one thread at a time.
class AudioProcessor {
public:
  struct Settings {
    bool echoCancellation = true;
    bool noiseSuppression = false;
    bool autoGainControl = false;
    bool highPassFilter = true;
  };

  // Empty when the engine is not running or refused; error says why.
  static std::unique_ptr<AudioProcessor> create(LiveKitEngine* engine, const Settings& settings,
                                                QString* error = nullptr);

  Settings settings() const { return m_settings; }
  // One 10 ms frame of captured audio, cleaned in place.
  bool processCapture(AudioFrame& frame, QString* error = nullptr);
  // One 10 ms frame of what the speakers play, which the echo canceller removes from the capture.
  bool processPlayback(AudioFrame& frame, QString* error = nullptr);
  // Time between a frame given to processPlayback and its echo reaching processCapture.
  bool setStreamDelay(int milliseconds, QString* error = nullptr);

private:
  AudioProcessor(LiveKitEngine* engine, FfiHandle handle, const Settings& settings);
  bool process(AudioFrame& frame, bool capture, QString* error);

  LiveKitEngine* m_engine;
  FfiHandle m_handle;
  Settings m_settings;
};

} // namespace murmela::voice
