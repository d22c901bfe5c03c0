/*
 * Measures loudness from a stream of samples. push fills a ring with the newest samples, and each
 * call of byteFrequencyData windows, transforms and smooths them into bytes, which level averages.
 * Every analysis advances the smoothing, so calling level and byteFrequencyData for the same frame
 * smooths twice.
 */
#include "LevelAnalyser.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace murmela {

namespace {

// In-place radix-2 transform of fftSize points.
void transform(std::array<std::complex<double>, LevelAnalyser::fftSize>& x) {
  constexpr int n = LevelAnalyser::fftSize;
  // Reorders the points by reversed index bits, with j as the mirror of i: for 256 points, 1 swaps
  // with 128 and 3 with 192. The test i < j swaps each pair only once.
  for (int i = 1, j = 0; i < n; ++i) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j)
      std::swap(x[i], x[j]);
  }
  for (int length = 2; length <= n; length <<= 1) {
    const double angle = -2 * std::numbers::pi / length;
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (int start = 0; start < n; start += length) {
      std::complex<double> w(1);
      for (int k = 0; k < length / 2; ++k) {
        const std::complex<double> a = x[start + k];
        const std::complex<double> b = x[start + k + length / 2] * w;
        x[start + k] = a + b;
        x[start + k + length / 2] = a - b;
        w *= step;
      }
    }
  }
}

} // namespace

LevelAnalyser::LevelAnalyser() {
  for (int i = 0; i < fftSize; ++i) {
    const double phase = 2 * std::numbers::pi * i / fftSize;
    // The weight is 0 at the first sample and 1 in the middle, at 128, which softens the edges of
    // the block.
    m_window[i] = 0.42 - 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
  }
}

void LevelAnalyser::push(const float* samples, int count) {
  // Skips what would be overwritten anyway: of 300 samples, the loop starts at 44.
  for (int i = std::max(0, count - fftSize); i < count; ++i) {
    m_ring[m_write] = samples[i];
    m_write = (m_write + 1) % fftSize;
  }
}

const std::array<std::uint8_t, LevelAnalyser::binCount>& LevelAnalyser::byteFrequencyData() {
  std::array<std::complex<double>, fftSize> x;
  for (int i = 0; i < fftSize; ++i)
    x[i] = m_ring[(m_write + i) % fftSize] * m_window[i];
  transform(x);
  const double scale = 255.0 / (maxDecibels - minDecibels);
  for (int k = 0; k < binCount; ++k) {
    const double magnitude = std::abs(x[k]) / fftSize;
    double& smoothed = m_smoothed[k];
    smoothed = smoothing * smoothed + (1 - smoothing) * magnitude;
    // Without this, one NaN sample would stay in the smoothed value for good.
    if (!std::isfinite(smoothed))
      smoothed = 0;
    const double decibels = smoothed > 0 ? 20 * std::log10(smoothed) : -INFINITY;
    // For example, -65 dB lies 35 above the minimum, and 35 x 255 / 70 = 127.5 becomes 127.
    const double value = std::floor(scale * (decibels - minDecibels));
    m_bytes[k] = std::uint8_t(std::clamp(std::isfinite(value) ? value : 0.0, 0.0, 255.0));
  }
  return m_bytes;
}

double LevelAnalyser::level() {
  const auto& bytes = byteFrequencyData();
  double sum = 0;
  for (const std::uint8_t b : bytes)
    sum += b;
  return std::min(100.0, sum / binCount * 2.5);
}

void LevelAnalyser::reset() {
  m_ring.fill(0);
  m_write = 0;
  m_smoothed.fill(0);
  m_bytes.fill(0);
}

} // namespace murmela
