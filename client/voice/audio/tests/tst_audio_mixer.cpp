// The speakers' mix: gains and clamping, streams summed, one stream running dry, streams that stop
// coming, the output volume, one-shot sounds, and the room sounds at their volume and overlapping.
#include "voice/audio/AudioMixer.h"
#include "voice/audio/RoomSounds.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace murmela::voice;

namespace {

AudioFrame constant(int16_t value, int samples = AudioFrame::kSamplesPer10Ms) {
  AudioFrame frame;
  frame.samples.assign(size_t(samples), value);
  return frame;
}

std::vector<int16_t> mixed(AudioMixer& mixer, int count) {
  std::vector<int16_t> out(size_t(count), int16_t(12345));
  mixer.mix(out.data(), count);
  return out;
}

// One prefill of 10 ms, so a single frame starts a stream.
constexpr AudioMixer::Options kOptions{.prefillSamples = 480,
                                       .capacitySamples = 4800,
                                       .drainAboveSamples = 4800,
                                       .drainToSamples = 4800,
                                       .idleTimeoutSamples = 4800};

RoomSounds::Samples joinSound() {
  RoomSounds sounds;
  sounds.load(&RoomSounds::readBuiltIn);
  return sounds.samples(RoomSound::Join);
}

int16_t clamped(double value) {
  return int16_t(std::clamp(std::lround(value), -32768L, 32767L));
}

} // namespace

class AudioMixerTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void gainsAndClamping_data() {
    QTest::addColumn<int>("sample");
    QTest::addColumn<float>("gain");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("expected");
    QTest::newRow("as sent") << 1000 << 1.0f << 100 << 1000;
    QTest::newRow("doubled") << 1000 << 2.0f << 100 << 2000;
    QTest::newRow("doubled, clamped high") << 20000 << 2.0f << 100 << 32767;
    QTest::newRow("doubled, clamped low") << -30000 << 2.0f << 100 << -32768;
    QTest::newRow("silenced") << 1000 << 0.0f << 100 << 0;
    QTest::newRow("half volume") << 1000 << 1.0f << 50 << 500;
    QTest::newRow("volume 0") << 1000 << 2.0f << 0 << 0;
    QTest::newRow("volume above 100 is 100") << 1000 << 1.0f << 150 << 1000;
    QTest::newRow("negative gain is silence") << 1000 << -1.0f << 100 << 0;
  }

  void gainsAndClamping() {
    QFETCH(int, sample);
    QFETCH(float, gain);
    QFETCH(int, volume);
    QFETCH(int, expected);
    AudioMixer mixer(kOptions);
    mixer.setOutputVolume(volume);
    mixer.remoteAudio("ada", TrackSource::Microphone, constant(int16_t(sample)), gain);
    const auto out = mixed(mixer, 480);
    QCOMPARE(out.front(), int16_t(expected));
    QCOMPARE(out.back(), int16_t(expected));
  }

  void overlappingStreamsSumAndOneRunsDry() {
    AudioMixer mixer(kOptions);
    // ada sends one frame, bruno three; bruno's screen audio is a stream of its own.
    mixer.remoteAudio("ada", TrackSource::Microphone, constant(1000), 1.0f);
    for (int i = 0; i < 3; ++i)
      mixer.remoteAudio("bruno", TrackSource::Microphone, constant(300), 1.0f);
    mixer.remoteAudio("bruno", TrackSource::ScreenShareAudio, constant(20), 0.5f);
    QCOMPARE(mixer.streamCount(), 3);

    auto out = mixed(mixer, 480);
    QCOMPARE(out.front(), int16_t(1310));
    QCOMPARE(out.back(), int16_t(1310));
    // ada ran dry: silence for her only, bruno goes on.
    out = mixed(mixer, 960);
    QCOMPARE(out.front(), int16_t(300));
    QCOMPARE(out.back(), int16_t(300));
    out = mixed(mixer, 480);
    QCOMPARE(out.front(), int16_t(0));

    // A stream that ran dry waits for its cushion again, then plays from where it got to.
    AudioFrame ramp = constant(0, 240);
    for (int i = 0; i < 240; ++i)
      ramp.samples[size_t(i)] = int16_t(i);
    mixer.remoteAudio("ada", TrackSource::Microphone, ramp, 1.0f);
    QCOMPARE(mixed(mixer, 240).back(), int16_t(0));
    mixer.remoteAudio("ada", TrackSource::Microphone, ramp, 1.0f);
    out = mixed(mixer, 480);
    QCOMPARE(out[0], int16_t(0));
    QCOMPARE(out[1], int16_t(1));
    QCOMPARE(out[479], int16_t(239));
  }

  void bufferIsBoundedAndStereoIsFolded() {
    AudioMixer mixer(kOptions);
    // A burst far beyond the buffer keeps only the newest 100 ms.
    for (int i = 0; i < 20; ++i)
      mixer.remoteAudio("ada", TrackSource::Microphone, constant(int16_t(i)), 1.0f);
    auto out = mixed(mixer, 4800);
    QCOMPARE(out.front(), int16_t(10));
    QCOMPARE(out.back(), int16_t(19));

    AudioFrame stereo;
    stereo.channels = 2;
    for (int i = 0; i < 480; ++i)
      stereo.samples.insert(stereo.samples.end(), {int16_t(100), int16_t(300)});
    mixer.remoteAudio("bruno", TrackSource::ScreenShareAudio, stereo, 1.0f);
    QCOMPARE(mixed(mixer, 480).back(), int16_t(200));

    AudioFrame otherRate = constant(1000);
    otherRate.sampleRate = 16000;
    mixer.remoteAudio("carla", TrackSource::Microphone, otherRate, 1.0f);
    QCOMPARE(mixed(mixer, 480).back(), int16_t(0));
  }

  void aBacklogIsCutBackSoTheDelayRecovers() {
    AudioMixer::Options options = kOptions;
    options.drainAboveSamples = 1920; // 40 ms
    options.drainToSamples = 960;     // 20 ms
    AudioMixer mixer(options);
    // 80 ms arrive at once: the oldest 60 ms go, the newest 20 ms play.
    for (int i = 0; i < 8; ++i)
      mixer.remoteAudio("ada", TrackSource::Microphone, constant(int16_t(i + 1)), 1.0f);
    auto out = mixed(mixer, 960);
    QCOMPARE(out.front(), int16_t(7));
    QCOMPARE(out.back(), int16_t(8));
    // A steady stream within the limit keeps every sample.
    for (int i = 0; i < 3; ++i)
      mixer.remoteAudio("ada", TrackSource::Microphone, constant(int16_t(20 + i)), 1.0f);
    out = mixed(mixer, 1440);
    QCOMPARE(out.front(), int16_t(20));
    QCOMPARE(out.back(), int16_t(22));
  }

  void streamsThatStopComingAreDropped() {
    AudioMixer mixer(kOptions);
    mixer.remoteAudio("ada", TrackSource::Microphone, constant(1000), 1.0f);
    mixer.remoteAudio("bruno", TrackSource::Microphone, constant(1000), 1.0f);
    QCOMPARE(mixer.streamCount(), 2);
    mixed(mixer, 2400);
    // bruno keeps sending, ada has gone quiet for longer than the timeout.
    mixer.remoteAudio("bruno", TrackSource::Microphone, constant(1000), 1.0f);
    mixed(mixer, 2400);
    QCOMPARE(mixer.streamCount(), 2);
    mixed(mixer, 480);
    QCOMPARE(mixer.streamCount(), 1);

    mixer.removeStream("bruno", TrackSource::Microphone);
    QCOMPARE(mixer.streamCount(), 0);
    // Slots are reused: more streams over time than there are slots.
    for (int i = 0; i < 3 * AudioMixer::kMaxStreams; ++i) {
      mixer.remoteAudio(QString::number(i), TrackSource::Microphone, constant(1), 1.0f);
      mixer.removeStream(QString::number(i), TrackSource::Microphone);
    }
    QCOMPARE(mixer.streamCount(), 0);
    // And when every slot is taken, a further stream is not heard rather than disturbing the others.
    for (int i = 0; i <= AudioMixer::kMaxStreams; ++i)
      mixer.remoteAudio(QString::number(i), TrackSource::Microphone, constant(1), 1.0f);
    QCOMPARE(mixer.streamCount(), AudioMixer::kMaxStreams);
    QCOMPARE(mixed(mixer, 480).front(), int16_t(AudioMixer::kMaxStreams));
  }

  void soundsPlayOnceEachAsAVoiceOfTheirOwn() {
    AudioMixer mixer(kOptions);
    auto sound = std::make_shared<const std::vector<int16_t>>(600, int16_t(100));
    QVERIFY(mixer.playSound(sound));
    QVERIFY(mixer.playSound(sound)); // the same sound twice: two voices
    mixer.remoteAudio("ada", TrackSource::Microphone, constant(1000), 1.0f);
    auto out = mixed(mixer, 480);
    QCOMPARE(out.front(), int16_t(1200));
    out = mixed(mixer, 480);
    QCOMPARE(out[119], int16_t(200));
    QCOMPARE(out[120], int16_t(0));
    QVERIFY(!mixer.playSound(nullptr));
    for (int i = 0; i < AudioMixer::kMaxVoices; ++i)
      QVERIFY(mixer.playSound(sound));
    QVERIFY(!mixer.playSound(sound));
  }

  void roomSoundAtItsVolume_data() {
    QTest::addColumn<int>("roomVolume");
    QTest::addColumn<int>("outputVolume");
    QTest::newRow("full: the file as it is") << 100 << 100;
    QTest::newRow("half") << 50 << 100;
    QTest::newRow("0: silent, yet playing") << 0 << 100;
    QTest::newRow("the output volume is for the others") << 100 << 30;
  }
  void roomSoundAtItsVolume() {
    QFETCH(int, roomVolume);
    QFETCH(int, outputVolume);
    const RoomSounds::Samples join = joinSound();
    QVERIFY(join);
    const int length = int(join->size());
    AudioMixer mixer(kOptions);
    mixer.setOutputVolume(outputVolume);
    QVERIFY(mixer.playSound(join, float(roomVolume) / 100.0f));

    const auto out = mixed(mixer, length - 1);
    QCOMPARE(mixer.voiceCount(), 1); // one sample to go
    std::vector<int16_t> expected(size_t(length - 1));
    for (size_t i = 0; i < expected.size(); ++i)
      expected[i] = clamped(double((*join)[i]) * float(roomVolume) / 100.0f);
    QCOMPARE(out, expected);
    if (roomVolume == 0)
      QVERIFY(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));

    // Its last sample, then it is gone from the mix.
    mixed(mixer, 1);
    QCOMPARE(mixer.voiceCount(), 0);
    const auto after = mixed(mixer, 960);
    QVERIFY(std::all_of(after.begin(), after.end(), [](int16_t s) { return s == 0; }));
  }

  void twoJoinsHalfASecondApartOverlap() {
    const RoomSounds::Samples join = joinSound();
    QVERIFY(join);
    const int length = int(join->size());
    const int offset = AudioFrame::kSampleRate / 2;
    QVERIFY(length > offset);
    AudioMixer mixer(kOptions);
    QVERIFY(mixer.playSound(join));
    mixed(mixer, offset);
    QVERIFY(mixer.playSound(join));
    QCOMPARE(mixer.voiceCount(), 2);

    // While both play, the mix is their sum: the second does not cut the first off.
    const int overlap = length - offset;
    const auto both = mixed(mixer, overlap);
    bool firstHeard = false;
    bool secondHeard = false;
    for (int i = 0; i < overlap; ++i) {
      const int16_t first = (*join)[size_t(offset + i)];
      const int16_t second = (*join)[size_t(i)];
      QCOMPARE(both[size_t(i)], clamped(double(first) + double(second)));
      firstHeard = firstHeard || first != 0;
      secondHeard = secondHeard || second != 0;
    }
    QVERIFY(firstHeard && secondHeard);
    QCOMPARE(mixer.voiceCount(), 1);

    const auto rest = mixed(mixer, offset);
    QCOMPARE(rest.front(), (*join)[size_t(overlap)]);
    QCOMPARE(rest.back(), join->back());
    QCOMPARE(mixer.voiceCount(), 0);
  }
};

QTEST_GUILESS_MAIN(AudioMixerTest)
#include "tst_audio_mixer.moc"
