// The real LiveKit engine in this process: loading, logs, the audio processing module, joins that are
// refused before or by the engine, and the way voice switches off when the engine cannot be loaded.
#include "voice/engine/AudioProcessor.h"
#include "voice/engine/EngineMediaRoom.h"
#include "voice/engine/LiveKitEngine.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutex>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QtTest>

#include <cmath>
#include <numeric>

using namespace murmela::voice;

namespace {

QMutex logMutex;
QStringList logLines;
QtMessageHandler previousHandler = nullptr;

void captureLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  {
    QMutexLocker lock(&logMutex);
    logLines.append(message);
  }
  if (previousHandler)
    previousHandler(type, context, message);
}

bool logged(const QString& text) {
  QMutexLocker lock(&logMutex);
  return std::any_of(logLines.begin(), logLines.end(),
                     [&](const QString& line) { return line.contains(text); });
}

QString base64Url(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Well formed for the guard; no server here checks its signature.
QString joinToken() {
  const QJsonObject claims{{"sub", "user-1"},
                           {"name", "Ada"},
                           {"exp", double(QDateTime::currentSecsSinceEpoch() + 600)},
                           {"video", QJsonObject{{"room", "channel-1"}, {"roomJoin", true}}}};
  return base64Url(R"({"alg":"HS256","typ":"JWT"})") + u'.' +
         base64Url(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + u'.' + base64Url("signature");
}

AudioFrame toneFrame(int index, double frequency, double amplitude, int16_t offset) {
  AudioFrame frame;
  frame.samples.resize(AudioFrame::kSamplesPer10Ms);
  for (int i = 0; i < AudioFrame::kSamplesPer10Ms; ++i) {
    const double t = double(index * AudioFrame::kSamplesPer10Ms + i) / AudioFrame::kSampleRate;
    frame.samples[size_t(i)] = int16_t(std::lround(offset + amplitude * std::sin(2 * M_PI * frequency * t)));
  }
  return frame;
}

double mean(const AudioFrame& frame) {
  return std::accumulate(frame.samples.begin(), frame.samples.end(), 0.0) / double(frame.samples.size());
}

double rms(const AudioFrame& frame) {
  const double m = mean(frame);
  double sum = 0;
  for (const auto sample : frame.samples)
    sum += (sample - m) * (sample - m);
  return std::sqrt(sum / double(frame.samples.size()));
}

int closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort(); // free again once the probe goes
}

} // namespace

class VoiceEngineTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    QLoggingCategory::setFilterRules(QStringLiteral("murmela.voice.engine.debug=true"));
    previousHandler = qInstallMessageHandler(captureLog);
  }

  void engineLoadsAndInitialises() {
    LiveKitEngine* engine = LiveKitEngine::shared();
    QVERIFY2(engine->isAvailable(), qPrintable(engine->loadError()));
    QVERIFY(engine->loadError().isEmpty());
    QCOMPARE(LiveKitEngine::shared(), engine);
    // Its own log reaches ours, marked as voice.
    QTRY_VERIFY_WITH_TIMEOUT(logged(QStringLiteral("[voice] engine livekit_ffi")), 5000);

    // A second engine object cannot initialise the one library again.
    LiveKitEngine second(LiveKitEngine::defaultPaths());
    QVERIFY(!second.load());
    QVERIFY2(second.loadError().contains("already runs"), qPrintable(second.loadError()));
  }

  void audioProcessorCleansFramesInPlace() {
    QString error;
    auto filter = AudioProcessor::create(LiveKitEngine::shared(),
                                         {.echoCancellation = false,
                                          .noiseSuppression = false,
                                          .autoGainControl = false,
                                          .highPassFilter = true},
                                         &error);
    QVERIFY2(filter, qPrintable(error));
    // A 1 kHz tone on a large DC offset: the high-pass filter takes the offset and keeps the tone.
    AudioFrame frame;
    for (int index = 0; index < 100; ++index) {
      frame = toneFrame(index, 1000, 6000, 8000);
      QVERIFY2(filter->processCapture(frame, &error), qPrintable(error));
    }
    QVERIFY2(std::abs(mean(frame)) < 400, qPrintable(QString::number(mean(frame))));
    QVERIFY2(rms(frame) > 0.5 * 6000 / std::sqrt(2.0), qPrintable(QString::number(rms(frame))));

    AudioFrame playback = toneFrame(0, 440, 3000, 0);
    QVERIFY2(filter->processPlayback(playback, &error), qPrintable(error));
    QVERIFY2(filter->setStreamDelay(40, &error), qPrintable(error));

    AudioFrame shortFrame;
    shortFrame.samples.assign(100, 0);
    QVERIFY(!filter->processCapture(shortFrame, &error));
    QVERIFY2(error.contains("10 ms"), qPrintable(error));

    // Everything on at once, as a microphone with echo cancellation and gain control uses it.
    auto full = AudioProcessor::create(
        LiveKitEngine::shared(),
        {.echoCancellation = true, .noiseSuppression = true, .autoGainControl = true, .highPassFilter = true},
        &error);
    QVERIFY2(full, qPrintable(error));
    for (int index = 0; index < 50; ++index) {
      AudioFrame played = toneFrame(index, 300, 4000, 0);
      QVERIFY(full->processPlayback(played));
      AudioFrame captured = toneFrame(index, 1000, 2000, 0);
      QVERIFY2(full->processCapture(captured, &error), qPrintable(error));
    }
  }

  void failedLoadSwitchesVoiceOff_data() {
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("stub");
    QTest::addColumn<QString>("reason");
    const auto real = LiveKitEngine::defaultPaths();
    QTest::newRow("engine missing") << "/nonexistent/livekit_ffi.so" << real.napiStub << "no engine library";
    QTest::newRow("stub missing") << real.engine << "/nonexistent/libmurmela_napi_stub.so"
                                  << "no napi stub";
    QTest::newRow("engine not a library") << "TEXTFILE" << real.napiStub << "";
  }

  void failedLoadSwitchesVoiceOff() {
    QFETCH(QString, engine);
    QFETCH(QString, stub);
    QFETCH(QString, reason);
    QTemporaryFile notALibrary;
    if (engine == u"TEXTFILE") {
      QVERIFY(notALibrary.open());
      notALibrary.write("this is not a shared library\n");
      notALibrary.flush();
      engine = notALibrary.fileName();
    }

    LiveKitEngine broken({engine, stub});
    QVERIFY(!broken.load());
    QVERIFY(!broken.isAvailable());
    const QString error = broken.loadError();
    QVERIFY2(error.startsWith("The LiveKit engine could not be loaded"), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(logged("voice is switched off"));
    QVERIFY(!broken.load()); // stays off

    QString refused;
    QVERIFY(!AudioProcessor::create(&broken, {}, &refused));
    QCOMPARE(refused, error);

    EngineMediaRoom room(&broken);
    QSignalSpy failed(&room, &MediaRoom::connectFailed);
    room.connect("ws://127.0.0.1:1", joinToken());
    QVERIFY(failed.wait(2000));
    QCOMPARE(failed.first().first().toString(), error);
    QCOMPARE(room.state(), MediaRoom::State::Disconnected);
  }

  void defaultPathsFollowTheEnvironment() {
    const auto built = LiveKitEngine::defaultPaths();
    QVERIFY(QFileInfo(built.engine).isFile());
    QVERIFY(QFileInfo(built.napiStub).isFile());
    qputenv("MURMELA_LIVEKIT_LIB", "/opt/other/livekit_ffi.so");
    QCOMPARE(LiveKitEngine::defaultPaths().engine, QStringLiteral("/opt/other/livekit_ffi.so"));
    QCOMPARE(LiveKitEngine::defaultPaths().napiStub, built.napiStub);
    qunsetenv("MURMELA_LIVEKIT_LIB");
  }

  void malformedJoinNeverReachesTheEngine() {
    EngineMediaRoom room(LiveKitEngine::shared());
    QSignalSpy failed(&room, &MediaRoom::connectFailed);
    room.connect("ws://127.0.0.1:1", QStringLiteral("not-a-token"));
    QCOMPARE(room.state(), MediaRoom::State::Disconnected);
    QVERIFY(failed.wait(2000));
    QVERIFY2(failed.first().first().toString().contains("token"),
             qPrintable(failed.first().first().toString()));
    room.connect("ftp://127.0.0.1:1", joinToken());
    QVERIFY(failed.wait(2000));
    QVERIFY(failed.last().first().toString().contains("address"));
  }

  void unreachableServerFailsTheJoin() {
    EngineMediaRoom room(LiveKitEngine::shared());
    QSignalSpy connected(&room, &MediaRoom::connected);
    QSignalSpy failed(&room, &MediaRoom::connectFailed);
    room.connect(QStringLiteral("ws://127.0.0.1:%1").arg(closedPort()), joinToken());
    QCOMPARE(room.state(), MediaRoom::State::Connecting);
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() == 1, 60000);
    QVERIFY(!failed.first().first().toString().isEmpty());
    QCOMPARE(connected.count(), 0);
    QCOMPARE(room.state(), MediaRoom::State::Disconnected);
    QVERIFY(!room.pushMicrophoneFrame(toneFrame(0, 440, 1000, 0)));
  }

  void roomGoneWhileJoining() {
    // The join's answer comes after the room is gone; it is given back, nothing reaches the dead room.
    auto room = std::make_unique<EngineMediaRoom>(LiveKitEngine::shared());
    room->connect(QStringLiteral("ws://127.0.0.1:%1").arg(closedPort()), joinToken());
    QCOMPARE(room->state(), MediaRoom::State::Connecting);
    room.reset();
    EngineMediaRoom other(LiveKitEngine::shared());
    QSignalSpy failed(&other, &MediaRoom::connectFailed);
    other.connect(QStringLiteral("ws://127.0.0.1:%1").arg(closedPort()), joinToken());
    QTRY_VERIFY_WITH_TIMEOUT(failed.count() == 1, 60000);
  }
};

QTEST_GUILESS_MAIN(VoiceEngineTest)
#include "tst_voice_engine.moc"
