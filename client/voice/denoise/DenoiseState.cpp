#include "DenoiseState.h"

#include "RnnoiseModule.h"

#include <algorithm>

namespace murmela::voice {

namespace {

const QString kAllocationFailed = QStringLiteral("Failed to allocate DenoiseState or PCM buffers.");

// rnnoise_create does not check its allocation: with no room it would build the state over the module's
// data at address 0. A block larger than the state (18.5 KiB in the pinned build) is taken and given back
// first, so the state's allocation that follows cannot fail.
constexpr quint32 kStateProbeBytes = 64u << 10;

quint32 allocated(const DenoiseResult<quint32>& result) {
  return result.ok() ? result.value() : 0;
}

} // namespace

DenoiseResult<std::unique_ptr<DenoiseState>> DenoiseState::create(int frameSize,
                                                                  std::shared_ptr<RnnoiseModule> module) {
  using Result = DenoiseResult<std::unique_ptr<DenoiseState>>;
  if (frameSize != kFrameSize)
    return Result::failure(
        QStringLiteral("RNNoise works on frames of %1 samples, not %2").arg(kFrameSize).arg(frameSize));
  if (!module) {
    auto loaded = RnnoiseModule::load();
    if (!loaded)
      return Result::failure(loaded.error());
    module = std::move(loaded.value());
  }

  const quint32 bufferBytes = quint32(frameSize) * sizeof(float);
  quint32 state = 0;
  if (const quint32 probe = allocated(module->malloc(kStateProbeBytes))) {
    module->free(probe);
    state = allocated(module->createState());
  }
  const quint32 input = state ? allocated(module->malloc(bufferBytes)) : 0;
  const quint32 output = input ? allocated(module->malloc(bufferBytes)) : 0;
  if (!output) {
    if (input)
      module->free(input);
    if (state)
      module->destroyState(state);
    return Result::failure(kAllocationFailed);
  }
  return Result::success(
      std::unique_ptr<DenoiseState>(new DenoiseState(std::move(module), frameSize, state, input, output)));
}

DenoiseState::DenoiseState(std::shared_ptr<RnnoiseModule> module, int frameSize, quint32 state, quint32 input,
                           quint32 output) :
    m_module(std::move(module)),
    m_frameSize(frameSize), m_state(state), m_input(input), m_output(output) {}

DenoiseState::~DenoiseState() {
  destroy();
}

DenoiseResult<float> DenoiseState::processFrame(std::span<float> frame) {
  if (isDestroyed())
    return DenoiseResult<float>::failure(QStringLiteral("This denoise state has already been destroyed."));
  if (frame.size() != size_t(m_frameSize))
    return DenoiseResult<float>::failure(
        QStringLiteral("Expected frame size %1, but got %2").arg(m_frameSize).arg(qsizetype(frame.size())));

  // The memory may have moved since the last call: the base is looked up again around each one.
  float* input = m_module->floatsAt(m_input, m_frameSize);
  std::copy(frame.begin(), frame.end(), input);
  auto probability = m_module->processFrame(m_state, m_output, m_input);
  if (!probability)
    return probability;
  const float* output = m_module->floatsAt(m_output, m_frameSize);
  std::copy(output, output + m_frameSize, frame.begin());
  return probability;
}

void DenoiseState::destroy() {
  if (isDestroyed())
    return;
  m_module->destroyState(m_state);
  m_module->free(m_input);
  m_module->free(m_output);
  m_state = m_input = m_output = 0;
}

} // namespace murmela::voice
