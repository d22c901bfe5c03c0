#pragma once

#include "voice/audio/RoomSounds.h"

#include <QObject>
#include <QString>

#include <optional>

namespace murmela::voice {

class MediaRoom;

// The sound devices as the voice session uses them: the microphone feeding the room's published track
// through the noise-suppression stage, the room's remote audio and the room sounds mixed to the
// speakers, and the speaking monitors. DeviceAudioPort runs it on the audio and denoise threads; tests
// use a fake.
class VoiceAudioPort : public QObject {
  Q_OBJECT
public:
  struct CaptureRequest {
    std::optional<QString> deviceId; // none: the system default input
    bool echoCancellation = true;
    bool autoGainControl = false;
    int inputGainPercent = 100;
    bool operator==(const CaptureRequest&) const = default;
  };

  using QObject::QObject;

  // One try to open the microphone; ends in captureStarted() or captureFailed().
  virtual void startCapture(const CaptureRequest& request) = 0;
  virtual void stopCapture() = 0;
  virtual bool isCapturing() const = 0;
  // The room whose published microphone the capture feeds and whose remote audio is played; null
  // detaches the room that was given.
  virtual void attachRoom(MediaRoom* room) = 0;
  // Swaps the stage in front of the published microphone. True when noise suppression now runs; false
  // when it is off or could not be started (the raw microphone flows then).
  virtual bool setNoiseSuppression(bool enabled) = 0;
  // Key "" is the own microphone before noise suppression; any other key a remote participant's
  // microphone. voiceActivity() reports changes.
  virtual void startSpeakingMonitor(const QString& key) = 0;
  virtual void stopSpeakingMonitor(const QString& key) = 0;
  virtual void stopAllSpeakingMonitors() = 0;
  virtual void setOutput(const std::optional<QString>& deviceId, int volumePercent) = 0;
  // Reads and decodes the room sounds, once, ahead of their first play.
  virtual void preloadRoomSounds() = 0;
  // Plays the sound once over whatever plays, at volumePercent (0-100) of its level; the speakers start
  // for it when they are off and stay on until it has played. A sound that cannot play is dropped
  // without a word.
  virtual void playRoomSound(RoomSound sound, int volumePercent) = 0;

Q_SIGNALS:
  void captureStarted();
  void captureFailed(const QString& error);
  void voiceActivity(const QString& key, bool active);
};

} // namespace murmela::voice
