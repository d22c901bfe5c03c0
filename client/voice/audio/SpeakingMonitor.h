#pragma once

#include <cstdint>

namespace murmela::voice {

// Whether someone is talking, from the level of their audio: each window of 512 samples is voiced when
// its RMS is above 0.018 (samples in -1…1), and the speaker counts as active while less than 180 ms have
// passed since the last voiced window. Time is the count of samples fed at 48 kHz, so the outcome does
// not depend on when the audio is processed.
class SpeakingMonitor {
public:
  static constexpr int kWindow = 512;
  static constexpr float kThreshold = 0.018f;
  static constexpr int64_t kHoldSamples = 48000 * 180 / 1000;

  // True when this changed isActive().
  bool feed(const float* samples, int count);
  bool feed(const int16_t* samples, int count);
  bool isActive() const { return m_active; }
  void reset() { *this = {}; }

private:
  bool sample(double value);

  double m_sumSquares = 0;
  int m_filled = 0;
  int64_t m_now = 0;
  int64_t m_lastVoiced = -1;
  bool m_active = false;
};

} // namespace murmela::voice
