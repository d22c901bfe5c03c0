// The room sounds as files: their format and length, read from the checkout and from the program's
// own copies through the decoder the player uses, and the decoder on files it must refuse.
#include "voice/audio/RoomSounds.h"
#include "voice/audio/WavDecoder.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>

using namespace murmela::voice;

namespace {

// Needs MURMELA_SOURCE_DIR to point at the checkout. A file that cannot be opened gives empty
// bytes, which the caller has to check for.
QByteArray sourceFile(const QString& relative) {
  QFile file(qEnvironmentVariable("MURMELA_SOURCE_DIR") + QLatin1Char('/') + relative);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray le16(quint16 v) {
  QByteArray out(2, '\0');
  qToLittleEndian(v, out.data());
  return out;
}
QByteArray le32(quint32 v) {
  QByteArray out(4, '\0');
  qToLittleEndian(v, out.data());
  return out;
}
// The length field holds the body's size without the padding byte, as the decoder expects: a body
// of 3 bytes says 3 and takes up 4.
QByteArray chunk(const char* id, const QByteArray& body) {
  QByteArray out = QByteArray(id, 4) + le32(quint32(body.size())) + body;
  if (body.size() % 2)
    out.append('\0');
  return out;
}
// Block align and byte rate are filled in to make the chunk complete; decodeWav() reads neither.
QByteArray fmt(quint16 format, quint16 channels, quint32 rate, quint16 bits) {
  const quint16 align = quint16(channels * bits / 8);
  return chunk("fmt ",
               le16(format) + le16(channels) + le32(rate) + le32(rate * align) + le16(align) + le16(bits));
}
// The extra 4 counts the "WAVE" tag, which belongs to the RIFF body.
QByteArray riff(const QByteArray& chunks) {
  return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}
QByteArray pcm(std::initializer_list<qint16> samples) {
  QByteArray out;
  for (qint16 s : samples)
    out += le16(quint16(s));
  return out;
}

} // namespace

// Qt Test runs each slot once per row of the slot with the same name and _data, and once in all
// where there is none.
class RoomSoundsTest : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void filesAreStereo48kOfTheirLength_data() {
    QTest::addColumn<int>("sound");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("frames");
    // Frames, not samples: at 48 kHz the join sound lasts about 0.55 s and the leave sound about
    // 0.43 s. Replacing a file with one of another length means changing its number here.
    QTest::newRow("join") << int(RoomSound::Join) << "sounds/voice/join.wav" << 26308;
    QTest::newRow("leave") << int(RoomSound::Leave) << "sounds/voice/out.wav" << 20538;
  }
  void filesAreStereo48kOfTheirLength() {
    QFETCH(int, sound);
    QFETCH(QString, file);
    QFETCH(int, frames);
    const RoomSound which = RoomSound(sound);
    QCOMPARE(QStringLiteral("/") + file, RoomSounds::assetPath(which));
    const QByteArray bytes = sourceFile(file);
    QVERIFY(!bytes.isEmpty());
    // The built-in copy must match the checkout byte for byte, so a stale resource fails here.
    QCOMPARE(RoomSounds::readBuiltIn(RoomSounds::assetPath(which)), std::optional(bytes));

    QString error;
    const auto wav = decodeWav(bytes, &error);
    QVERIFY2(wav, qPrintable(error));
    QCOMPARE(wav->sampleRate, 48000);
    QCOMPARE(wav->channels, 2);
    QCOMPARE(wav->frames(), frames);
    // Starting and ending on silence: nothing clicks.
    QCOMPARE(wav->samples.front(), int16_t(0));
    QCOMPARE(wav->samples.back(), int16_t(0));

    RoomSounds sounds;
    sounds.load(&RoomSounds::readBuiltIn);
    const RoomSounds::Samples mono = sounds.samples(which);
    QVERIFY(mono);
    // Folding to mono keeps one sample per frame, so the length stays the same.
    QCOMPARE(int(mono->size()), frames);
    // Channels of opposite sign would cancel out when averaged; this makes sure that something is
    // left to hear.
    QVERIFY(std::any_of(mono->begin(), mono->end(), [](int16_t s) { return s != 0; }));
  }

