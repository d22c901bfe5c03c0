// Voice messages: the WebM file of Opus packets, and recording from the session's (null) microphone.
#include "composer/ChannelComposerViewModel.h"
#include "composer/OpusEncoder.h"
#include "composer/VoiceRecorder.h"
#include "composer/WebmWriter.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace murmela;

namespace {

// The EBML elements of a byte range: id, payload offset and size.
struct Element {
  // The id keeps its length marker bits, so it can be compared with ids as they are usually
  // written.
  quint32 id = 0;
  // Counted from the start of the whole file, not of the parent, so it can be passed straight back
  // to children().
  qsizetype offset = 0;
  qsizetype size = 0;
};

// Reads one level of elements and does not descend; callers call it again with a payload's range.
// The sizes must lead exactly to the end of the range, otherwise the result is empty.
QList<Element> children(const QByteArray& data, qsizetype from, qsizetype to) {
  QList<Element> out;
  qsizetype at = from;
  while (at < to) {
    const auto first = quint8(data[at]);
    // The number of leading zero bits in the first byte gives the id's length: 0x1A is 00011010,
    // three zeros, so four bytes; 0xA3 starts with a one and stands alone.
    int idWidth = 1;
    while (idWidth <= 4 && !(first & (0x80 >> (idWidth - 1))))
      ++idWidth;
    quint32 id = 0;
    for (int i = 0; i < idWidth; ++i)
      id = (id << 8) | quint8(data[at + i]);
    at += idWidth;
    const auto lead = quint8(data[at]);
    int width = 1;
    while (width <= 8 && !(lead & (0x80 >> (width - 1))))
      ++width;
    // A size is coded like an id, but its marker bit is removed. The bytes 0x40 0xC8 mean width 2,
    // and what remains is 0x00C8, a payload of 200 bytes.
    quint64 size = lead & (0xff >> width);
    for (int i = 1; i < width; ++i)
      size = (size << 8) | quint8(data[at + i]);
    at += width;
    out.append({id, at, qsizetype(size)});
    at += qsizetype(size);
  }
  if (at != to)
    return {}; // sizes do not add up
  return out;
}

// Returns the first match as a pointer into the list, so the list must outlive the result and
// cannot be a temporary.
const Element* find(const QList<Element>& list, quint32 id) {
  for (const Element& e : list) {
    if (e.id == id)
      return &e;
  }
  return nullptr;
}

// The blocks' absolute times in ms, or nothing when the file is not well formed.
QList<int> blockTimes(const QByteArray& file) {
  const QList<Element> top = children(file, 0, file.size());
  // The file must consist of exactly two elements, the EBML header and one segment. A failed parse
  // gives an empty list and ends here as well.
  if (top.size() != 2 || top[0].id != 0x1A45DFA3 || top[1].id != 0x18538067)
    return {};
  const QList<Element> segment = children(file, top[1].offset, top[1].offset + top[1].size);
  const Element* tracks = find(segment, 0x1654AE6B);
  // The track must name the Opus codec and carry its header. Searching the bytes is enough here
  // and saves parsing the track entry.
  if (!tracks || !file.mid(tracks->offset, tracks->size).contains("A_OPUS") ||
      !file.mid(tracks->offset, tracks->size).contains("OpusHead"))
    return {};
  QList<int> times;
  for (const Element& cluster : segment) {
    if (cluster.id != 0x1F43B675)
      continue;
    const QList<Element> inside = children(file, cluster.offset, cluster.offset + cluster.size);
    // Block times are relative to their cluster, so a cluster without a timecode makes the whole
    // file count as malformed.
    const Element* timecode = find(inside, 0xE7);
    if (!timecode)
      return {};
    int base = 0;
    // The timecode is a big-endian number of variable length, hence the loop over its size.
    for (qsizetype i = 0; i < timecode->size; ++i)
      base = (base << 8) | quint8(file[timecode->offset + i]);
    for (const Element& block : inside) {
      // Byte 0 of a block is the track number; bytes 1 and 2 are a signed offset from the
      // cluster's time. With a base of 5000 and the bytes 0x00 0x14 the block is at 5020 ms.
      if (block.id == 0xA3)
        times << base + qint16((quint8(file[block.offset + 1]) << 8) | quint8(file[block.offset + 2]));
    }
  }
  return times;
}

// Recording needs both the encoder library and an input device; tests that depend on them skip
// when either is absent.
bool canRecord() {
  return composer::OpusEncoder::available() && !QMediaDevices::audioInputs().isEmpty();
}

// Capture streams open on the sound server, -1 when it cannot be asked.
int openCaptureStreams() {
  QProcess pactl;
  pactl.start(QStringLiteral("pactl"),
              {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
  // A missing program, a wait of more than 5 seconds, a crash and an error code all count as
  // "cannot be asked", which callers must keep apart from zero streams.
  if (!pactl.waitForFinished(5000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
    return -1;
  int lines = 0;
  // There is one line per stream. Splitting leaves an empty piece behind the last line break, so
  // blank pieces are not counted.
  for (const QByteArray& line : pactl.readAllStandardOutput().split('\n'))
    lines += line.trimmed().isEmpty() ? 0 : 1;
  return lines;
}

} // namespace

// The file format and the time display are tested without a device. The recording tests use a real
// audio input and skip where there is none.
class VoiceMessage : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void webmHoldsEveryPacketInOrder() {
    // 30 s of packets: more than one cluster, and sizes that need wider length fields.
    QList<QByteArray> packets;
    // 1500 packets of 20 ms make 30 s. The sizes alternate between 40 and 200 bytes: the first
    // fits a one-byte length field, the second needs two.
    for (int i = 0; i < 1500; ++i)
      packets << QByteArray(i % 2 ? 200 : 40, char(i));
    const QByteArray file = composer::writeOpusWebm(packets, 312);
    const QList<int> times = blockTimes(file);
    QCOMPARE(times.size(), 1500);
    QCOMPARE(times[1], 20);
    // The last packet starts at 29980 ms. Together with the count and the sorted order this shows
    // that times continue across clusters.
    QCOMPARE(times.last(), 1499 * 20);
    QVERIFY(std::is_sorted(times.begin(), times.end()));
  }

  // Time is rounded down to whole seconds: 59999 ms still reads "0:59", and seconds are padded to
  // two digits.
  void elapsedText_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("start") << qint64(0) << "0:00";
    QTest::newRow("under a second") << qint64(999) << "0:00";
    QTest::newRow("seconds") << qint64(59999) << "0:59";
    QTest::newRow("a minute") << qint64(61000) << "1:01";
  }
  void elapsedText() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(VoiceRecorder::formatElapsed(ms), text);
  }

  void noMicrophoneIsAClearError() {
    if (!composer::OpusEncoder::available())
      QSKIP("libopus is not installed: recording is unsupported here");
    VoiceRecorder recorder;
    // A default-constructed device is null, which imitates a machine without a microphone wherever
    // the test runs.
    recorder.setDeviceProvider([] { return QAudioDevice(); });
    QSignalSpy failed(&recorder, &VoiceRecorder::failed);
    recorder.start();
    // The failure is reported from within start(), so no waiting is needed. It carries a message
    // key, not a finished sentence.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), QStringLiteral("chat.voiceMessage.noMicrophone"));
    QVERIFY(!recorder.recording());
  }

  void recordsFromTheMicrophone() {
    // A missing encoder fails this test, while a missing input only skips it.
    QVERIFY2(composer::OpusEncoder::available(), "libopus is part of the platform");
    if (QMediaDevices::audioInputs().isEmpty())
      QSKIP("no audio input: run under scripts/test, whose session has a null microphone");
    VoiceRecorder recorder;
    QSignalSpy recorded(&recorder, &VoiceRecorder::recorded);
    recorder.start();
    QVERIFY(recorder.recording());
    // Waits for a full second on the recorder's own count, with 5 seconds as the outer bound for a
    // slow device.
    QTRY_VERIFY_WITH_TIMEOUT(recorder.elapsedMs() >= 1000, 5000);
    recorder.stop();
    QVERIFY(!recorder.recording());
    // The signal is emitted before stop() returns. Its arguments are the file name, the content
    // type and the file's bytes.
    QCOMPARE(recorded.size(), 1);
    QVERIFY(recorded[0][0].toString().startsWith("voice-"));
    QVERIFY(recorded[0][0].toString().endsWith(".webm"));
    QCOMPARE(recorded[0][1].toString(), QStringLiteral("audio/webm;codecs=opus"));
    // The null source is not clock-accurate: only that audio came, not how much.
    QVERIFY(!blockTimes(recorded[0][2].toByteArray()).isEmpty());

    // A cancelled recording gives nothing.
    recorder.start();
    QVERIFY(recorder.recording());
    recorder.cancel();
    // The count is still 1 from the first recording, so cancelling emitted nothing; the same
    // recorder could also be started again after a stop.
    QCOMPARE(recorded.size(), 1);
  }

  // The limit is measured on the recorder's clock; this one is moved by hand.
  void stopsByItselfAtTheLimitAndIsAttached() {
    if (!canRecord())
      QSKIP("no audio input: run under scripts/test, whose session has a null microphone");
    ChannelComposerViewModel composer;
    VoiceRecorder* recorder = composer.recorder();
    qint64 now = 1000;
    // Set before start(), so that the beginning and the elapsed time are read from the same clock.
    // The lambda refers to the variable, and changing it moves the time.
    recorder->setClock([&now] { return now; });
    recorder->start();
    QVERIFY(recorder->recording());
    QSignalSpy elapsed(recorder, &VoiceRecorder::elapsedChanged);
    now += VoiceRecorder::limitMs - 1;
    // The clock is moved by hand, but the recorder still has to look at it; waiting for its signal
    // runs the event loop until it does.
    QVERIFY(elapsed.wait(2000));
    QCOMPARE(recorder->elapsedText(), QStringLiteral("0:59"));
    QVERIFY(recorder->recording());
    QCOMPARE(composer.attachments()->count(), 0);
    // One more millisecond reaches the limit exactly. The recorder then stops without a call, and
    // the composer attaches the result by itself.
    now += 1;
    QTRY_VERIFY_WITH_TIMEOUT(!recorder->recording(), 2000);
    QCOMPARE(composer.attachments()->count(), 1);
    const QString name = composer.attachments()->entries().first().file.fileName;
    QVERIFY2(QRegularExpression(QStringLiteral("^voice-\\d+\\.webm$")).match(name).hasMatch(),
             qPrintable(name));
  }

  void composerGoingAwayReleasesTheMicrophone() {
    if (!canRecord())
      QSKIP("no audio input: run under scripts/test, whose session has a null microphone");
    // Other programs may be recording too, so the test compares with this count instead of
    // expecting zero.
    const int before = openCaptureStreams();
    if (before < 0)
      QSKIP("the sound server cannot be asked (pactl)");
    // Allocated by hand so that the test decides when it is destroyed, in the middle of a
    // recording.
    auto* composer = new ChannelComposerViewModel;
    QSignalSpy recorded(composer->recorder(), &VoiceRecorder::recorded);
    composer->recorder()->start();
    QVERIFY(composer->recorder()->recording());
    // The sound server learns of the stream with a delay, so the count is polled, both here and
    // after the deletion.
    QTRY_COMPARE_WITH_TIMEOUT(openCaptureStreams(), before + 1, 5000);
    delete composer;
    QTRY_COMPARE_WITH_TIMEOUT(openCaptureStreams(), before, 5000);
    // Destroying the composer discards the recording; it must not be finished and delivered like
    // one that was stopped.
    QCOMPARE(recorded.size(), 0);
  }
};

QTEST_MAIN(VoiceMessage)
#include "tst_voice_message.moc"
