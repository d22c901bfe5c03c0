// The room sounds on the real devices: decoded once from what the reader gives, each play heard whole
// through speakers started for it, a sound that could not be decoded dropped. Needs PulseAudio.
#include "voice/audio/AudioMixer.h"
#include "voice/audio/VoiceAudio.h"
#include "voice/session/DeviceAudioPort.h"

#include <QtTest>

using namespace murmela::voice;

class DeviceAudioPortTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void roomSoundsPlayFromTheirPreload() {
    QStringList reads;
    DeviceAudioPort port(nullptr, nullptr, [&reads](const QString& path) -> std::optional<QByteArray> {
      reads.append(path);
      if (path != RoomSounds::assetPath(RoomSound::Join))
        return QByteArray("not a sound");
      return RoomSounds::readBuiltIn(path);
    });
    port.preloadRoomSounds();
    port.preloadRoomSounds();
    QCOMPARE(reads, (QStringList{"/sounds/voice/join.wav", "/sounds/voice/out.wav"}));

    const auto mixer = std::static_pointer_cast<AudioMixer>(port.audio()->remoteSink());
    port.playRoomSound(RoomSound::Leave, 100); // undecodable: nothing plays
    port.playRoomSound(RoomSound::Join, 40);
    port.playRoomSound(RoomSound::Join, 40);
    QTRY_COMPARE(mixer->voiceCount(), 2);
    // Both are heard to their end on speakers nobody else asked for.
    QTRY_VERIFY_WITH_TIMEOUT(mixer->voiceCount() == 0 && mixer->mixedSamples() >= 26308, 10000);
    QCOMPARE(reads.size(), 2);
  }
};

QTEST_GUILESS_MAIN(DeviceAudioPortTest)
#include "tst_device_audio_port.moc"
