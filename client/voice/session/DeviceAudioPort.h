#pragma once

#include "VoiceAudioPort.h"

#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

namespace murmela::voice {

class LiveKitEngine;
class NoiseSuppressor;
class VoiceAudio;

// The voice session's sound on the real devices: VoiceAudio's audio thread for capture, mixing and
// speaking levels, with RNNoise as the stage in front of the published microphone.
class DeviceAudioPort : public VoiceAudioPort {
  Q_OBJECT
public:
  // The devices and the audio thread come with the first use, so a client that never joins voice
  // never starts them. engine: echo cancellation and gain control, asked for then; may give null.
  // readSound: where the room sounds' files come from.
  explicit DeviceAudioPort(std::function<LiveKitEngine*()> engine, QObject* parent = nullptr,
                           RoomSounds::Reader readSound = &RoomSounds::readBuiltIn);
  ~DeviceAudioPort() override;

  void startCapture(const CaptureRequest& request) override;
  void stopCapture() override;
  bool isCapturing() const override;
  void attachRoom(MediaRoom* room) override;
  bool setNoiseSuppression(bool enabled) override;
  void startSpeakingMonitor(const QString& key) override;
  void stopSpeakingMonitor(const QString& key) override;
  void stopAllSpeakingMonitors() override;
  void setOutput(const std::optional<QString>& deviceId, int volumePercent) override;
  void preloadRoomSounds() override;
  void playRoomSound(RoomSound sound, int volumePercent) override;

  VoiceAudio* audio();

private:
  std::function<LiveKitEngine*()> m_engine;
  RoomSounds::Reader m_readSound;
  RoomSounds m_sounds;
  std::unique_ptr<VoiceAudio> m_audio;
  std::optional<QString> m_outputDevice;
  int m_outputVolume = 100;
  QPointer<MediaRoom> m_room;
  bool m_denoising = false;
  QSet<QString> m_monitors;
};

} // namespace murmela::voice
