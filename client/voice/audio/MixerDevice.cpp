/*
 * Turns a read of bytes into a count of 16-bit samples, has the mixer fill the caller's buffer in
 * place, then passes the same samples to m_played.
 */
#include "MixerDevice.h"

#include "AudioMixer.h"

namespace murmela::voice {

MixerDevice::MixerDevice(std::shared_ptr<AudioMixer> mixer, Played played, QObject* parent) :
    QIODevice(parent), m_mixer(std::move(mixer)), m_played(std::move(played)) {}

qint64 MixerDevice::bytesAvailable() const {
  // The mix never runs dry: silence is audio too.
  return 48000 * qint64(sizeof(int16_t)) + QIODevice::bytesAvailable();
}

qint64 MixerDevice::readData(char* data, qint64 maxSize) {
  // An odd last byte is left unfilled: a read of 5 bytes mixes 2 samples and returns 4.
  const int count = int(maxSize / qint64(sizeof(int16_t)));
  if (count <= 0)
    return 0;
  auto* samples = reinterpret_cast<int16_t*>(data);
  m_mixer->mix(samples, count);
  if (m_played)
    m_played(samples, count);
  return qint64(count) * qint64(sizeof(int16_t));
}

} // namespace murmela::voice
