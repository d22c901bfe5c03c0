#pragma once

#include "DenoiseWorker.h"

#include <QString>

#include <memory>

namespace murmela::voice {

class RNNoiseProcessor;

// Noise suppression for the microphone: a processor on the audio thread and its denoise thread, built
// and torn down together. When RNNoise cannot start, audio passes through unchanged ("bypass").
//
// The audio thread calls process() through a shared pointer it may swap. The last reference must be
// dropped off the audio thread: destruction joins the denoise thread.
class NoiseSuppressor {
public:
  // Waits until the denoise thread has its RNNoise state (or failed to make one): not for the audio thread.
  // Never null; bypassed when RNNoise could not start.
  static std::shared_ptr<NoiseSuppressor> create(DenoiseWorker::StateFactory factory = {});
  ~NoiseSuppressor();
  NoiseSuppressor(const NoiseSuppressor&) = delete;
  NoiseSuppressor& operator=(const NoiseSuppressor&) = delete;

  // Samples in -1..1; in and out may be the same buffer. Never blocks or allocates.
  void process(const float* in, float* out, int count) noexcept;

  bool isBypassed() const { return !m_processor; }
  // Why RNNoise did not start; empty while it runs.
  QString bypassReason() const { return m_bypassReason; }
  // Denoising on or off while running; off passes frames through at the same delay.
  void setEnabled(bool enabled);

private:
  NoiseSuppressor() = default;

  std::shared_ptr<DenoiseChannel> m_channel;
  std::unique_ptr<DenoiseWorker> m_worker;
  std::unique_ptr<RNNoiseProcessor> m_processor;
  QString m_bypassReason;
};

} // namespace murmela::voice
