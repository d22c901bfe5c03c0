/*
 * Walks the chunks of a RIFF/WAVE file from byte 12 on, taking rate and channels from the format
 * chunk and returning as soon as a data chunk has been copied out. Chunks with other ids are
 * stepped over. Failures leave through fail(), which fills in the optional error text and gives
 * nothing.
 */
#include "WavDecoder.h"

#include <QtEndian>

#include <cstring>

namespace murmela::voice {

namespace {

constexpr quint16 kFormatPcm = 1;
constexpr quint16 kFormatExtensible = 0xFFFE;

std::optional<WavSound> fail(QString* error, const QString& why) {
  if (error)
    *error = why;
  return std::nullopt;
}

quint16 u16(const char* p) {
  return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p) {
  return qFromLittleEndian<quint32>(p);
}

} // namespace

std::optional<WavSound> decodeWav(const QByteArray& bytes, QString* error) {
  const char* data = bytes.constData();
  const qsizetype size = bytes.size();
  if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    return fail(error, QStringLiteral("not a RIFF/WAVE file"));

  std::optional<WavSound> sound;
  int bits = 0;
  qsizetype at = 12;
  while (at + 8 <= size) {
    const char* id = data + at;
    const qsizetype length = qsizetype(u32(data + at + 4));
    const qsizetype body = at + 8;
    // A chunk may claim more bytes than the file holds; reads are bounded by what is really there.
    const qsizetype available = std::min(length, size - body);
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (available < 16)
        return fail(error, QStringLiteral("the format chunk is too short"));
      quint16 format = u16(data + body);
      // The sub-format sits at bytes 24 and 25, hence the 26. A shorter extensible chunk keeps the
      // code 0xFFFE and is refused as not PCM below.
      if (format == kFormatExtensible && available >= 26)
        format = u16(data + body + 24); // the sub-format's first two bytes are the format code
      sound.emplace();
      sound->channels = u16(data + body + 2);
      sound->sampleRate = int(u32(data + body + 4));
      bits = u16(data + body + 14);
      if (format != kFormatPcm || bits != 16)
        return fail(error, QStringLiteral("not 16-bit PCM (format %1, %2 bits)").arg(format).arg(bits));
      if (sound->channels < 1 || sound->sampleRate <= 0)
        return fail(error, QStringLiteral("no channels or no sample rate"));
    } else if (std::memcmp(id, "data", 4) == 0) {
      // Without a format there is no channel count to split the data by. Once there is one, it is
      // at least 1, so the division by frameBytes below is never by zero.
      if (!sound)
        return fail(error, QStringLiteral("the data comes before the format"));
      const qsizetype frameBytes = qsizetype(sound->channels) * 2;
      // Dividing first drops a partial frame: 6 bytes of stereo are 6 / 4 = 1 frame, so 2 samples.
      const qsizetype count = available / frameBytes * sound->channels;
      sound->samples.resize(size_t(count));
      for (qsizetype i = 0; i < count; ++i)
        sound->samples[size_t(i)] = qFromLittleEndian<qint16>(data + body + i * 2);
      return sound;
    }
    // Steps by the claimed length, not the available one, so a chunk cut short ends the loop. A
    // length of 3 moves on by 4.
    at = body + length + (length & 1); // chunks are padded to an even length
  }
  return fail(error, QStringLiteral("no data chunk"));
}

} // namespace murmela::voice
