#pragma once

#include "CaptureSettings.h"
#include "MicrophoneStage.h"
#include "voice/engine/AudioSinks.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <cstdint>
#include <memory>
#include <vector>

namespace murmela::voice {

class AudioMixer;
class AudioWorker;
class LiveKitEngine;

// The voice's sound on the UI thread's side: microphone capture into a MicrophoneSink, and the mix of
// remote audio and sounds to the speakers. All work runs on one thread of its own, "murmela-audio";
// calls here only queue to it and never wait, results come back as signals.
class VoiceAudio : public QObject {
  Q_OBJECT
public:
  // engine: for echo cancellation and gain control; without one (or when it is not running) the
  // microphone goes without them.
  explicit VoiceAudio(LiveKitEngine* engine = nullptr, QObject* parent = nullptr);
  ~VoiceAudio() override;

  // Opens the microphone once; ends in captureStarted() or captureFailed(). Starting again reopens
  // it with the new settings.
  void startCapture(const CaptureSettings& settings);
  void stopCapture();
  bool isCapturing() const { return m_capturing; }
  // Where the processed 10 ms frames go (MediaRoom::microphoneSink()); null: nowhere.
  void setMicrophoneTarget(std::shared_ptr<MicrophoneSink> target);
  // The last step before the target, swapped between two frames; null passes the audio through.
  void setMicrophoneStage(std::shared_ptr<MicrophoneStage> stage);

  // For MediaRoom::setRemoteAudioSink(): the mixer the speakers play.
  std::shared_ptr<RemoteAudioSink> remoteSink() const;
  void startPlayback();
  void stopPlayback();
  // Not listed: the system default.
  void setOutputDevice(const QString& id);
  // 0-100.
  void setOutputVolume(int percent);
  // 48 kHz mono, played once over whatever else plays at gain (not the output volume). When the
  // speakers are off they start for the sound and stop after it; stopPlayback() lets sounds finish.
  void playSound(std::shared_ptr<const std::vector<int16_t>> samples, float gain = 1.0f);

  // key "": the own microphone, measured after echo cancellation and before the microphone stage;
  // otherwise a remote identity's microphone, measured before its gain.
  void startSpeakingMonitor(const QString& key);
  void stopSpeakingMonitor(const QString& key);

  QThread* audioThread() { return &m_thread; }

Q_SIGNALS:
  void captureStarted();
  void captureFailed(const QString& error);
  void playbackFailed(const QString& error);
  void voiceActivity(const QString& key, bool active);

private:
  template <typename F> void onAudioThread(F&& work);

  QThread m_thread;
  std::shared_ptr<AudioMixer> m_mixer;
  AudioWorker* m_worker = nullptr;
  quint64 m_generation = 0;
  bool m_capturing = false;
};

} // namespace murmela::voice
