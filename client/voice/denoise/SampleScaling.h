#pragma once

#include <algorithm>
#include <span>

namespace murmela::voice {

// RNNoise is trained on 16-bit sample values; the audio graph carries -1..1.
inline void toPcm16Range(std::span<float> samples) {
  for (float& sample : samples)
    sample = std::clamp(sample * 32768.0f, -32768.0f, 32767.0f);
}

inline void fromPcm16Range(std::span<float> samples) {
  for (float& sample : samples)
    sample = std::clamp(sample / 32768.0f, -1.0f, 1.0f);
}

} // namespace murmela::voice
