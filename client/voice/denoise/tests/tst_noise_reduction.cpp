/*
 * Measures how much steady noise RNNoise takes away, as the fall in rms level from input to
 * output. One case runs the worker's frame function directly over a copy of the noise; the other
 * sends the noise through the processor, the channel and the running worker in lockstep, one
 * answer per block. Both leave the warm-up out of the measurement and fail when the fall is below
 * a floor in dB.
 */
#include "voice/denoise/DenoiseState.h"
#include "voice/denoise/DenoiseWorker.h"
#include "voice/denoise/RNNoiseProcessor.h"
#include "voice/denoise/testing/NoiseSignals.h"

#include <QtTest>

using namespace murmela::voice;
using namespace murmela::voice::testing;

namespace {

constexpr int kFrame = DenoiseState::kFrameSize;
constexpr double kLevel = -33.0;
// RNNoise needs about a second to learn a steady noise.
constexpr size_t kWarmUp = kSampleRate;

// Positive when out is quieter: -33 dBFS in and -53 dBFS out give 20. The start index must lie
// inside both vectors.
double reductionDb(const std::vector<float>& in, const std::vector<float>& out, size_t from) {
  return dbfs(rms(in.data() + from, in.size() - from)) - dbfs(rms(out.data() + from, out.size() - from));
}

} // namespace

class NoiseReductionTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void lowersSteadyNoise_data() {
    QTest::addColumn<QString>("colour");
    QTest::addColumn<double>("atLeastDb");
    QTest::newRow("pink") << "pink" << 20.0;
    QTest::newRow("brown") << "brown" << 40.0;
  }
  void lowersSteadyNoise() {
    QFETCH(QString, colour);
    QFETCH(double, atLeastDb);
    const size_t count = size_t(4 * kSampleRate);
    const std::vector<float> input =
        colour == u"pink" ? pinkNoise(count, kLevel, 1) : brownNoise(count, kLevel, 2);
    // Confirms the generator's level first, so that the reduction is measured from a known input.
    QVERIFY(std::abs(dbfs(rms(input.data(), input.size())) - kLevel) < 0.01);

    auto created = DenoiseState::create();
    QVERIFY2(created, qPrintable(created.error()));
    std::vector<float> output = input;
    // Steps in whole frames; the bound keeps the last span inside the vector.
    for (size_t at = 0; at + kFrame <= output.size(); at += kFrame)
      QVERIFY(DenoiseWorker::denoiseFrame(*created.value(), std::span<float>(output.data() + at, kFrame)));

    const double reduction = reductionDb(input, output, kWarmUp);
    qInfo("%s noise at %.0f dBFS lowered by %.1f dB", qPrintable(colour), kLevel, reduction);
    QVERIFY2(reduction >= atLeastDb, qPrintable(QString::number(reduction)));
  }

  // The same through the audio thread's processor and the denoise thread, fed one frame at a time and
  // given each answer before the next block, so that every frame is played denoised.
  void lowersPinkNoiseThroughTheDenoiseThread() {
    const size_t count = size_t(2 * kSampleRate);
    const std::vector<float> input = pinkNoise(count, kLevel, 3);
    auto channel = std::make_shared<DenoiseChannel>();
    RNNoiseProcessor processor(channel);
    DenoiseWorker worker(channel);
    QCOMPARE(worker.startDenoising(), QString());

    std::vector<float> output(count);
    for (size_t at = 0; at < count; at += kFrame) {
      processor.process(input.data() + at, output.data() + at, kFrame);
      // Exactly one is outstanding: this call took in the previous answer and sent the frame it
      // just filled.
      QCOMPARE(processor.pending(), 1);
      QTRY_VERIFY_WITH_TIMEOUT(!channel->replies.isEmpty(), 100);
    }
    // A block of no samples touches no audio, hence the null pointers, but still takes in the last
    // answer.
    processor.process(nullptr, nullptr, 0);
    QCOMPARE(processor.pending(), 0);
    // One frame of delay: output frame k is input frame k - 1.
    std::vector<float> played(output.begin() + kFrame, output.end());
    // Both vectors lose one frame, so they are equally long and kWarmUp skips the same samples in
    // each.
    std::vector<float> fed(input.begin(), input.end() - kFrame);
    const double reduction = reductionDb(fed, played, kWarmUp);
    qInfo("pink noise through the denoise thread lowered by %.1f dB", reduction);
    QVERIFY2(reduction >= 20.0, qPrintable(QString::number(reduction)));
  }
};

QTEST_GUILESS_MAIN(NoiseReductionTest)
#include "tst_noise_reduction.moc"
