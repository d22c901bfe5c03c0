// The audio thread against PulseAudio: a sine source as the microphone, through the pipeline to a
// microphone sink; stages swapped mid-capture; device fallbacks; the speakers pulling the mix; the
// thread's name. Loads a sine source of its own into the running PulseAudio.
#include "FakeMediaRoom.h"
#include "voice/audio/AudioMixer.h"
#include "voice/audio/VoiceAudio.h"
#include "voice/engine/LiveKitEngine.h"

#include <QAudioDevice>
#include <QDir>
#include <QMediaDevices>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <mutex>

using namespace murmela::voice;
using namespace murmela::voice::testing;

namespace {

const QString kSine = QStringLiteral("murmela_test_sine");

QString pactl(const QStringList& arguments, bool* ok = nullptr) {
  QProcess process;
  process.start(QStringLiteral("pactl"), arguments);
  const bool done = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
  if (ok)
    *ok = done;
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool inChild() {
  return qEnvironmentVariableIsSet("MURMELA_TEST_CHILD");
}

// Qt's view of PulseAudio's default devices and server is fixed per process: cases that need another
// one run again in a child process of this test.
bool runInChild(const QString& testFunction, const QProcessEnvironment& extra = {}) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("MURMELA_TEST_CHILD", "1");
  for (const QString& key : extra.keys())
    env.insert(key, extra.value(key));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::ForwardedChannels);
  child.start(QCoreApplication::applicationFilePath(), {testFunction});
  return child.waitForFinished(60000) && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

bool inputListed(const QString& id) {
  const auto inputs = QMediaDevices::audioInputs();
  return std::any_of(inputs.begin(), inputs.end(), [&](const auto& d) { return d.id() == id.toUtf8(); });
}

// What the microphone target receives, on the audio thread.
struct Frames : MicrophoneSink {
  bool pushFrame(const AudioFrame& frame) override {
    if (!frame.isMicrophoneFrame())
      wrongShape = true;
    double sum = 0;
    for (const int16_t s : frame.samples)
      sum += (s / 32768.0) * (s / 32768.0);
    std::lock_guard lock(mutex);
    ++count;
    rms = std::sqrt(sum / double(frame.samples.size()));
    first = frame.samples.front();
    last = frame.samples.back();
    return true;
  }
  int frames() const {
    std::lock_guard lock(mutex);
    return count;
  }
  double level() const {
    std::lock_guard lock(mutex);
    return rms;
  }
  bool constant(int16_t value) const {
    std::lock_guard lock(mutex);
    return first == value && last == value && std::abs(rms - std::abs(value) / 32768.0) < 1e-9;
  }
  // Frames after now, so that what is checked was captured with what is set now.
  bool framesAfter(int seen, int more) const { return frames() > seen + more; }

  mutable std::mutex mutex;
  int count = 0;
  double rms = 0;
  int16_t first = 0;
  int16_t last = 0;
  std::atomic<bool> wrongShape{false};
};

// A stage whose output cannot be mistaken for the microphone.
struct Constant : MicrophoneStage {
  void process(const float*, float* out, int count) noexcept override { std::fill(out, out + count, 0.25f); }
};

// The sine source plays at half scale: RMS 0.5 / sqrt(2).
constexpr double kSineRms = 0.3536;

} // namespace

class VoiceAudioTest : public QObject {
  Q_OBJECT

  QString m_module;
  QString m_defaultSource;

  CaptureSettings plain(const QString& device) {
    return {.deviceId = device, .echoCancellation = false, .autoGainControl = false, .inputGainPercent = 100};
  }

  bool loadSine() {
    bool ok = false;
    m_module = pactl({"load-module", "module-sine-source", "source_name=" + kSine, "frequency=440"}, &ok);
    return ok;
  }

private Q_SLOTS:
  void initTestCase() {
    if (inChild())
      return;
    bool ok = false;
    m_defaultSource = pactl({"get-default-source"}, &ok);
    if (!ok)
      QSKIP("PulseAudio is not running (scripts/test starts one)");
    QVERIFY(loadSine());
    QTRY_VERIFY_WITH_TIMEOUT(inputListed(kSine), 10000);
  }

