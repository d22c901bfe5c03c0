/*
 * Builds the denoise thread first and the audio-side processor only once that thread reports its
 * state ready, so a null m_processor is what marks bypass and makes process() copy its input
 * through.
 */
#include "NoiseSuppressor.h"

#include "RNNoiseProcessor.h"

#include <QDebug>

#include <cstring>

namespace murmela::voice {

std::shared_ptr<NoiseSuppressor> NoiseSuppressor::create(DenoiseWorker::StateFactory factory) {
  std::shared_ptr<NoiseSuppressor> suppressor(new NoiseSuppressor);
  suppressor->m_channel = std::make_shared<DenoiseChannel>();
  suppressor->m_worker = std::make_unique<DenoiseWorker>(suppressor->m_channel, std::move(factory));
  const QString error = suppressor->m_worker->startDenoising();
  if (!error.isEmpty()) {
    qWarning().noquote() << "[RNNoise] AudioWorklet başlatılamadı, bypass:" << error;
    suppressor->m_worker.reset();
    suppressor->m_bypassReason = error;
    return suppressor;
  }
  suppressor->m_processor = std::make_unique<RNNoiseProcessor>(suppressor->m_channel);
  return suppressor;
}

NoiseSuppressor::~NoiseSuppressor() {
  // Must come before the members are destroyed: frame pointers passed through the channel point
  // into the processor's storage, which goes before the worker does.
  if (m_worker)
    m_worker->stop();
}

void NoiseSuppressor::process(const float* in, float* out, int count) noexcept {
  if (m_processor) {
    m_processor->process(in, out, count);
    return;
  }
  // A negative count would become a huge size_t in the copy below.
  if (in != out && count > 0)
    std::memmove(out, in, size_t(count) * sizeof(float));
}

void NoiseSuppressor::setEnabled(bool enabled) {
  if (m_worker)
    m_worker->setEnabled(enabled);
}

} // namespace murmela::voice
