#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace murmela::voice {

// A RIFF/WAVE file of 16-bit PCM as it was stored: rate, channels and the interleaved samples.
struct WavSound {
  int sampleRate = 0;
  int channels = 0;
  std::vector<int16_t> samples;

  int frames() const { return channels > 0 ? int(samples.size()) / channels : 0; }
};

// Reads 16-bit PCM (plain or in the extensible header); anything else, or a damaged file, gives
// nothing and says why in error. A data chunk cut short keeps its whole frames.
std::optional<WavSound> decodeWav(const QByteArray& bytes, QString* error = nullptr);

} // namespace murmela::voice
