/*
 * Adds up squares in sample(), judges the level once per full window, and reports a flip of
 * m_active to the caller through feed().
 */
#include "SpeakingMonitor.h"

#include <cmath>

namespace murmela::voice {

bool SpeakingMonitor::feed(const float* samples, int count) {
  bool changed = false;
  // Flips cancel in pairs: going active and inactive again within one call gives false, as
  // isActive() ends where it began.
  for (int i = 0; i < count; ++i)
    changed = sample(double(samples[i])) != changed;
  return changed;
}

bool SpeakingMonitor::feed(const int16_t* samples, int count) {
  bool changed = false;
  for (int i = 0; i < count; ++i)
    changed = sample(samples[i] / 32768.0) != changed;
  return changed;
}

bool SpeakingMonitor::sample(double value) {
  m_sumSquares += value * value;
  ++m_now;
  if (++m_filled < kWindow)
    return false;
  const bool voiced = std::sqrt(m_sumSquares / kWindow) > double(kThreshold);
  m_sumSquares = 0;
  m_filled = 0;
  if (voiced)
    m_lastVoiced = m_now;
  // The hold is 8640 samples, so after a voiced window 16 quiet ones (8192) keep the speaker
  // active and the 17th (8704) ends it.
  const bool active = m_lastVoiced >= 0 && m_now - m_lastVoiced < kHoldSamples;
  if (active == m_active)
    return false;
  m_active = active;
  return true;
}

} // namespace murmela::voice
