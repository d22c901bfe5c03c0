#pragma once

#include "DenoiseChannel.h"

#include <QtGlobal>

#include <array>
#include <memory>
#include <vector>

namespace murmela::voice {

// The audio thread's side of noise suppression. Cuts the microphone's blocks into 480-sample frames,
// sends them to the denoise thread and plays the answers back in frame order, TARGET_DELAY_FRAMES behind;
// a frame whose answer has not come by then plays unprocessed, and frames pass unprocessed while
// MAX_PENDING_FRAMES answers are outstanding or while a toggle has switched denoising off.
//
// One audio thread calls process(); everything it needs is allocated in the constructor.
class RNNoiseProcessor {
public:
  static constexpr int kFrameSize = 480;
  static constexpr int kTargetDelayFrames = 2;
  static constexpr int kMaxPendingFrames = 6;

  explicit RNNoiseProcessor(std::shared_ptr<DenoiseChannel> channel);
  RNNoiseProcessor(const RNNoiseProcessor&) = delete;
  RNNoiseProcessor& operator=(const RNNoiseProcessor&) = delete;

  // count samples in -1..1. input and output may be the same buffer (each sample is read before its
  // output is written) but must not otherwise overlap. A count of 0 only takes in the replies.
  void process(const float* input, float* output, int count) noexcept;

  // Audio thread only.
  int pending() const { return m_pending; }
  bool isEnabled() const { return m_enabled; }

private:
  // Frames in the window between the next one to play and the next one to queue: a few at most (the
  // window never grows past TARGET_DELAY_FRAMES + 2), so a ring indexed by id is enough.
  static constexpr int kWindowSlots = 16;
  // The window's frames, the playing one, and the ones at the denoise thread (at most the pending limit).
  static constexpr int kPoolFrames = 2 * kWindowSlots;

  struct Slot {
    quint64 id = 0;
    float* frame = nullptr;
  };
  using FrameMap = std::array<Slot, kWindowSlots>;

  void receive() noexcept;
  void makeOutputFrameCurrent() noexcept;
  void queueFrame() noexcept;

  float* takeBuffer() noexcept;
  void giveBack(float* frame) noexcept;
  void put(FrameMap& map, quint64 id, float* frame) noexcept;
  float* take(FrameMap& map, quint64 id) noexcept;

  std::shared_ptr<DenoiseChannel> m_channel;
  std::vector<float> m_storage;
  std::array<float*, kPoolFrames> m_free{};
  int m_freeCount = 0;

  std::array<float, kFrameSize> m_input{};
  int m_inputIdx = 0;
  float* m_currentOutputFrame = nullptr;
  int m_currentOutputIdx = 0;
  bool m_enabled = true;
  int m_pending = 0;
  quint64 m_nextFrameId = 0;
  quint64 m_nextOutputFrameId = 0;
  FrameMap m_fallbackFrames{};
  FrameMap m_readyFrames{};
};

} // namespace murmela::voice
