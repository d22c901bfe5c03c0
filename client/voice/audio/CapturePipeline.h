#pragma once

#include "MicrophoneStage.h"
#include "SpeakingMonitor.h"
#include "voice/engine/AudioFrame.h"
#include "voice/engine/AudioSinks.h"

#include <array>
#include <functional>
#include <memory>

namespace murmela::voice {

class AudioProcessor;

// The microphone path on the audio thread: captured samples are cut into 10 ms frames, then input gain,
// the engine's echo canceller and gain control (when there is a processor), the own speaking monitor,
// the microphone stage, and the microphone target. Everything here belongs to the one audio thread;
// after the first frame nothing is allocated.
class CapturePipeline {
public:
  using ActivityHandler = std::function<void(bool active)>;

  CapturePipeline();
  ~CapturePipeline();

  void setInputGain(int percent);
  void setProcessor(std::unique_ptr<AudioProcessor> processor);
  bool hasProcessor() const { return bool(m_processor); }
  // Takes effect from the next frame; returns the stage it replaced.
  std::shared_ptr<MicrophoneStage> setStage(std::shared_ptr<MicrophoneStage> stage);
  void setTarget(std::shared_ptr<MicrophoneSink> target) { m_target = std::move(target); }
  void setMonitoring(bool on);
  void setActivityHandler(ActivityHandler handler) { m_onActivity = std::move(handler); }

  // Captured 48 kHz mono samples, any amount.
  void write(const int16_t* samples, int count);
  // What the speakers played, for the echo canceller.
  void played(const int16_t* samples, int count);
  // Drops a partly filled frame (capture stopped or moved).
  void reset();
  // The microphone has stopped: an active speaker is not talking anymore.
  void endActivity();

private:
  void processFrame();

  static constexpr int kFrame = AudioFrame::kSamplesPer10Ms;
  float m_gain = 1.0f;
  std::unique_ptr<AudioProcessor> m_processor;
  std::shared_ptr<MicrophoneStage> m_stage;
  std::shared_ptr<MicrophoneSink> m_target;
  bool m_monitoring = false;
  SpeakingMonitor m_monitor;
  ActivityHandler m_onActivity;
  AudioFrame m_frame;
  int m_filled = 0;
  AudioFrame m_playedFrame;
  int m_playedFilled = 0;
  std::array<float, kFrame> m_in{};
  std::array<float, kFrame> m_out{};
};

} // namespace murmela::voice
