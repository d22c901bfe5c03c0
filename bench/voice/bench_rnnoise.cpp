// RNNoise as the microphone path runs it: time per 480-sample frame in DenoiseState::processFrame, and
// a frame's round trip from the audio thread's processor through the denoise thread and back. Prints
// figures; asserts nothing.
// Usage: bench_rnnoise [frames]
#include "voice/denoise/DenoiseState.h"
#include "voice/denoise/DenoiseWorker.h"
#include "voice/denoise/RNNoiseProcessor.h"
#include "voice/denoise/SampleScaling.h"
#include "voice/denoise/testing/NoiseSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "../BenchFigures.h"

#include <cstdio>

using namespace murmela::voice;
using murmela::bench::percentile;
using murmela::bench::residentKiB;

namespace {

constexpr int kFrame = DenoiseState::kFrameSize;

void printMicros(const char* what, const QList<qint64>& ns) {
  std::printf("  %s: p50 %.1f us, p99 %.1f us, max %.1f us\n", what, percentile(ns, 0.5) / 1000.0,
              percentile(ns, 0.99) / 1000.0, percentile(ns, 1.0) / 1000.0);
}

} // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int frames = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 3000;
  const std::vector<float> signal = testing::noisySpeechLike(size_t(frames) * kFrame, 5);
  const long residentBefore = residentKiB();

  auto created = DenoiseState::create();
  if (!created) {
    std::printf("RNNoise did not start: %s\n", qPrintable(created.error()));
    return 1;
  }
  QList<qint64> frameNs;
  std::vector<float> frame(kFrame);
  QElapsedTimer timer;
  for (int f = 0; f < frames; ++f) {
    std::copy_n(signal.begin() + qsizetype(f) * kFrame, kFrame, frame.begin());
    toPcm16Range(frame);
    timer.start();
    const auto probability = created.value()->processFrame(frame);
    frameNs.append(timer.nsecsElapsed());
    if (!probability) {
      std::printf("frame %d failed: %s\n", f, qPrintable(probability.error()));
      return 1;
    }
  }
  std::printf("rnnoise: %d frames of 480 samples (10 ms at 48 kHz) of speech-like sound over noise\n",
              frames);
  printMicros("DenoiseState::processFrame", frameNs);
  std::printf("  one state and its module: %ld KiB resident\n", residentKiB() - residentBefore);
  created.value()->destroy();

  // The processor's own cost per block on the audio thread, answered at once by this thread itself so
  // that no denoising runs beside it.
  {
    auto channel = std::make_shared<DenoiseChannel>();
    RNNoiseProcessor processor(channel);
    QList<qint64> blockNs;
    std::vector<float> output(128);
    for (size_t at = 0; at + 128 <= signal.size(); at += 128) {
      timer.start();
      processor.process(signal.data() + at, output.data(), 128);
      blockNs.append(timer.nsecsElapsed());
      while (const auto request = channel->requests.tryPop())
        channel->replies.tryPush({DenoiseReply::Kind::Processed, request->id, request->frame, true});
    }
    printMicros("RNNoiseProcessor::process, 128-sample block", blockNs);
  }

  // A frame's round trip: from handing its last block to the processor until the denoise thread's answer
  // is back, waking the thread included. Each frame waits for its answer before the next.
  auto channel = std::make_shared<DenoiseChannel>();
  RNNoiseProcessor processor(channel);
  DenoiseWorker worker(channel);
  if (const QString error = worker.startDenoising(); !error.isEmpty()) {
    std::printf("the denoise thread did not start: %s\n", qPrintable(error));
    return 1;
  }
  QList<qint64> roundTripNs;
  std::vector<float> output(kFrame);
  for (int f = 0; f < frames; ++f) {
    timer.start();
    processor.process(signal.data() + qsizetype(f) * kFrame, output.data(), kFrame);
    while (channel->replies.isEmpty())
      QThread::yieldCurrentThread();
    roundTripNs.append(timer.nsecsElapsed());
  }
  worker.stop();
  printMicros("frame round trip, processor to denoise thread and back", roundTripNs);
  return 0;
}
