/*
 * Drives the processor without RNNoise or a second thread, so that the timing of every answer is
 * fixed by the test. Each case feeds blocks to process, then lets the scripted worker take the
 * requests and answer those that are due, so an answer is seen by the next call at the earliest.
 * The input of the protocol cases is one constant value per frame, which lets the output be read
 * back as a list of frame numbers with signs. The last case uses random samples instead and
 * compares whole streams across block sizes.
 */
#include "voice/denoise/RNNoiseProcessor.h"

#include <QtTest>

#include <random>
#include <vector>

using namespace murmela::voice;

namespace {

constexpr int kFrame = RNNoiseProcessor::kFrameSize;

// The test plays the denoise thread: it takes the processor's requests and answers them when and in the
// order a case says. A processed frame comes back negated, so the output shows which frames were
// processed.
class ScriptedWorker {
public:
  explicit ScriptedWorker(std::shared_ptr<DenoiseChannel> channel) : m_channel(std::move(channel)) {}

  int requestsSeen() const { return m_seen; }

  // Requests move to m_held until they are answered, while m_seen keeps counting, so frames that
  // never get an answer are still in the total.
  void takeRequests() {
    while (const auto request = m_channel->requests.tryPop()) {
      m_held.append(*request);
      ++m_seen;
    }
  }

  // Answers the held requests for which due(id) holds, in id order or reversed.
  template <typename Due> void answer(Due due, bool reversed) {
    QList<DenoiseRequest> now;
    // The index stays put after takeAt, because the next request slides into the freed place.
    for (qsizetype i = 0; i < m_held.size();) {
      if (due(m_held.at(i).id))
        now.append(m_held.takeAt(i));
      else
        ++i;
    }
    std::sort(now.begin(), now.end(), [reversed](const DenoiseRequest& a, const DenoiseRequest& b) {
      return reversed ? a.id > b.id : a.id < b.id;
    });
    for (const DenoiseRequest& request : now) {
      // Negates in the memory the request points to, as the real worker also works in place.
      for (int i = 0; i < kFrame; ++i)
        request.frame[i] = -request.frame[i];
      QVERIFY(m_channel->replies.tryPush({DenoiseReply::Kind::Processed, request.id, request.frame, true}));
    }
  }

  // A toggle travels in the same queue as the answers, so it takes effect in order with them.
  void toggle(bool enabled) {
    QVERIFY(m_channel->replies.tryPush({DenoiseReply::Kind::Toggle, 0, nullptr, enabled}));
  }

private:
  std::shared_ptr<DenoiseChannel> m_channel;
  QList<DenoiseRequest> m_held;
  int m_seen = 0;
};

// What was played, frame by frame: "+3" frame 3 unprocessed, "-3" processed; silence is skipped. Frame k
// carries the value (k + 1) / 64 throughout, which floats hold exactly.
struct Played {
  QStringList frames;
  int leadingSilence = 0;
};

// Splits the output into runs of equal samples. Neighbouring frames differ in value, so two frames
// never merge into one run, and no frame has the value 0, which is left for silence. A run of
// -0.0625 over a whole frame reads as 0.0625 * 64 - 1 = 3 and becomes "-3".
Played classify(const std::vector<float>& output) {
  Played played;
  size_t i = 0;
  while (i < output.size() && output[i] == 0.0f)
    ++i;
  played.leadingSilence = int(i);
  while (i < output.size()) {
    const float value = output[i];
    if (value == 0.0f) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < output.size() && output[end] == value)
      ++end;
    const int run = int(end - i);
    // A short run at the very end is a frame cut off by the end of the output and is left out; a
    // wrong length anywhere else is reported and so fails the comparison.
    if (run != kFrame && end != output.size())
      played.frames.append(QStringLiteral("broken run of %1").arg(run));
    else if (run == kFrame)
      played.frames.append(QStringLiteral("%1%2")
                               .arg(value < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                               .arg(qRound(std::abs(value) * 64) - 1));
    i = end;
  }
  return played;
}

// "+0 -1..3" stands for "+0 -1 -2 -3".
QString expand(const QString& frames) {
  QStringList out;
  for (const QString& token : frames.split(u' ', Qt::SkipEmptyParts)) {
    const QStringList range = token.mid(1).split(QStringLiteral(".."));
    // A token without ".." has one number, so the range starts and ends there: "+0" gives just
    // "+0".
    const int last = range.size() == 2 ? range.at(1).toInt() : range.at(0).toInt();
    for (int id = range.at(0).toInt(); id <= last; ++id)
      out.append(token.at(0) + QString::number(id));
  }
  return out.join(u' ');
}

} // namespace

class RNNoiseProcessorTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void protocol_data() {
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<QList<int>>(
        "delays");                      // per frame id: frames queued after it before its answer; -1 never
    QTest::addColumn<bool>("reversed"); // answers due together go out in reverse id order
    QTest::addColumn<int>("offUntil");  // -1: no toggle; n: off from the start, on once n frames are queued
    QTest::addColumn<QString>("expected"); // the first frames played
    QTest::addColumn<int>("leadingSilence");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("pending");

