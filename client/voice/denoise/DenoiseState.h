#pragma once

#include "DenoiseResult.h"

#include <QtGlobal>

#include <memory>
#include <span>

namespace murmela::voice {

class RnnoiseModule;

// One RNNoise state with its input and output buffers in the module's memory. Frames are samples in the
// 16-bit range (-32768..32767) as floats. Not thread-safe: one thread uses it, and only the denoise
// thread does in the program.
class DenoiseState {
public:
  // The pinned RNNoise build has no frame size export: it always works on 480 samples (10 ms at 48 kHz).
  static constexpr int kFrameSize = 480;

  // With no module given, the state gets a module instance of its own.
  static DenoiseResult<std::unique_ptr<DenoiseState>> create(int frameSize = kFrameSize,
                                                             std::shared_ptr<RnnoiseModule> module = {});
  ~DenoiseState();
  DenoiseState(const DenoiseState&) = delete;
  DenoiseState& operator=(const DenoiseState&) = delete;

  int frameSize() const { return m_frameSize; }
  bool isDestroyed() const { return m_state == 0; }

  // Denoises the frame in place; RNNoise's probability (0..1) that it holds voice.
  DenoiseResult<float> processFrame(std::span<float> frame);
  // Frees the state and both buffers; later calls do nothing.
  void destroy();

private:
  DenoiseState(std::shared_ptr<RnnoiseModule> module, int frameSize, quint32 state, quint32 input,
               quint32 output);

  std::shared_ptr<RnnoiseModule> m_module;
  int m_frameSize;
  quint32 m_state;
  quint32 m_input;
  quint32 m_output;
};

} // namespace murmela::voice
