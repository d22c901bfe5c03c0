#pragma once

// Where a tone starts in a stream of 48 kHz mono samples: the first loud sample after a stretch of
// quiet. Used on the clients' taps and on PulseAudio recordings alike, so both ends judge the same way.
#include <cstdint>
#include <cstdlib>

namespace murmela::voice {

class ToneOnsets {
public:
  // loud: the amplitude that counts as the tone; quietSamples: how long below it re-arms the detector.
  explicit ToneOnsets(int loud = 600, int quietSamples = 4800) : m_loud(loud), m_quietNeeded(quietSamples) {}

  // The index in samples[0, count) where a tone starts, or -1.
  int feed(const int16_t* samples, int count) {
    int onset = -1;
    for (int i = 0; i < count; ++i) {
      if (std::abs(int(samples[i])) >= m_loud) {
        if (m_quiet >= m_quietNeeded && onset < 0)
          onset = i;
        m_quiet = 0;
        if (std::abs(int(samples[i])) > m_peak)
          m_peak = std::abs(int(samples[i]));
      } else if (m_quiet < m_quietNeeded) {
        ++m_quiet;
      }
    }
    return onset;
  }
  int peak() const { return m_peak; }

private:
  int m_loud;
  int m_quietNeeded;
  int m_quiet = m_quietNeeded; // a tone at the very start counts
  int m_peak = 0;
};

} // namespace murmela::voice
