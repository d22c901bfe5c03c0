#pragma once

#include "DenoiseResult.h"

#include <QtGlobal>

#include <memory>

struct MurmelaRnnoise;

namespace murmela::voice {

// One instance of the RNNoise module built from the npm package's wasm by wasm2c: its own linear memory
// and the exports we use. Pointers into the memory stay valid only until the next call into the module,
// which may grow (and so move) it. Every call that can trap returns an error instead.
//
// The wasm runtime keeps its trap target and call depth in process globals, so calls into any instance
// are serialised process-wide; in the program they all come from the denoise thread anyway.
class RnnoiseModule {
public:
  // Room for a handful of states; the module starts at 16 MiB.
  static constexpr quint32 kMaxMemoryBytes = 64u << 20;

  static DenoiseResult<std::shared_ptr<RnnoiseModule>> load(quint32 maxMemoryBytes = kMaxMemoryBytes);
  ~RnnoiseModule();
  RnnoiseModule(const RnnoiseModule&) = delete;
  RnnoiseModule& operator=(const RnnoiseModule&) = delete;

  // Offsets into the module's memory; 0 when the module's allocator refused.
  DenoiseResult<quint32> malloc(quint32 bytes);
  DenoiseResult<bool> free(quint32 offset);
  // A state with the built-in model; 0 when there was no room for it.
  DenoiseResult<quint32> createState();
  DenoiseResult<bool> destroyState(quint32 state);
  // Denoises frameSize samples at in into out; RNNoise's voice probability.
  DenoiseResult<float> processFrame(quint32 state, quint32 out, quint32 in);

  // Where count floats at offset live now, or null when they are outside the memory.
  float* floatsAt(quint32 offset, int count);

private:
  explicit RnnoiseModule(MurmelaRnnoise* module) : m_module(module) {}

  MurmelaRnnoise* m_module;
};

} // namespace murmela::voice
