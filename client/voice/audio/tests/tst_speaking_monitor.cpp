// Who is talking: the level threshold, the hold after the last voiced window, and which audio the own
// and the remote monitors measure.
#include "voice/audio/AudioMixer.h"
#include "voice/audio/CapturePipeline.h"
#include "voice/audio/SpeakingMonitor.h"

#include <QtTest>

#include <cmath>
#include <vector>

using namespace murmela::voice;

namespace {

constexpr int kWindow = SpeakingMonitor::kWindow;

// Samples of one window with the given RMS (constant magnitude, alternating sign).
std::vector<float> window(float level) {
  std::vector<float> samples(kWindow);
  for (int i = 0; i < kWindow; ++i)
    samples[size_t(i)] = i % 2 ? level : -level;
  return samples;
}

AudioFrame constant(int16_t value) {
  AudioFrame frame;
  frame.samples.assign(AudioFrame::kSamplesPer10Ms, value);
  return frame;
}

struct Recorder : MicrophoneSink {
  bool pushFrame(const AudioFrame& frame) override {
    last = frame;
    ++count;
    return true;
  }
  AudioFrame last;
  int count = 0;
};

struct Silence : MicrophoneStage {
  void process(const float*, float* out, int count) noexcept override { std::fill(out, out + count, 0.0f); }
};

} // namespace

class SpeakingMonitorTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void threshold_data() {
    QTest::addColumn<float>("level");
    QTest::addColumn<bool>("voiced");
    QTest::newRow("silence") << 0.0f << false;
    QTest::newRow("exactly 0.018") << SpeakingMonitor::kThreshold << false;
    QTest::newRow("just above") << std::nextafter(SpeakingMonitor::kThreshold, 1.0f) << true;
    QTest::newRow("speech") << 0.2f << true;
    QTest::newRow("full scale") << 1.0f << true;
  }

  void threshold() {
    QFETCH(float, level);
    QFETCH(bool, voiced);
    SpeakingMonitor monitor;
    const auto samples = window(level);
    // Nothing is decided before the window is full.
    QVERIFY(!monitor.feed(samples.data(), kWindow - 1));
    QCOMPARE(monitor.feed(samples.data() + kWindow - 1, 1), voiced);
    QCOMPARE(monitor.isActive(), voiced);
  }

  void sixteenBitSamplesAreScaled_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("voiced");
    // 0.018 * 32768 = 589.8
    QTest::newRow("589") << 589 << false;
    QTest::newRow("590") << 590 << true;
    QTest::newRow("-590") << -590 << true;
  }

  void sixteenBitSamplesAreScaled() {
    QFETCH(int, value);
    QFETCH(bool, voiced);
    SpeakingMonitor monitor;
    const std::vector<int16_t> samples(kWindow, int16_t(value));
    monitor.feed(samples.data(), kWindow);
    QCOMPARE(monitor.isActive(), voiced);
  }

  void oneVoicedWindowHolds180Ms_data() {
    QTest::addColumn<int>("chunk");
    QTest::newRow("whole windows") << kWindow;
    QTest::newRow("10 ms frames") << 480;
    QTest::newRow("odd pieces") << 77;
  }

  void oneVoicedWindowHolds180Ms() {
    QFETCH(int, chunk);
    // One voiced window, then silence; the change is reported at the first window that ends 180 ms
    // (8640 samples) or more after it: 17 windows later.
    std::vector<float> audio = window(0.2f);
    audio.resize(size_t(kWindow * 20), 0.0f);
    SpeakingMonitor monitor;
    std::vector<int64_t> changes;
    for (size_t at = 0; at < audio.size(); at += size_t(chunk)) {
      const int n = int(std::min(audio.size() - at, size_t(chunk)));
      for (int i = 0; i < n; ++i)
        if (monitor.feed(&audio[at + size_t(i)], 1))
          changes.push_back(int64_t(at) + i + 1);
    }
    QCOMPARE(changes.size(), size_t(2));
    QCOMPARE(changes[0], int64_t(kWindow));
    QCOMPARE(changes[1], int64_t(kWindow * 18));
    QVERIFY(changes[1] - changes[0] >= SpeakingMonitor::kHoldSamples);
    QVERIFY(changes[1] - changes[0] - kWindow < SpeakingMonitor::kHoldSamples);
  }

  void voiceKeepsItActive() {
    // Short pauses inside speech do not end it; each voiced window starts the hold again.
    SpeakingMonitor monitor;
    const auto loud = window(0.2f);
    const auto quiet = window(0.0f);
    int changes = 0;
    for (int round = 0; round < 10; ++round) {
      changes += monitor.feed(loud.data(), kWindow);
      for (int i = 0; i < 10; ++i)
        changes += monitor.feed(quiet.data(), kWindow);
    }
    QCOMPARE(changes, 1);
    QVERIFY(monitor.isActive());
  }

  void ownMicrophoneIsMeasuredBeforeTheStage() {
    CapturePipeline pipeline;
    auto target = std::make_shared<Recorder>();
    pipeline.setTarget(target);
    pipeline.setStage(std::make_shared<Silence>());
    QList<bool> activity;
    pipeline.setActivityHandler([&](bool active) { activity.append(active); });
    const std::vector<int16_t> loud(480 * 2, int16_t(8000));

    pipeline.write(loud.data(), int(loud.size()));
    QVERIFY(activity.isEmpty()); // not monitored
    pipeline.setMonitoring(true);
    pipeline.write(loud.data(), int(loud.size()));
    QCOMPARE(activity, QList<bool>{true});
    QCOMPARE(target->count, 4);
    QCOMPARE(target->last.samples.front(), int16_t(0)); // the stage silenced what was sent
    // The microphone stopping, or the monitor, while it is active ends the activity.
    pipeline.endActivity();
    QCOMPARE(activity, (QList<bool>{true, false}));
    pipeline.write(loud.data(), int(loud.size()));
    pipeline.setMonitoring(false);
    QCOMPARE(activity, (QList<bool>{true, false, true, false}));
  }

  void remoteMicrophoneIsMeasuredBeforeItsGain() {
    AudioMixer mixer({.prefillSamples = 480, .capacitySamples = 4800, .idleTimeoutSamples = 4800});
    QList<QPair<QString, bool>> activity;
    mixer.setActivityHandler([&](const QString& identity, bool active) {
      activity.append({identity, active});
    });
    mixer.setMonitored("ada", true);
    std::vector<int16_t> out(480);
    const auto feed = [&](const QString& identity, TrackSource source, float gain) {
      mixer.remoteAudio(identity, source, constant(8000), gain);
    };

    // Silenced for this listener, ada still talks; bruno is not watched, nor is ada's screen audio.
    for (int i = 0; i < 3; ++i) {
      feed("ada", TrackSource::Microphone, 0.0f);
      feed("bruno", TrackSource::Microphone, 1.0f);
      mixer.mix(out.data(), 480);
    }
    QCOMPARE(activity, (QList<QPair<QString, bool>>{{"ada", true}}));
    QCOMPARE(out.front(), int16_t(8000)); // bruno only

    mixer.setMonitored("ada", false);
    feed("ada", TrackSource::ScreenShareAudio, 1.0f);
    mixer.mix(out.data(), 480);
    QCOMPARE(activity, (QList<QPair<QString, bool>>{{"ada", true}, {"ada", false}}));

    // A watched stream that stops coming is not talking anymore.
    mixer.setMonitored("bruno", true);
    feed("bruno", TrackSource::Microphone, 1.0f);
    feed("bruno", TrackSource::Microphone, 1.0f);
    out.resize(960);
    mixer.mix(out.data(), 960);
    QCOMPARE(activity.last(), (QPair<QString, bool>{"bruno", true}));
    for (int i = 0; i < 20; ++i)
      mixer.mix(out.data(), 480);
    QCOMPARE(activity.last(), (QPair<QString, bool>{"bruno", false}));
    QCOMPARE(activity.size(), 4);
  }
};

QTEST_GUILESS_MAIN(SpeakingMonitorTest)
#include "tst_speaking_monitor.moc"
