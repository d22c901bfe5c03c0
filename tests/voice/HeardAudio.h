#pragma once

// What the voice media tests measure of the audio a room hands over.
#include "voice/engine/AudioSinks.h"

#include <QList>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace murmela::voice::testing {

// Power of one frequency in a block of samples (Goertzel).
inline double power(const std::vector<int16_t>& samples, double frequency) {
  const double k = 2 * std::cos(2 * std::numbers::pi * frequency / AudioFrame::kSampleRate);
  double s1 = 0, s2 = 0;
  for (int16_t x : samples) {
    const double s0 = x + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

inline double rms(const std::vector<int16_t>& samples) {
  double sum = 0;
  for (int16_t x : samples)
    sum += double(x) * x;
  return samples.empty() ? 0 : std::sqrt(sum / double(samples.size()));
}

// Keeps what a room hands over, on the engine's threads, with its gain applied.
struct Heard : RemoteAudioSink {
  void remoteAudio(const QString&, TrackSource, const AudioFrame& frame, float gain) override {
    std::lock_guard lock(mutex);
    frames.append(frame);
    for (int16_t& sample : frames.last().samples)
      sample = int16_t(std::clamp(std::lround(sample * gain), -32768L, 32767L));
  }
  qsizetype size() const {
    std::lock_guard lock(mutex);
    return frames.size();
  }
  bool isEmpty() const { return size() == 0; }
  // The samples of the frames from index `from` on; the last 100 ms when none is given.
  std::vector<int16_t> since(qsizetype from = -1) const {
    std::lock_guard lock(mutex);
    if (from < 0)
      from = std::max<qsizetype>(0, frames.size() - 10);
    std::vector<int16_t> out;
    for (qsizetype i = from; i < frames.size(); ++i)
      out.insert(out.end(), frames[i].samples.begin(), frames[i].samples.end());
    return out;
  }
  std::vector<int16_t> recent() const { return since(); }
  mutable std::mutex mutex;
  QList<AudioFrame> frames;
};

} // namespace murmela::voice::testing