  void aSoundThatCannotBeHadIsLeftOut() {
    RoomSounds sounds;
    // Each sound fails at a different step: leave has no bytes at all, while join decodes well as
    // 44.1 kHz mono and is turned away only by toMix().
    sounds.load([](const QString& path) -> std::optional<QByteArray> {
      if (path == RoomSounds::assetPath(RoomSound::Leave))
        return std::nullopt;
      return riff(fmt(1, 1, 44100, 16) + chunk("data", pcm({1, 2})));
    });
    // Loaded although neither sound is there, as the flag only records the attempt.
    QVERIFY(sounds.isLoaded());
    QVERIFY(!sounds.samples(RoomSound::Leave)); // missing
    QVERIFY(!sounds.samples(RoomSound::Join));  // not at the mix's rate
  }

  void decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("frames"); // -1: refused
    QTest::addColumn<int>("firstSample");
    const QByteArray stereo = fmt(1, 2, 48000, 16);
    QTest::newRow("stereo") << riff(stereo + chunk("data", pcm({-7, 7, 300, -300}))) << 2 << -7;
    // The LIST body has 3 bytes, so a decoder that forgot the padding would look for the next
    // chunk id one byte too early and never find the format.
    QTest::newRow("other chunks are skipped, odd ones padded")
        << riff(chunk("LIST", "abc") + stereo + chunk("fact", le32(2)) + chunk("data", pcm({5, 6, 7, 8})))
        << 2 << 5;
    // Built by hand because chunk() would write the true length. The header claims 400 bytes and 6
    // follow: one whole stereo frame, with the third sample dropped.
    QTest::newRow("data cut short keeps whole frames")
        << riff(stereo + QByteArray("data") + le32(400) + pcm({1, 2, 3})) << 1 << 1;
    // A 40-byte format chunk: the 16 common bytes, then 8 more that put the sub-format's code, 1
    // for PCM, at byte 24 where the decoder looks for it.
    QByteArray extensible = le16(0xFFFE) + le16(1) + le32(48000) + le32(96000) + le16(2) + le16(16) +
                            le16(22) + le16(16) + le32(4) + le16(1) + QByteArray(14, '\0');
    QTest::newRow("extensible PCM") << riff(chunk("fmt ", extensible) + chunk("data", pcm({9}))) << 1 << 9;
    // Long enough to pass the size check, so it is the first tag that gets it refused.
    QTest::newRow("not RIFF") << QByteArray("RIFX0000WAVEfmt ") << -1 << 0;
    QTest::newRow("8-bit") << riff(fmt(1, 1, 48000, 8) + chunk("data", "ab")) << -1 << 0;
    QTest::newRow("float") << riff(fmt(3, 1, 48000, 32) + chunk("data", "abcd")) << -1 << 0;
    QTest::newRow("data before format") << riff(chunk("data", pcm({1})) + fmt(1, 1, 48000, 16)) << -1 << 0;
    QTest::newRow("no data") << riff(stereo) << -1 << 0;
    // Refused at the format chunk, before a frame size of 0 could be divided by.
    QTest::newRow("no channels") << riff(fmt(1, 0, 48000, 16) + chunk("data", pcm({1}))) << -1 << 0;
  }
  void decoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, frames);
    QFETCH(int, firstSample);
    QString error;
    const auto wav = decodeWav(bytes, &error);
    // A refusal has to come with a reason, as load() puts it in its log line.
    if (frames < 0) {
      QVERIFY(!wav);
      QVERIFY(!error.isEmpty());
      return;
    }
    QVERIFY2(wav, qPrintable(error));
    QCOMPARE(wav->frames(), frames);
    QCOMPARE(int(wav->samples.front()), firstSample);
  }

  void mixIsTheChannelsAveraged() {
    // Three frames. The negative pair shows that the sign survives: (-2 + -4) / 2 = -3.
    WavSound stereo{48000, 2, {100, 300, -2, -4, 7, 7}};
    const RoomSounds::Samples mono = RoomSounds::toMix(stereo);
    QVERIFY(mono);
    QCOMPARE(*mono, (std::vector<int16_t>{200, -3, 7}));
    // Only the rate changes, so the null can have no other cause.
    stereo.sampleRate = 44100;
    QVERIFY(!RoomSounds::toMix(stereo));
  }
};

QTEST_GUILESS_MAIN(RoomSoundsTest)
#include "tst_room_sounds.moc"
