#pragma once

#include "SpscQueue.h"

#include <QSemaphore>
#include <QtGlobal>

namespace murmela::voice {

// "process": a frame of 480 samples in -1..1 to denoise. The buffer belongs to the receiver until it
// comes back in a "processed" reply.
struct DenoiseRequest {
  quint64 id = 0;
  float* frame = nullptr;
};

struct DenoiseReply {
  enum class Kind { Processed, Toggle };
  Kind kind = Kind::Processed;
  quint64 id = 0;
  float* frame = nullptr; // Processed: the request's buffer, denoised in place
  bool enabled = true;    // Toggle
};

// The two one-way queues between the audio thread's processor and the denoise thread. Requests are
// bounded by the processor's pending limit and replies by that plus toggles, so neither fills up while
// both sides run.
struct DenoiseChannel {
  SpscQueue<DenoiseRequest, 16> requests;
  SpscQueue<DenoiseReply, 64> replies;
  // Released once per request: release() never blocks the audio thread.
  QSemaphore wake;
};

} // namespace murmela::voice
