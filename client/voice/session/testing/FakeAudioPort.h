/*
 * Records what is asked of the sound devices and answers without touching hardware. Requests land
 * in public fields that a test reads back, and a few of those fields also steer the answers. A
 * capture replies later through captureStarted or captureFailed, while speaking activity comes
 * only from a test calling reportVoice. Room sounds are logged together with the state of the room
 * last given to attachRoom, so that room has to be attached before the play for its state to be
 * captured.
 */
#pragma once

#include "voice/engine/MediaRoom.h"
#include "voice/session/VoiceAudioPort.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

namespace murmela::voice::testing {

// Sound devices the test plays: captures succeed on the next turn of the event loop unless told to fail.
class FakeAudioPort : public VoiceAudioPort {
  Q_OBJECT
public:
  using VoiceAudioPort::VoiceAudioPort;

  int failingCaptures = 0; // that many tries fail, then they succeed
  // Counts failed tries too: with failingCaptures at 2, two requests leave this at 2 and capturing
  // still false.
  int captureTries = 0;
  bool capturing = false;
  bool noiseSuppression = false;
  // When false, setNoiseSuppression answers false even to an enable, though the call is still
  // logged.
  bool noiseSuppressionAvailable = true;
  QList<bool> noiseSuppressionCalls;
  // Not owned; turns null by itself once the room is deleted.
  QPointer<MediaRoom> room;
  QSet<QString> monitors;
  CaptureRequest lastRequest;
  std::optional<QString> outputDevice;
  int outputVolume = -1;
  int roomSoundPreloads = 0;
  struct PlayedSound {
    RoomSound sound;
    int volumePercent;
    // The attached room's state at the moment of the play: a leave sound comes before the disconnect.
    std::optional<MediaRoom::State> roomState;
  };
  QList<PlayedSound> playedSounds;

  void startCapture(const CaptureRequest& request) override {
    ++captureTries;
    lastRequest = request;
    // Decided at the request, so changing failingCaptures afterwards does not alter an answer
    // already on its way.
    const bool fail = failingCaptures > 0;
    if (fail)
      --failingCaptures;
    QTimer::singleShot(0, this, [this, fail] {
      if (fail) {
        Q_EMIT captureFailed(QStringLiteral("no input device"));
        return;
      }
      capturing = true;
      Q_EMIT captureStarted();
    });
  }
  void stopCapture() override { capturing = false; }
  bool isCapturing() const override { return capturing; }
  void attachRoom(MediaRoom* r) override { room = r; }
  bool setNoiseSuppression(bool enabled) override {
    noiseSuppressionCalls.append(enabled);
    noiseSuppression = enabled && noiseSuppressionAvailable;
    return noiseSuppression;
  }
  void startSpeakingMonitor(const QString& key) override { monitors.insert(key); }
  void stopSpeakingMonitor(const QString& key) override { monitors.remove(key); }
  void stopAllSpeakingMonitors() override { monitors.clear(); }
  void setOutput(const std::optional<QString>& deviceId, int volumePercent) override {
    outputDevice = deviceId;
    outputVolume = volumePercent;
  }
  void preloadRoomSounds() override { ++roomSoundPreloads; }
  void playRoomSound(RoomSound sound, int volumePercent) override {
    // The state is copied now because the room may be disconnected or deleted by the time a test
    // looks.
    playedSounds.append({sound, volumePercent, room ? std::optional(room->state()) : std::nullopt});
  }
  QList<RoomSound> soundsPlayed() const {
    QList<RoomSound> out;
    for (const PlayedSound& s : playedSounds)
      out.append(s.sound);
    return out;
  }
  void reportVoice(const QString& key, bool active) { Q_EMIT voiceActivity(key, active); }
};

} // namespace murmela::voice::testing
