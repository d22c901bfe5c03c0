/*
 * Turns two WAV assets into mono samples for the mixer: a reader supplies the bytes, decodeWav()
 * parses them and toMix() folds the channels. load() runs that chain for each sound and stores the
 * samples, or null, in m_join or m_leave.
 */
#include "RoomSounds.h"

#include "voice/engine/AudioFrame.h"

#include <QDebug>
#include <QFile>

namespace murmela::voice {

QString RoomSounds::assetPath(RoomSound sound) {
  return sound == RoomSound::Join ? QStringLiteral("/sounds/voice/join.wav")
                                  : QStringLiteral("/sounds/voice/out.wav");
}

std::optional<QByteArray> RoomSounds::readBuiltIn(const QString& assetPath) {
  QFile file(QStringLiteral(":/murmela") + assetPath);
  if (!file.open(QIODevice::ReadOnly))
    return std::nullopt;
  return file.readAll();
}

RoomSounds::Samples RoomSounds::toMix(const WavSound& sound) {
  if (sound.sampleRate != AudioFrame::kSampleRate || sound.channels < 1)
    return nullptr;
  const int frames = sound.frames();
  std::vector<int16_t> mono(static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    int sum = 0;
    for (int c = 0; c < sound.channels; ++c)
      sum += sound.samples[size_t(f * sound.channels + c)];
    // Integer division drops the fraction towards zero, so 1 and 2 give 1. The average of int16_t
    // values fits int16_t again, which is why only the sum needs an int.
    mono[size_t(f)] = int16_t(sum / sound.channels);
  }
  return std::make_shared<const std::vector<int16_t>>(std::move(mono));
}

void RoomSounds::load(const Reader& read) {
  // Set even when both sounds fail: isLoaded() says that loading was tried, not that samples() is
  // non-null.
  m_loaded = true;
  for (RoomSound which : {RoomSound::Join, RoomSound::Leave}) {
    const QString path = assetPath(which);
    const std::optional<QByteArray> bytes = read ? read(path) : std::nullopt;
    QString error = QStringLiteral("it could not be read");
    Samples samples;
    if (bytes) {
      if (const auto wav = decodeWav(*bytes, &error)) {
        samples = toMix(*wav);
        // decodeWav() refuses a file without channels, so a null from toMix() here can only mean
        // the rate.
        if (!samples)
          error = QStringLiteral("%1 Hz is not the mix's rate").arg(wav->sampleRate);
      }
    }
    if (!samples || samples->empty()) {
      qWarning().noquote() << "[voice] room sound" << path << "left out:" << error;
      samples = nullptr;
    }
    (which == RoomSound::Join ? m_join : m_leave) = std::move(samples);
  }
}

} // namespace murmela::voice