  void cleanupTestCase() {
    if (!m_module.isEmpty())
      pactl({"unload-module", m_module});
    if (!m_defaultSource.isEmpty())
      pactl({"set-default-source", m_defaultSource});
  }

  void audioRunsOnANamedThread() {
    VoiceAudio audio;
    QCOMPARE(audio.audioThread()->objectName(), QStringLiteral("murmela-audio"));
    QVERIFY(audio.audioThread()->isRunning());
    const auto threadNames = [] {
      QStringList names;
      for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly))
          names.append(QString::fromUtf8(comm.readAll()).trimmed());
      }
      return names;
    };
    QTRY_VERIFY(threadNames().contains("murmela-audio"));
  }

  void sineReachesTheMicrophoneTarget_data() {
    QTest::addColumn<int>("gain");
    QTest::addColumn<double>("level");
    QTest::newRow("as captured") << 100 << kSineRms;
    QTest::newRow("half") << 50 << kSineRms / 2;
    QTest::newRow("muted") << 0 << 0.0;
  }

  void sineReachesTheMicrophoneTarget() {
    QFETCH(int, gain);
    QFETCH(double, level);
    VoiceAudio audio;
    auto frames = std::make_shared<Frames>();
    audio.setMicrophoneTarget(frames);
    QSignalSpy started(&audio, &VoiceAudio::captureStarted);
    QSignalSpy failed(&audio, &VoiceAudio::captureFailed);
    CaptureSettings settings = plain(kSine);
    settings.inputGainPercent = gain;
    audio.startCapture(settings);
    QVERIFY(!audio.isCapturing()); // not before it has started
    QVERIFY(started.wait(10000));
    QVERIFY(audio.isCapturing());
    QTRY_VERIFY_WITH_TIMEOUT(frames->frames() > 50, 10000);
    QVERIFY2(std::abs(frames->level() - level) < 0.03, qPrintable(QString::number(frames->level())));
    QVERIFY(!frames->wrongShape);
    QCOMPARE(failed.count(), 0);

    audio.stopCapture();
    QVERIFY(!audio.isCapturing());
    // Nothing more arrives once the stop has gone through; another capture of the same source is the
    // clock that shows time passing.
    VoiceAudio other;
    auto clock = std::make_shared<Frames>();
    other.setMicrophoneTarget(clock);
    other.startCapture(plain(kSine));
    QTRY_VERIFY_WITH_TIMEOUT(clock->frames() > 20, 10000);
    const int afterStop = frames->frames();
    QTRY_VERIFY_WITH_TIMEOUT(clock->frames() > 40, 10000);
    QCOMPARE(frames->frames(), afterStop);
    QCOMPARE(started.count(), 1);
  }

  void stageSetMidCaptureIsApplied() {
    VoiceAudio audio;
    auto frames = std::make_shared<Frames>();
    audio.setMicrophoneTarget(frames);
    QSignalSpy started(&audio, &VoiceAudio::captureStarted);
    audio.startCapture(plain(kSine));
    QVERIFY(started.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(frames->frames() > 10 && frames->level() > 0.3, 10000);

    audio.setMicrophoneStage(std::make_shared<Constant>());
    QTRY_VERIFY_WITH_TIMEOUT(frames->constant(8192), 5000);
    audio.setMicrophoneStage(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(frames->level() - kSineRms) < 0.03, 5000);
    // Swapping the stage is not a new start of the microphone.
    QCOMPARE(started.count(), 1);

    // The own speaking monitor hears the tone; the room's published microphone takes the frames.
    QSignalSpy activity(&audio, &VoiceAudio::voiceActivity);
    audio.startSpeakingMonitor(QString());
    QVERIFY(activity.wait(5000));
    QCOMPARE(activity.first().at(0).toString(), QString());
    QCOMPARE(activity.first().at(1).toBool(), true);

    FakeMediaRoom room;
    room.joinAs = FakeMediaRoom::participant("me");
    QSignalSpy connected(&room, &MediaRoom::connected);
    room.connect("ws://media.test", "token");
    QVERIFY(connected.wait(1000));
    QSignalSpy published(&room, &MediaRoom::localTrackPublished);
    room.publishMicrophone();
    QVERIFY(published.wait(1000));
    audio.setMicrophoneTarget(room.microphoneSink());
    QTRY_VERIFY_WITH_TIMEOUT(room.pushedFrames() > 20, 5000);
    QVERIFY(room.lastPushedFrame().isMicrophoneFrame());
  }

  void echoCancellerAndGainControlOnTheWay() {
    // The engine's processor on the audio thread, with the speakers' mix as its reverse stream.
    LiveKitEngine* engine = LiveKitEngine::shared();
    QVERIFY2(engine->isAvailable(), qPrintable(engine->loadError()));
    VoiceAudio audio(engine);
    auto frames = std::make_shared<Frames>();
    audio.setMicrophoneTarget(frames);
    audio.startPlayback();
    QSignalSpy started(&audio, &VoiceAudio::captureStarted);
    CaptureSettings settings = plain(kSine);
    settings.echoCancellation = true;
    settings.autoGainControl = true;
    QTest::ignoreMessage(QtInfoMsg,
                         "[voice] microphone cleaned by the engine's echo canceller and gain control");
    audio.startCapture(settings);
    QVERIFY(started.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(frames->frames() > 100, 10000);
    QVERIFY(!frames->wrongShape);
    // A steady tone is what the processor keeps; it only shapes its level.
    QVERIFY2(frames->level() > 0.02, qPrintable(QString::number(frames->level())));
  }

  void unknownDeviceFallsBackToTheDefault() {
    // Qt 6.4 names its own default (it does not follow PulseAudio's): the fallback opens that one.
    const QAudioDevice fallback = QMediaDevices::defaultAudioInput();
    QVERIFY(!fallback.isNull());
    QVERIFY(fallback.id() != kSine.toUtf8());
    VoiceAudio audio;
    auto frames = std::make_shared<Frames>();
    audio.setMicrophoneTarget(frames);
    QSignalSpy started(&audio, &VoiceAudio::captureStarted);
    QSignalSpy failed(&audio, &VoiceAudio::captureFailed);
    QTest::ignoreMessage(QtInfoMsg, "[voice] microphone no-such-microphone is not there, using the default");
    QTest::ignoreMessage(QtInfoMsg, qPrintable("[voice] microphone started: " + fallback.description()));
    audio.startCapture(plain(QStringLiteral("no-such-microphone")));
    QVERIFY(started.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(frames->frames() > 20, 10000);
    QVERIFY(!frames->wrongShape);
    QVERIFY(failed.isEmpty());
  }

  void microphoneThatGoesAwayMovesToTheDefault() {
    // The default is the silent null source; the sine goes away mid-capture.
    VoiceAudio audio;
    auto frames = std::make_shared<Frames>();
    audio.setMicrophoneTarget(frames);
    QSignalSpy started(&audio, &VoiceAudio::captureStarted);
    QSignalSpy failed(&audio, &VoiceAudio::captureFailed);
    audio.startCapture(plain(kSine));
    QVERIFY(started.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(frames->frames() > 10 && frames->level() > 0.3, 10000);

    QTest::ignoreMessage(QtInfoMsg, "[voice] the microphone went away, moving to the default");
    pactl({"unload-module", m_module});
    m_module.clear();
    QTRY_VERIFY_WITH_TIMEOUT(!inputListed(kSine), 10000);
    const int seen = frames->frames();
    QTRY_VERIFY_WITH_TIMEOUT(frames->framesAfter(seen, 20) && frames->level() < 0.001, 10000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.value(0).value(0).toString()));
    QVERIFY(audio.isCapturing());

    QVERIFY(loadSine());
    QTRY_VERIFY_WITH_TIMEOUT(inputListed(kSine), 10000);
  }

  void speakersPullTheMix() {
    // Remote audio through a room into the mixer, drained by the running output; the remote speaking
    // monitor sees it as it is played, whatever its gain.
    VoiceAudio audio;
    FakeMediaRoom room;
    room.joinAs = FakeMediaRoom::participant("me");
    QSignalSpy connected(&room, &MediaRoom::connected);
    room.connect("ws://media.test", "token");
    QVERIFY(connected.wait(1000));
    room.joinRemote(FakeMediaRoom::participant("ada"));
    room.publishRemote("ada", FakeMediaRoom::audioTrack("TR_ada_mic"));
    room.setRemoteAudioSink(audio.remoteSink());
    room.startAudio("ada", TrackSource::Microphone);
    room.setVolume("ada", TrackSource::Microphone, 0.0);

    QSignalSpy activity(&audio, &VoiceAudio::voiceActivity);
    QSignalSpy playbackFailed(&audio, &VoiceAudio::playbackFailed);
    audio.startSpeakingMonitor("ada");
    audio.setOutputDevice("no-such-speakers");
    audio.setOutputVolume(30);
    QTimer talker;
    connect(&talker, &QTimer::timeout, this,
            [&] { room.sendAudio("ada", TrackSource::Microphone, FakeMediaRoom::constantFrame(8000)); });
    talker.start(10);
    audio.startPlayback();
    QTRY_VERIFY_WITH_TIMEOUT(!activity.isEmpty(), 10000);
    QCOMPARE(activity.first().at(0).toString(), QStringLiteral("ada"));
    QCOMPARE(activity.first().at(1).toBool(), true);
    audio.playSound(std::make_shared<const std::vector<int16_t>>(4800, int16_t(1000)));

    talker.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!activity.last().at(1).toBool(), 10000);
    QVERIFY2(playbackFailed.isEmpty(), qPrintable(playbackFailed.value(0).value(0).toString()));
  }

  void soundsArePlayedToTheirEnd() {
    VoiceAudio audio;
    const auto mixer = std::static_pointer_cast<AudioMixer>(audio.remoteSink());
    const auto sound = std::make_shared<const std::vector<int16_t>>(9600, int16_t(1000)); // 200 ms
    QSignalSpy playbackFailed(&audio, &VoiceAudio::playbackFailed);

    // Speakers off: they start for the sound.
    audio.playSound(sound, 0.5f);
    QTRY_VERIFY_WITH_TIMEOUT(mixer->mixedSamples() >= 9600 && mixer->voiceCount() == 0, 10000);

    // A sound played just before the speakers are stopped, as the leave sound is, is heard whole.
    audio.startPlayback();
    const int64_t running = mixer->mixedSamples();
    QTRY_VERIFY_WITH_TIMEOUT(mixer->mixedSamples() > running, 10000);
    const int64_t before = mixer->mixedSamples();
    audio.playSound(sound);
    audio.stopPlayback();
    QTRY_VERIFY_WITH_TIMEOUT(mixer->mixedSamples() >= before + 9600 && mixer->voiceCount() == 0, 10000);
    QVERIFY(playbackFailed.isEmpty());
  }

  void captureFailsWithoutAMicrophone() {
    if (!inChild()) {
      QProcessEnvironment noServer;
      noServer.insert("PULSE_SERVER", "unix:/nonexistent/murmela-no-pulse");
      QVERIFY(runInChild("captureFailsWithoutAMicrophone", noServer));
      return;
    }
    VoiceAudio audio;
    QSignalSpy started(&audio, &VoiceAudio::captureStarted);
    QSignalSpy failed(&audio, &VoiceAudio::captureFailed);
    audio.startCapture(plain({}));
    QVERIFY(failed.wait(10000));
    QVERIFY2(failed.first().first().toString().contains("microphone"),
             qPrintable(failed.first().first().toString()));
    QCOMPARE(started.count(), 0);
    QVERIFY(!audio.isCapturing());
  }
};

QTEST_GUILESS_MAIN(VoiceAudioTest)
#include "tst_voice_audio.moc"
