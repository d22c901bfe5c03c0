#pragma once

#include <QIODevice>

#include <functional>
#include <memory>

namespace murmela::voice {

class AudioMixer;

// The speakers' side of the mixer: QAudioSink pulls 16-bit mono from it on the audio thread. What it
// hands out also goes to played(), the echo canceller's reverse stream.
class MixerDevice : public QIODevice {
  Q_OBJECT
public:
  using Played = std::function<void(const int16_t* samples, int count)>;

  MixerDevice(std::shared_ptr<AudioMixer> mixer, Played played, QObject* parent = nullptr);

  bool isSequential() const override { return true; }
  qint64 bytesAvailable() const override;

protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  std::shared_ptr<AudioMixer> m_mixer;
  Played m_played;
};

} // namespace murmela::voice
