/*
 * Turns the trap codes of the C glue into DenoiseResult values and guards the runtime with one
 * mutex shared by all instances. load() initialises the runtime once, then creates an instance
 * that the returned object owns until its destructor unloads it. Allocation and state calls hand
 * out memory offsets; floatsAt() turns such an offset into a pointer, which has to be asked for
 * again after another call into the module.
 */
#include "RnnoiseModule.h"

#include "RnnoiseGlue.h"

#include <mutex>

namespace murmela::voice {

namespace {

// A function-local static is built on first use, and C++ makes that construction thread-safe.
std::mutex& runtimeMutex() {
  static std::mutex mutex;
  return mutex;
}

QString trapError(MurmelaRnnoiseTrap trap) {
  return QStringLiteral("RNNoise trapped: %1").arg(QString::fromLatin1(murmela_rnnoise_trap_text(trap)));
}

} // namespace

DenoiseResult<std::shared_ptr<RnnoiseModule>> RnnoiseModule::load(quint32 maxMemoryBytes) {
  static std::once_flag runtime;
  // call_once makes concurrent first loads wait until the runtime is ready, so none of them can
  // create an instance before that.
  std::call_once(runtime, [] { murmela_rnnoise_init_runtime(); });
  const std::lock_guard lock(runtimeMutex());
  MurmelaRnnoiseTrap trap = 0;
  MurmelaRnnoise* module = murmela_rnnoise_load(maxMemoryBytes, &trap);
  if (!module)
    return DenoiseResult<std::shared_ptr<RnnoiseModule>>::failure(trapError(trap));
  return DenoiseResult<std::shared_ptr<RnnoiseModule>>::success(
      std::shared_ptr<RnnoiseModule>(new RnnoiseModule(module)));
}

RnnoiseModule::~RnnoiseModule() {
  const std::lock_guard lock(runtimeMutex());
  murmela_rnnoise_unload(m_module);
}

DenoiseResult<quint32> RnnoiseModule::malloc(quint32 bytes) {
  const std::lock_guard lock(runtimeMutex());
  uint32_t offset = 0;
  // Only a trap is a failure here. When the module's allocator refuses, the result is a success
  // holding 0, so callers have to test the value as well.
  if (const MurmelaRnnoiseTrap trap = murmela_rnnoise_malloc(m_module, bytes, &offset))
    return DenoiseResult<quint32>::failure(trapError(trap));
  return DenoiseResult<quint32>::success(offset);
}

DenoiseResult<bool> RnnoiseModule::free(quint32 offset) {
  const std::lock_guard lock(runtimeMutex());
  if (const MurmelaRnnoiseTrap trap = murmela_rnnoise_free(m_module, offset))
    return DenoiseResult<bool>::failure(trapError(trap));
  return DenoiseResult<bool>::success(true);
}

DenoiseResult<quint32> RnnoiseModule::createState() {
  const std::lock_guard lock(runtimeMutex());
  uint32_t state = 0;
  if (const MurmelaRnnoiseTrap trap = murmela_rnnoise_create(m_module, &state))
    return DenoiseResult<quint32>::failure(trapError(trap));
  return DenoiseResult<quint32>::success(state);
}

DenoiseResult<bool> RnnoiseModule::destroyState(quint32 state) {
  const std::lock_guard lock(runtimeMutex());
  if (const MurmelaRnnoiseTrap trap = murmela_rnnoise_destroy(m_module, state))
    return DenoiseResult<bool>::failure(trapError(trap));
  return DenoiseResult<bool>::success(true);
}

DenoiseResult<float> RnnoiseModule::processFrame(quint32 state, quint32 out, quint32 in) {
  const std::lock_guard lock(runtimeMutex());
  float voiceProbability = 0;
  if (const MurmelaRnnoiseTrap trap =
          murmela_rnnoise_process_frame(m_module, state, out, in, &voiceProbability))
    return DenoiseResult<float>::failure(trapError(trap));
  return DenoiseResult<float>::success(voiceProbability);
}

float* RnnoiseModule::floatsAt(quint32 offset, int count) {
  uint32_t size = 0;
  uint8_t* base = murmela_rnnoise_memory(m_module, &size);
  // The end is computed in 64 bits so it cannot wrap. For 480 floats, 1920 bytes, in a 16 MiB
  // memory, the highest offset accepted is 16777216 - 1920 = 16775296. Misaligned offsets are
  // refused because reading a float through such a pointer is undefined behaviour.
  if (count < 0 || quint64(offset) + quint64(count) * sizeof(float) > size || offset % alignof(float) != 0)
    return nullptr;
  return reinterpret_cast<float*>(base + offset);
}

} // namespace murmela::voice
