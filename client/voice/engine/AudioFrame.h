#pragma once

#include <QMetaType>

#include <cstdint>
#include <vector>

namespace murmela::voice {

// Interleaved 16-bit PCM. The voice path works in 10 ms frames of 48 kHz mono: 480 samples.
struct AudioFrame {
  static constexpr int kSampleRate = 48000;
  static constexpr int kSamplesPer10Ms = kSampleRate / 100;

  std::vector<int16_t> samples;
  int sampleRate = kSampleRate;
  int channels = 1;

  int samplesPerChannel() const { return channels > 0 ? int(samples.size()) / channels : 0; }
  // One 10 ms frame of 48 kHz mono, the only shape the microphone track takes.
  bool isMicrophoneFrame() const {
    return sampleRate == kSampleRate && channels == 1 && int(samples.size()) == kSamplesPer10Ms;
  }
};

} // namespace murmela::voice

Q_DECLARE_METATYPE(murmela::voice::AudioFrame)
