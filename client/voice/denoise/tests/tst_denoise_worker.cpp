/*
 * Tests the denoiser at three levels: the conversion of sample ranges, the worker thread behind
 * its channel, and the suppressor on top. The worker cases play the audio side by hand: they push
 * a request with a frame pointer, release the wake, poll the reply queue and pop what came. The
 * suppressor cases go through process alone, once with the default state, where the first block is
 * silent, and once with a factory that refuses, where audio is copied unchanged.
 */
#include "voice/denoise/DenoiseState.h"
#include "voice/denoise/DenoiseWorker.h"
#include "voice/denoise/NoiseSuppressor.h"
#include "voice/denoise/SampleScaling.h"

#include <QtTest>

#include <vector>

using namespace murmela::voice;

namespace {

constexpr int kFrame = DenoiseState::kFrameSize;

// The result is empty when no reply waits, so callers poll replies.isEmpty() before they
// dereference it.
std::optional<DenoiseReply> nextReply(DenoiseChannel& channel) {
  return channel.replies.tryPop();
}

} // namespace

class DenoiseWorkerTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void scalesAndClamps_data() {
    QTest::addColumn<bool>("toPcm");
    QTest::addColumn<float>("in");
    QTest::addColumn<float>("out");
    // Scaling up multiplies by 32768: 0.5 gives 16384, while 1.0 would give 32768 and is held at
    // 32767; -1.0 reaches -32768 exactly.
    QTest::newRow("half scale up") << true << 0.5f << 16384.0f;
    QTest::newRow("full scale up is the largest 16-bit value") << true << 1.0f << 32767.0f;
    QTest::newRow("negative full scale up") << true << -1.0f << -32768.0f;
    QTest::newRow("over full scale up") << true << 3.0f << 32767.0f;
    QTest::newRow("under negative full scale up") << true << -3.0f << -32768.0f;
    // Scaling down divides by the same 32768, so 32767 comes back just under 1.0; 50000 / 32768 is
    // about 1.53 and is held at 1.0.
    QTest::newRow("half scale down") << false << 16384.0f << 0.5f;
    QTest::newRow("largest 16-bit value down") << false << 32767.0f << 32767.0f / 32768.0f;
    QTest::newRow("over the 16-bit range down") << false << 50000.0f << 1.0f;
    QTest::newRow("under the 16-bit range down") << false << -50000.0f << -1.0f;
  }
  void scalesAndClamps() {
    QFETCH(bool, toPcm);
    QFETCH(float, in);
    QFETCH(float, out);
    float sample = in;
    if (toPcm)
      toPcm16Range(std::span<float>(&sample, 1));
    else
      fromPcm16Range(std::span<float>(&sample, 1));
    QCOMPARE(sample, out);
  }

  void answersFromTheDenoiseThread() {
    auto channel = std::make_shared<DenoiseChannel>();
    QString threadName;
    // The factory writes the name by reference and the test reads it right after startDenoising,
    // so the factory must have run by the time that call returns.
    DenoiseWorker worker(channel, [&threadName] {
      threadName = QThread::currentThread()->objectName();
      return DenoiseState::create();
    });
    QCOMPARE(worker.startDenoising(), QString());
    QCOMPARE(threadName, QStringLiteral("murmela-denoise"));

    // A clipping frame: whatever RNNoise makes of it, the answer stays in -1..1.
    std::vector<float> frame(kFrame);
    // The sign flips every 24 samples, and 1.5 lies outside the range on both sides.
    for (int i = 0; i < kFrame; ++i)
      frame[size_t(i)] = (i / 24) % 2 ? 1.5f : -1.5f;
    // A request carries only a pointer: frame must stay alive and unmoved until the reply, which
    // brings back the same pointer with the samples changed in place.
    QVERIFY(channel->requests.tryPush({7, frame.data()}));
    channel->wake.release();
    QTRY_VERIFY(!channel->replies.isEmpty());
    const auto reply = nextReply(*channel);
    QCOMPARE(reply->kind, DenoiseReply::Kind::Processed);
    QCOMPARE(reply->id, quint64(7));
    QCOMPARE(reply->frame, frame.data());
    QVERIFY(std::all_of(frame.begin(), frame.end(), [](float v) { return v >= -1.0f && v <= 1.0f; }));
    QVERIFY(std::any_of(frame.begin(), frame.end(), [](float v) { return v != 1.5f && v != -1.5f; }));

    worker.setEnabled(false);
    QTRY_VERIFY(!channel->replies.isEmpty());
    const auto toggle = nextReply(*channel);
    QCOMPARE(toggle->kind, DenoiseReply::Kind::Toggle);
    QCOMPARE(toggle->enabled, false);
    worker.stop();
    QVERIFY(worker.isFinished());
  }

  // A frame the state cannot process gets no answer; the next toggle shows the worker went past it.
  void aFailingFrameIsNotAnswered() {
    auto channel = std::make_shared<DenoiseChannel>();
    DenoiseWorker worker(channel, [] {
      auto created = DenoiseState::create();
      // The state is destroyed but still returned as a success, so the start succeeds and only the
      // frame fails.
      created.value()->destroy();
      return created;
    });
    QCOMPARE(worker.startDenoising(), QString());
    std::vector<float> frame(kFrame, 0.1f);
    QVERIFY(channel->requests.tryPush({1, frame.data()}));
    channel->wake.release();
    worker.setEnabled(false);
    QTRY_VERIFY(!channel->replies.isEmpty());
    QCOMPARE(nextReply(*channel)->kind, DenoiseReply::Kind::Toggle);
    // A second round trip: a late answer to frame 1 would stand ahead of this toggle in the queue
    // and fail the kind check.
    worker.setEnabled(true);
    QTRY_VERIFY(!channel->replies.isEmpty());
    const auto reply = nextReply(*channel);
    QCOMPARE(reply->kind, DenoiseReply::Kind::Toggle);
    QCOMPARE(reply->enabled, true);
  }

  void suppressorRunsRNNoise() {
    const auto suppressor = NoiseSuppressor::create();
    QVERIFY(!suppressor->isBypassed());
    QCOMPARE(suppressor->bypassReason(), QString());
    // The processor's delay: the first block is silence while its frame is at the denoise thread.
    std::vector<float> block(kFrame, 0.25f);
    suppressor->process(block.data(), block.data(), kFrame);
    QVERIFY(std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; }));
  }

  void suppressorPassesAudioThroughWhenRNNoiseCannotStart() {
    // Must be set up before the call that logs; Qt also fails the test if the message never comes.
    QTest::ignoreMessage(QtWarningMsg, "[RNNoise] AudioWorklet başlatılamadı, bypass: no module here");
    const auto suppressor = NoiseSuppressor::create([] {
      return DenoiseResult<std::unique_ptr<DenoiseState>>::failure(QStringLiteral("no module here"));
    });
    QVERIFY(suppressor->isBypassed());
    QCOMPARE(suppressor->bypassReason(), QStringLiteral("no module here"));

    // Five samples are less than a frame, so an exact copy also shows that bypass adds no delay
    // and no framing.
    const std::vector<float> input{0.1f, -0.2f, 0.3f, 0.9f, -1.0f};
    std::vector<float> output(input.size());
    suppressor->process(input.data(), output.data(), int(input.size()));
    QCOMPARE(output, input);
    std::vector<float> inPlace = input;
    suppressor->process(inPlace.data(), inPlace.data(), int(inPlace.size()));
    QCOMPARE(inPlace, input);
  }
};

QTEST_GUILESS_MAIN(DenoiseWorkerTest)
#include "tst_denoise_worker.moc"
