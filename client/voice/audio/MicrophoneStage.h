#pragma once

namespace murmela::voice {

// One step on the microphone path after echo cancellation and gain control, such as noise suppression.
// Runs on the audio thread on 10 ms frames of 48 kHz mono, samples in -1…1; in and out never overlap.
// Must not block or allocate.
class MicrophoneStage {
public:
  virtual ~MicrophoneStage() = default;
  virtual void process(const float* in, float* out, int count) noexcept = 0;
};

} // namespace murmela::voice
