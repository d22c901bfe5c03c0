/*
 * Re-blocks audio of varying length into numbered frames and plays them back strictly by number. A
 * full input frame normally exists twice: one copy travels to the denoise thread and comes back
 * into m_readyFrames, the other waits in m_fallbackFrames. Buffers come from one fixed pool, and
 * whoever takes one out of a slot must play it or give it back. Replies are taken in once per
 * process() call, before the first sample.
 */
#include "RNNoiseProcessor.h"

#include <algorithm>
#include <utility>

namespace murmela::voice {

RNNoiseProcessor::RNNoiseProcessor(std::shared_ptr<DenoiseChannel> channel) :
    m_channel(std::move(channel)), m_storage(size_t(kPoolFrames) * kFrameSize, 0.0f) {
  for (int i = 0; i < kPoolFrames; ++i)
    m_free[size_t(i)] = m_storage.data() + size_t(i) * kFrameSize;
  m_freeCount = kPoolFrames;
}

void RNNoiseProcessor::process(const float* input, float* output, int count) noexcept {
  receive();
  for (int i = 0; i < count; ++i) {
    const float sample = input[i];
    makeOutputFrameCurrent();
    output[i] = m_currentOutputFrame ? m_currentOutputFrame[m_currentOutputIdx++] : 0.0f;
    m_input[size_t(m_inputIdx++)] = sample;
    // This sample's output was chosen before the sample was stored, so a frame completed here
    // plays from the next sample at the earliest.
    if (m_inputIdx == kFrameSize) {
      queueFrame();
      m_inputIdx = 0;
    }
  }
}

void RNNoiseProcessor::receive() noexcept {
  while (const auto reply = m_channel->replies.tryPop()) {
    if (reply->kind == DenoiseReply::Kind::Toggle) {
      m_enabled = reply->enabled;
      continue;
    }
    m_pending = std::max(0, m_pending - 1);
    // A late reply, whose frame already played from its fallback, only returns its buffer; put
    // into a slot, it would never be taken out by its id again.
    if (reply->id < m_nextOutputFrameId || reply->id >= m_nextFrameId) {
      giveBack(reply->frame);
      continue;
    }
    put(m_readyFrames, reply->id, reply->frame);
    giveBack(take(m_fallbackFrames, reply->id));
  }
}

void RNNoiseProcessor::makeOutputFrameCurrent() noexcept {
  if (m_currentOutputFrame && m_currentOutputIdx < kFrameSize)
    return;
  giveBack(m_currentOutputFrame);
  m_currentOutputFrame = nullptr;
  const quint64 id = m_nextOutputFrameId;
  // With frames 0, 1 and 2 queued and none answered, ahead is 3 - 0 = 3, above the target of 2, so
  // frame 0 plays unprocessed. With two queued it keeps waiting.
  const quint64 ahead = m_nextFrameId - id;
  float* ready = take(m_readyFrames, id);
  float* fallback = nullptr;
  if (ready || ahead > quint64(kTargetDelayFrames))
    fallback = take(m_fallbackFrames, id);
  float* next = ready ? ready : fallback;
  if (!next)
    return; // silence until a later sample finds this frame
  if (ready)
    giveBack(fallback);
  m_currentOutputFrame = next;
  m_currentOutputIdx = 0;
  ++m_nextOutputFrameId;
}

void RNNoiseProcessor::queueFrame() noexcept {
  float* frame = takeBuffer();
  if (!frame)
    return; // cannot happen with the pool's size; the frame is lost rather than stalling playback
  std::copy(m_input.begin(), m_input.end(), frame);
  const quint64 id = m_nextFrameId++;
  // A frame that skips the denoise thread still uses up an id, so raw and denoised frames play in
  // the order they were recorded.
  if (!m_enabled || m_pending >= kMaxPendingFrames) {
    put(m_readyFrames, id, frame);
    return;
  }
  float* copy = takeBuffer();
  if (copy)
    std::copy(frame, frame + kFrameSize, copy);
  if (!copy || !m_channel->requests.tryPush({id, copy})) {
    giveBack(copy);
    put(m_readyFrames, id, frame);
    return;
  }
  put(m_fallbackFrames, id, frame);
  ++m_pending;
  // Released only after the push, so the woken thread finds the request.
  m_channel->wake.release();
}

float* RNNoiseProcessor::takeBuffer() noexcept {
  return m_freeCount > 0 ? m_free[size_t(--m_freeCount)] : nullptr;
}

void RNNoiseProcessor::giveBack(float* frame) noexcept {
  if (frame && m_freeCount < kPoolFrames)
    m_free[size_t(m_freeCount++)] = frame;
}

void RNNoiseProcessor::put(FrameMap& map, quint64 id, float* frame) noexcept {
  Slot& slot = map[id % kWindowSlots];
  // Only a repeated answer finds its slot taken; the newer copy goes.
  if (slot.frame) {
    giveBack(frame);
    return;
  }
  slot = {id, frame};
}

float* RNNoiseProcessor::take(FrameMap& map, quint64 id) noexcept {
  // Ids 3 and 19 share slot 3, so the stored id must match too.
  Slot& slot = map[id % kWindowSlots];
  if (!slot.frame || slot.id != id)
    return nullptr;
  return std::exchange(slot.frame, nullptr);
}

} // namespace murmela::voice
