#pragma once

#include <array>
#include <cstdint>

namespace murmela {

// The byte frequency data of a 256-point analyser: the latest 256 samples under a Blackman window,
// transformed, magnitudes smoothed over time (0.8) and mapped from -100..-30 dB to 0..255.
class LevelAnalyser {
public:
  static constexpr int fftSize = 256;
  static constexpr int binCount = fftSize / 2;
  static constexpr double smoothing = 0.8;
  static constexpr double minDecibels = -100;
  static constexpr double maxDecibels = -30;

  LevelAnalyser();

  // Samples in -1..1, oldest first; only the latest fftSize are kept.
  void push(const float* samples, int count);
  // One analysis of the samples held now, smoothing with the previous one.
  const std::array<std::uint8_t, binCount>& byteFrequencyData();
  // min(100, mean of the bytes x 2.5), from one new analysis.
  double level();
  // Silence and forget the smoothing.
  void reset();

private:
  std::array<float, fftSize> m_ring{};
  int m_write = 0;
  std::array<double, fftSize> m_window{};
  std::array<double, binCount> m_smoothed{};
  std::array<std::uint8_t, binCount> m_bytes{};
};

} // namespace murmela
