#pragma once

#include "CapturePipeline.h"
#include "CaptureSettings.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;
class QAudioSource;
class QIODevice;
class QMediaDevices;
class QTimer;

namespace murmela::voice {

class AudioMixer;
class LiveKitEngine;
class MixerDevice;

// The devices on the audio thread: the microphone feeding the capture pipeline and the speakers
// pulling the mixer, each moved to the system default when its device goes away. Lives on the audio
// thread; VoiceAudio calls it only through queued calls.
class AudioWorker : public QObject {
  Q_OBJECT
public:
  AudioWorker(LiveKitEngine* engine, std::shared_ptr<AudioMixer> mixer, QObject* home);
  ~AudioWorker() override;

  void init();
  void shutdown();

  void startCapture(const CaptureSettings& settings, quint64 generation);
  void stopCapture();
  void setMicrophoneTarget(std::shared_ptr<MicrophoneSink> target);
  void setMicrophoneStage(std::shared_ptr<MicrophoneStage> stage);
  void setOwnMonitoring(bool on);
  void setRemoteMonitoring(const QString& identity, bool on);

  void startPlayback();
  // The speakers stay on for sounds still playing and stop after them.
  void stopPlayback();
  void setOutputDevice(const QString& id);
  // Starts the speakers for the sound when they are off; it is dropped when they cannot start.
  void playSound(std::shared_ptr<const std::vector<int16_t>> samples, float gain);

Q_SIGNALS:
  void captureStarted(quint64 generation);
  void captureFailed(quint64 generation, const QString& error);
  void playbackFailed(const QString& error);
  void voiceActivity(const QString& key, bool active);

private:
  static QAudioFormat voiceFormat();
  QAudioDevice pickInput(const QString& id) const;
  QAudioDevice pickOutput(const QString& id) const;
  bool openCapture(const QAudioDevice& device, QString* error);
  void closeCapture();
  void readCaptured();
  void captureLost(const QString& why);
  bool openPlayback(const QAudioDevice& device, QString* error);
  void playbackLost(const QString& why);
  void closePlayback();
  // Playback has ended for good: sounds left in the mix would otherwise play at the next start.
  void playbackEnded();
  void watchSoundTail();
  void inputsChanged();
  void outputsChanged();

  LiveKitEngine* const m_engine;
  const std::shared_ptr<AudioMixer> m_mixer;
  QObject* const m_home; // where replaced stages are let go of
  QMediaDevices* m_devices = nullptr;
  QTimer* m_devicePoll = nullptr;

  CaptureSettings m_settings;
  quint64 m_generation = 0;
  QAudioSource* m_source = nullptr;
  QIODevice* m_input = nullptr;
  QByteArray m_inputId;
  CapturePipeline m_pipeline;
  alignas(int16_t) std::array<char, 19200> m_readBuffer{};
  int m_carry = 0;

  bool m_playing = false; // wanted by a room; the speakers may also be on for sounds alone
  QTimer* m_soundTail = nullptr;
  int m_quietTicks = 0;
  QString m_outputChoice;
  QByteArray m_outputId;
  QAudioSink* m_sink = nullptr;
  MixerDevice* m_mixerDevice = nullptr;
};

} // namespace murmela::voice
