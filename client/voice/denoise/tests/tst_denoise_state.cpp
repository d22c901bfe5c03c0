/*
 * Checks DenoiseState against the real RNNoise module: which frames it refuses, what it does to
 * the samples, and how it treats the module's memory. Tests about memory load a module themselves
 * and share it with the state, so they can fill or grow it from outside; the others call
 * makeState() without one. Inputs come from fixed seeds, which lets two states be fed identical
 * frames and compared.
 */
#include "voice/denoise/DenoiseState.h"
#include "voice/denoise/RnnoiseModule.h"

#include <QtTest>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

using namespace murmela::voice;

namespace {

constexpr int kFrame = DenoiseState::kFrameSize;

// Noise in the 16-bit range, as RNNoise takes it.
std::vector<float> noiseFrames(int frames, unsigned seed, float amplitude = 3000.0f) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> sample(-amplitude, amplitude);
  std::vector<float> samples(size_t(frames) * kFrame);
  for (float& value : samples)
    value = sample(random);
  return samples;
}

// Creation failure ends the whole test program through qFatal, because a QVERIFY in a helper would
// only return from the helper. Use DenoiseState::create directly where failure is the expected
// outcome.
std::unique_ptr<DenoiseState> makeState(std::shared_ptr<RnnoiseModule> module = {}) {
  auto created = DenoiseState::create(kFrame, std::move(module));
  if (!created)
    qFatal("DenoiseState::create failed: %s", qPrintable(created.error()));
  return std::move(created.value());
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a slot from the one with the same
// name plus _data.
class DenoiseStateTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void refusesFramesOfAnotherLength_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("empty") << 0;
    QTest::newRow("one short") << kFrame - 1;
    QTest::newRow("one over") << kFrame + 1;
    QTest::newRow("a 128 block") << 128;
  }
  void refusesFramesOfAnotherLength() {
    QFETCH(int, length);
    auto state = makeState();
    // Filled with 1.0 so that the last check can show that a refused frame is left unmodified.
    std::vector<float> frame(size_t(length), 1.0f);
    const auto result = state->processFrame(frame);
    QVERIFY(!result.ok());
    QCOMPARE(result.error(), QStringLiteral("Expected frame size 480, but got %1").arg(length));
    QVERIFY(std::all_of(frame.begin(), frame.end(), [](float v) { return v == 1.0f; }));
  }

  void refusesFramesOnceDestroyed() {
    auto state = makeState();
    std::vector<float> frame(kFrame, 0.0f);
    // A successful frame first, so the later refusals can only come from destroy().
    QVERIFY(state->processFrame(frame).ok());
    state->destroy();
    QVERIFY(state->isDestroyed());
    QCOMPARE(state->processFrame(frame).error(),
             QStringLiteral("This denoise state has already been destroyed."));
    // A second destroy does nothing (freeing twice would corrupt the module's heap for the next state).
    state->destroy();
    QCOMPARE(state->processFrame(frame).error(),
             QStringLiteral("This denoise state has already been destroyed."));
  }

  void destroyGivesItsMemoryBack() {
    auto loaded = RnnoiseModule::load();
    QVERIFY2(loaded, qPrintable(loaded.error()));
    auto module = loaded.value();
    // Far more states than the module's memory holds at once.
    for (int i = 0; i < 4000; ++i) {
      auto created = DenoiseState::create(kFrame, module);
      QVERIFY2(created, qPrintable(QStringLiteral("state %1: %2").arg(i).arg(created.error())));
      created.value()->destroy();
    }
  }

  void denoisesInPlaceWithAProbability() {
    auto state = makeState();
    const std::vector<float> input = noiseFrames(50, 7);
    for (int f = 0; f < 50; ++f) {
      // A copy, because processFrame overwrites its argument and the untouched input is needed for
      // the energy comparison below.
      std::vector<float> frame(input.begin() + f * kFrame, input.begin() + (f + 1) * kFrame);
      const auto probability = state->processFrame(frame);
      QVERIFY2(probability, qPrintable(probability.error()));
      QVERIFY2(probability.value() >= 0.0f && probability.value() <= 1.0f,
               qPrintable(QString::number(probability.value())));
      QCOMPARE(frame.size(), size_t(kFrame));
      if (f >= 10) // RNNoise has taken the noise in: what comes out is quieter than what went in
        QVERIFY(std::inner_product(frame.begin(), frame.end(), frame.begin(), 0.0) <
                std::inner_product(input.begin() + f * kFrame, input.begin() + (f + 1) * kFrame,
                                   input.begin() + f * kFrame, 0.0));
    }
  }

  void failsWhenTheModuleHasNoRoom() {
    auto loaded = RnnoiseModule::load();
    QVERIFY(loaded);
    auto module = loaded.value();
    QList<quint32> hog;
    // Falling sizes fill the memory quickly and then close the gaps: 1 MiB blocks until refused,
    // then 64 KiB, then 4 KiB, after which no request of 4 KiB succeeds.
    for (quint32 size : {1u << 20, 1u << 16, 1u << 12}) {
      while (true) {
        const auto block = module->malloc(size);
        QVERIFY(block);
        // Running out shows up as a successful result holding 0; a trap would already have failed
        // the check above.
        if (!block.value())
          break;
        hog.append(block.value());
      }
    }
    const auto refused = DenoiseState::create(kFrame, module);
    QVERIFY(!refused);
    QCOMPARE(refused.error(), QStringLiteral("Failed to allocate DenoiseState or PCM buffers."));

    // With the blocks returned, a state must fit into the same module, which shows that the
    // refused creation left its heap usable.
    for (quint32 block : hog)
      QVERIFY(module->free(block));
    auto state = makeState(module);
    std::vector<float> frame(kFrame, 100.0f);
    QVERIFY(state->processFrame(frame));
  }

  // The module's memory is reallocated when it grows; a state that kept the old base would read and
  // write freed memory and answer differently from one whose module never grew.
  void followsTheMemoryWhenItGrows() {
    auto growing = RnnoiseModule::load();
    QVERIFY(growing);
    auto module = growing.value();
    auto state = makeState(module);
    // Runs in a module of its own, so the growth forced below does not touch it. Both states must
    // see the same frames from the start, since RNNoise's output depends on what it heard before.
    auto reference = makeState();
    const std::vector<float> input = noiseFrames(20, 11);
    for (int f = 0; f < 20; ++f) {
      // Frames 4, 9, 14 and 19 each claim another 8 MiB that is not given back. Those 32 MiB
      // exceed the 16 MiB the module starts with, so it has to grow, yet they stay below the 64
      // MiB limit.
      if (f % 5 == 4)
        QVERIFY(module->malloc(8u << 20).value() != 0);
      std::vector<float> a(input.begin() + f * kFrame, input.begin() + (f + 1) * kFrame);
      std::vector<float> b = a;
      const auto pa = state->processFrame(a);
      const auto pb = reference->processFrame(b);
      QVERIFY(pa && pb);
      // QCOMPARE allows floats a small relative difference, whereas the vectors below must match
      // exactly.
      QCOMPARE(pa.value(), pb.value());
      QCOMPARE(a, b);
    }
  }
};

// Runs without a GUI application. The moc include after it is needed because a class with Q_OBJECT
// is defined in a .cpp file.
QTEST_GUILESS_MAIN(DenoiseStateTest)
#include "tst_denoise_state.moc"
