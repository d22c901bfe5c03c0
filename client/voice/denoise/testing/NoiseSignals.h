/*
 * Generates repeatable noise and speech-like audio for tests and measures its level. The noise
 * generators filter white noise without regard to its absolute size, then scaleToDbfs() brings the
 * whole buffer to the requested RMS level. noisySpeechLike() adds its tone on top of already
 * scaled pink noise. Equal seeds repeat a signal with the same standard library, but the
 * distributions may differ between library implementations.
 */
#pragma once

// Seeded test signals at 48 kHz, samples in -1..1.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace murmela::voice::testing {

constexpr int kSampleRate = 48000;

inline double rms(const float* samples, size_t count) {
  double sum = 0;
  for (size_t i = 0; i < count; ++i)
    sum += double(samples[i]) * double(samples[i]);
  return count ? std::sqrt(sum / double(count)) : 0.0;
}

inline double dbfs(double rmsValue) {
  // The floor keeps silence finite: an RMS of 0 reads as 20 * log10(1e-12) = -240 dB.
  return 20.0 * std::log10(std::max(rmsValue, 1e-12));
}

inline void scaleToDbfs(std::vector<float>& samples, double level) {
  // For a level of -40 the target RMS is 10^-2 = 0.01, so a buffer measuring 0.5 gets a gain of
  // 0.02. Individual peaks lie above the level.
  const double gain = std::pow(10.0, level / 20.0) / rms(samples.data(), samples.size());
  for (float& sample : samples)
    sample = float(sample * gain);
}

// Pink noise (-3 dB per octave), by Paul Kellet's filter over white noise.
inline std::vector<float> pinkNoise(size_t count, double level, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> white(0.0, 1.0);
  double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  std::vector<float> samples(count);
  for (float& sample : samples) {
    const double w = white(random);
    b0 = 0.99886 * b0 + w * 0.0555179;
    b1 = 0.99332 * b1 + w * 0.0750759;
    b2 = 0.96900 * b2 + w * 0.1538520;
    b3 = 0.86650 * b3 + w * 0.3104856;
    b4 = 0.55000 * b4 + w * 0.5329522;
    b5 = -0.7616 * b5 - w * 0.0168980;
    sample = float(b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362);
    // Updated after the sum, so the sample above used the value from the previous white noise
    // input.
    b6 = w * 0.115926;
  }
  scaleToDbfs(samples, level);
  return samples;
}

// Brown noise (-6 dB per octave): leaky integrated white noise.
inline std::vector<float> brownNoise(size_t count, double level, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> white(0.0, 1.0);
  double last = 0;
  std::vector<float> samples(count);
  for (float& sample : samples) {
    // The factor 0.998 lets old input fade; a plain running sum would drift ever further from
    // zero.
    last = 0.998 * last + 0.02 * white(random);
    sample = float(last);
  }
  scaleToDbfs(samples, level);
  return samples;
}

// Something like speech over a fan: a voiced tone with harmonics in syllable-long bursts, over pink noise.
inline std::vector<float> noisySpeechLike(size_t count, unsigned seed) {
  std::vector<float> samples = pinkNoise(count, -40.0, seed);
  // A different seed keeps the pitch draws from reusing the noise's random sequence.
  std::mt19937 random(seed + 1);
  std::uniform_real_distribution<double> pitch(110.0, 220.0);
  double f0 = pitch(random);
  double phase = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i % (kSampleRate / 4) == 0)
      f0 = pitch(random);
    // A half sine over 12000 samples, a quarter second: 0 at the start, 1 at sample 6000, so the
    // pitch changes while the voice is silent.
    const double syllable = std::sin(std::numbers::pi * double(i % (kSampleRate / 4)) / (kSampleRate / 4.0));
    // Syllables 0 and 1 are voiced and 2 is a pause, then the pattern repeats, leaving noise alone
    // for a quarter of a second.
    const bool voiced = (i / (kSampleRate / 4)) % 3 != 2;
    phase += 2.0 * std::numbers::pi * f0 / kSampleRate;
    double voice = 0;
    for (int h = 1; h <= 8; ++h)
      voice += std::sin(phase * h) / h;
    // The harmonics sum to less than 1 + 1/2 + ... + 1/8, about 2.72, so the voice stays under
    // 0.08 * 2.72, about 0.22.
    samples[i] += float(voiced ? 0.08 * syllable * voice : 0.0);
  }
  return samples;
}

} // namespace murmela::voice::testing