    // 24 frames are fed, so the frame ring wraps; the first 20 frames played are compared.
    const QList<int> none(24, -1);
    QList<int> shuffled;
    // Delays of 2, 1, 0 make each group of three due together: frames 0, 1 and 2 all wait until
    // three frames are queued.
    for (int i = 0; i < 8; ++i)
      shuffled << 2 << 1 << 0;
    const QString processed = "-0..19";
    // Frame 0 is complete after the first block and its answer is taken in by the second, hence
    // 480 samples of silence.
    QTest::newRow("silence until the first answer")
        << 480 << QList<int>{} << false << -1 << processed << 480 << 24 << 0;
    // With a delay of 1 the answer goes out after the second block and is heard in the third: 2 *
    // 480 = 960.
    QTest::newRow("a slow first answer keeps the silence")
        << 480 << QList<int>{1} << false << -1 << processed << 960 << 24 << 0;
    // Frames 1 and 2 are queued before frame 0 is given up, so it plays after 3 * 480 = 1440
    // samples. Its request stays pending to the end.
    QTest::newRow("an answer that never comes plays unprocessed after two more frames")
        << 480 << QList<int>{-1} << false << -1 << "+0 -1..19" << 1440 << 24 << 1;
    // Only the first six frames are sent; with none answered, the other 18 never become requests.
    QTest::newRow("six outstanding answers pass new frames unprocessed")
        << 480 << none << false << -1 << "+0..19" << 1440 << 6 << 6;
    // The answer goes out once four frames are queued, after the fourth block, and that block
    // already played frame 0. It still clears the request, so nothing stays pending.
    QTest::newRow("an answer after its frame played is dropped")
        << 480 << QList<int>{3} << false << -1 << "+0 -1..19" << 1440 << 24 << 0;
    QTest::newRow("answers in reverse order play in id order")
        << 480 << shuffled << true << -1 << processed << 1440 << 24 << 0;
    // 99 is more than the 24 frames fed, so the switch back on never comes.
    QTest::newRow("toggled off passes frames through")
        << 480 << QList<int>{} << false << 99 << "+0..19" << 480 << 0 << 0;
    // Frames 0 to 2 pass while off, which leaves 24 - 3 = 21 requests.
    QTest::newRow("toggled back on denoises again")
        << 480 << QList<int>{} << false << 3 << "+0..2 -3..19" << 480 << 21 << 0;
    // Frame 0 fills up inside the fourth block, so its answer is taken in by the fifth, which
    // starts at sample 4 * 128 = 512.
    QTest::newRow("blocks of 128") << 128 << QList<int>{} << false << -1 << processed << 512 << 24 << 0;
    QTest::newRow("blocks of 1") << 1 << QList<int>{} << false << -1 << processed << 480 << 24 << 0;
    // Giving up on a frame depends on the samples queued and not on calls, so playback starts at
    // 1440, in the middle of a block of 97.
    QTest::newRow("blocks of 97, first answer never comes")
        << 97 << QList<int>{-1} << false << -1 << "+0 -1..19" << 1440 << 24 << 1;
  }
  void protocol() {
    QFETCH(int, blockSize);
    QFETCH(QList<int>, delays);
    QFETCH(bool, reversed);
    QFETCH(int, offUntil);
    QFETCH(QString, expected);
    QFETCH(int, leadingSilence);
    QFETCH(int, requests);
    QFETCH(int, pending);

    constexpr int frames = 24;
    auto channel = std::make_shared<DenoiseChannel>();
    RNNoiseProcessor processor(channel);
    ScriptedWorker worker(channel);
    // Queued ahead of the first block, so that even frame 0 is passed through.
    if (offUntil >= 0)
      worker.toggle(false);

    std::vector<float> input(size_t(frames) * kFrame);
    for (size_t i = 0; i < input.size(); ++i)
      input[i] = float(i / kFrame + 1) / 64.0f;
    // 99 is no value the input holds, so a sample that process left unwritten shows up in the
    // comparison.
    std::vector<float> output(input.size(), 99.0f);

    bool toggledOn = false;
    for (size_t at = 0; at < input.size(); at += size_t(blockSize)) {
      const int count = int(std::min(size_t(blockSize), input.size() - at));
      processor.process(input.data() + at, output.data() + at, count);
      // Whole frames fed so far: five blocks of 97 are 485 samples, which is one frame.
      const quint64 queued = (at + size_t(count)) / kFrame;
      worker.takeRequests();
      worker.answer(
          [&](quint64 id) {
            // Frame 0 with a delay of 1 is due at two queued frames; a negative delay is never
            // due.
            const int delay = id < quint64(delays.size()) ? delays.at(qsizetype(id)) : 0;
            return delay >= 0 && queued >= id + 1 + quint64(delay);
          },
          reversed);
      if (offUntil >= 0 && !toggledOn && queued >= quint64(offUntil)) {
        worker.toggle(true);
        toggledOn = true;
      }
    }
    processor.process(nullptr, nullptr, 0); // takes in the last answers

    const Played played = classify(output);
    QCOMPARE(played.frames.mid(0, 20).join(u' '), expand(expected));
    QCOMPARE(played.leadingSilence, leadingSilence);
    QCOMPARE(worker.requestsSeen(), requests);
    QCOMPARE(processor.pending(), pending);
  }

  void inputAndOutputMayBeOneBuffer() {
    auto channel = std::make_shared<DenoiseChannel>();
    RNNoiseProcessor processor(channel);
    ScriptedWorker worker(channel);
    std::vector<float> buffer(size_t(4) * kFrame);
    for (size_t i = 0; i < buffer.size(); ++i)
      buffer[i] = float(i / kFrame + 1) / 64.0f;
    // 1920 samples make 15 blocks of 128. Frame 2 starts at sample 1536, so only 384 of its
    // samples fit and classify leaves it out; frame 3 is never heard.
    for (size_t at = 0; at < buffer.size(); at += 128) {
      processor.process(buffer.data() + at, buffer.data() + at,
                        int(std::min<size_t>(128, buffer.size() - at)));
      worker.takeRequests();
      worker.answer([](quint64) { return true; }, false);
    }
    QCOMPARE(classify(buffer).frames.join(u' '), QStringLiteral("-0 -1"));
  }

  // Any block size below a frame plays the same samples in the same order; only the silence between
  // frames, which depends on when answers are taken in, differs.
  void blockSizesPlayTheSameStream_data() {
    QTest::addColumn<bool>("answered");
    QTest::newRow("answered at once") << true;
    QTest::newRow("never answered") << false;
  }
  void blockSizesPlayTheSameStream() {
    QFETCH(bool, answered);
    constexpr int frames = 40;
    std::mt19937 random(42);
    // Magnitudes start at 0.01, so no input sample is 0 and audible can tell silence from sound by
    // value alone.
    std::uniform_real_distribution<float> magnitude(0.01f, 0.9f);
    std::vector<float> input(size_t(frames) * kFrame);
    for (size_t i = 0; i < input.size(); ++i)
      input[i] = (random() & 1 ? 1.0f : -1.0f) * magnitude(random);

    // Each run gets a fresh channel, processor and worker, so nothing carries over from one block
    // size to the next.
    auto run = [&](int blockSize) {
      auto channel = std::make_shared<DenoiseChannel>();
      RNNoiseProcessor processor(channel);
      ScriptedWorker worker(channel);
      std::vector<float> output(input.size());
      for (size_t at = 0; at < input.size(); at += size_t(blockSize)) {
        const int count = int(std::min(size_t(blockSize), input.size() - at));
        processor.process(input.data() + at, output.data() + at, count);
        worker.takeRequests();
        worker.answer([answered](quint64) { return answered; }, false);
      }
      return output;
    };
    auto audible = [](const std::vector<float>& samples) {
      std::vector<float> kept;
      std::copy_if(samples.begin(), samples.end(), std::back_inserter(kept),
                   [](float v) { return v != 0.0f; });
      return kept;
    };

    const std::vector<float> reference = run(480);
    const std::vector<float> referenceAudible = audible(reference);
    QVERIFY(referenceAudible.size() >= size_t(frames - 3) * kFrame);
    // Played back in order: negated when answered, as is otherwise.
    const float sign = answered ? -1.0f : 1.0f;
    // Counts all silent samples. The loop below shows that the audible ones are the input from its
    // start, so the rest is delay: one frame when answered, three when not.
    const size_t delay = reference.size() - referenceAudible.size();
    for (size_t i = 0; i < referenceAudible.size(); ++i)
      QCOMPARE(referenceAudible[i], sign * input[i]);
    QCOMPARE(delay, answered ? size_t(kFrame) : size_t(3 * kFrame));

    for (int blockSize : {1, 97, 128, 331, 479}) {
      const std::vector<float> output = run(blockSize);
      const std::vector<float> kept = audible(output);
      QVERIFY2(kept.size() >= size_t(frames - 4) * kFrame, qPrintable(QString::number(blockSize)));
      // Silence between frames pushes the tail of a stream past the end of the output, so only the
      // common length is compared.
      const size_t common = std::min(kept.size(), referenceAudible.size());
      QVERIFY2(std::equal(kept.begin(), kept.begin() + qsizetype(common), referenceAudible.begin()),
               qPrintable(QStringLiteral("block size %1").arg(blockSize)));
      if (!answered) // no answers to wait for: sample for sample the same, silence included
        QVERIFY2(output == reference, qPrintable(QStringLiteral("block size %1").arg(blockSize)));
    }
  }
};

QTEST_GUILESS_MAIN(RNNoiseProcessorTest)
#include "tst_rnnoise_processor.moc"
