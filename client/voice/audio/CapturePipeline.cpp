/*
 * Gathers audio in two separate frames: write() fills one from the microphone and runs
 * processFrame() whenever it is full, while played() fills the other from the speakers and hands
 * it to the same processor as the echo reference. Samples short of a full frame wait for the next
 * call unless reset() drops them. Processor, stage and target are each optional.
 */
#include "CapturePipeline.h"

#include "voice/engine/AudioProcessor.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace murmela::voice {

namespace {

// Clamped before narrowing, so 40000 becomes 32767 instead of wrapping to a negative sample.
int16_t toSample(float value) {
  return int16_t(std::clamp(std::lround(value), -32768L, 32767L));
}

} // namespace

CapturePipeline::CapturePipeline() {
  m_frame.samples.resize(kFrame);
  m_playedFrame.samples.resize(kFrame);
}

CapturePipeline::~CapturePipeline() = default;

void CapturePipeline::setInputGain(int percent) {
  m_gain = float(std::clamp(percent, 0, 200)) / 100.0f;
}

void CapturePipeline::setProcessor(std::unique_ptr<AudioProcessor> processor) {
  m_processor = std::move(processor);
}

std::shared_ptr<MicrophoneStage> CapturePipeline::setStage(std::shared_ptr<MicrophoneStage> stage) {
  m_stage.swap(stage);
  return stage;
}

void CapturePipeline::setMonitoring(bool on) {
  if (on == m_monitoring)
    return;
  m_monitoring = on;
  const bool wasActive = m_monitor.isActive();
  m_monitor.reset();
  if (!on && wasActive && m_onActivity)
    m_onActivity(false);
}

void CapturePipeline::reset() {
  m_filled = 0;
  m_playedFilled = 0;
}

void CapturePipeline::endActivity() {
  const bool wasActive = m_monitor.isActive();
  m_monitor.reset();
  if (wasActive && m_onActivity)
    m_onActivity(false);
}

// With 100 samples held and 1000 arriving, 380 complete one frame, 480 make another and 140 wait.
void CapturePipeline::write(const int16_t* samples, int count) {
  while (count > 0) {
    const int n = std::min(count, kFrame - m_filled);
    std::copy(samples, samples + n, m_frame.samples.begin() + m_filled);
    m_filled += n;
    samples += n;
    count -= n;
    if (m_filled == kFrame) {
      processFrame();
      m_filled = 0;
    }
  }
}

void CapturePipeline::processFrame() {
  auto& pcm = m_frame.samples;
  if (m_gain != 1.0f)
    for (auto& sample : pcm)
      sample = toSample(float(sample) * m_gain);
  // A failure is only logged; the frame still goes on.
  if (m_processor) {
    QString error;
    if (!m_processor->processCapture(m_frame, &error))
      qWarning().noquote() << "[voice] echo canceller skipped a frame:" << error;
  }
  for (int i = 0; i < kFrame; ++i)
    m_in[size_t(i)] = float(pcm[size_t(i)]) / 32768.0f;
  if (m_monitoring && m_monitor.feed(m_in.data(), kFrame) && m_onActivity)
    m_onActivity(m_monitor.isActive());
  // The monitor has already run, so speaking is noticed without a target, but the stage is
  // skipped.
  if (!m_target)
    return;
  if (m_stage) {
    m_stage->process(m_in.data(), m_out.data(), kFrame);
    for (int i = 0; i < kFrame; ++i)
      pcm[size_t(i)] = toSample(m_out[size_t(i)] * 32768.0f);
  }
  m_target->pushFrame(m_frame);
}

void CapturePipeline::played(const int16_t* samples, int count) {
  if (!m_processor)
    return;
  while (count > 0) {
    const int n = std::min(count, kFrame - m_playedFilled);
    std::copy(samples, samples + n, m_playedFrame.samples.begin() + m_playedFilled);
    m_playedFilled += n;
    samples += n;
    count -= n;
    if (m_playedFilled == kFrame) {
      m_processor->processPlayback(m_playedFrame);
      m_playedFilled = 0;
    }
  }
}

} // namespace murmela::voice
