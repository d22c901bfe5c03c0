/*
 * Builds a WebM file in memory from finished Opus packets. Each element is its id, its size and
 * its payload, so the nesting is assembled from the inside out: a parent can be written only once
 * its children's bytes are complete. The small helpers encode ids, sizes and values, and
 * writeOpusWebm joins header, info, track and clusters with them.
 */
#include "WebmWriter.h"

#include <QtEndian>

#include <cstring>

namespace murmela::composer {

namespace {

// Leading zero bytes are skipped, so 0xE7 takes one byte and 0x1A45DFA3 four. EBML ids carry their
// own length marker and are written unchanged.
QByteArray id(quint32 value) {
  QByteArray out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (out.isEmpty() && ((value >> shift) & 0xff) == 0)
      continue;
    out.append(char((value >> shift) & 0xff));
  }
  return out;
}

// The element size as an EBML variable-length integer of the smallest width.
QByteArray size(quint64 value) {
  int width = 1;
  // The minus one keeps the all-ones pattern free, which EBML reserves for an unknown size. So 126
  // fits in one byte, FE, while 127 takes two, 40 7F.
  while (width < 8 && value >= (quint64(1) << (7 * width)) - 1)
    ++width;
  QByteArray out(width, 0);
  for (int i = width - 1; i >= 0; --i) {
    out[i] = char(value & 0xff);
    value >>= 8;
  }
  out[0] = char(out[0] | char(0x80 >> (width - 1)));
  return out;
}

QByteArray element(quint32 elementId, const QByteArray& payload) {
  return id(elementId) + size(quint64(payload.size())) + payload;
}

QByteArray uintElement(quint32 elementId, quint64 value) {
  QByteArray payload;
  // The body runs at least once, so the value 0 still gets a one-byte payload.
  do {
    payload.prepend(char(value & 0xff));
    value >>= 8;
  } while (value);
  return element(elementId, payload);
}

QByteArray floatElement(quint32 elementId, double value) {
  quint64 bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  QByteArray payload(8, 0);
  // EBML stores floats big-endian, so the copied bits are swapped on little-endian machines.
  qToBigEndian(bits, payload.data());
  return element(elementId, payload);
}

QByteArray opusHead(int preSkip) {
  QByteArray head("OpusHead");
  head.append(char(1)); // version
  head.append(char(1)); // channels
  char buffer[4];
  // OpusHead fields are little-endian, unlike the EBML numbers around them.
  qToLittleEndian(quint16(preSkip), buffer);
  head.append(buffer, 2);
  qToLittleEndian(quint32(48000), buffer);
  head.append(buffer, 4);
  head.append(2, char(0)); // output gain
  head.append(char(0));    // mapping family
  return head;
}

} // namespace

QByteArray writeOpusWebm(const QList<QByteArray>& packets, int preSkip) {
  constexpr int packetMs = 20;
  constexpr int clusterMs = 10000;
  const QByteArray header =
      element(0x1A45DFA3, uintElement(0x4286, 1) + uintElement(0x42F7, 1) + uintElement(0x42F2, 4) +
                              uintElement(0x42F3, 8) + element(0x4282, "webm") + uintElement(0x4287, 4) +
                              uintElement(0x4285, 2));
  const QByteArray info = element(0x1549A966, uintElement(0x2AD7B1, 1000000) + element(0x4D80, "Murmela") +
                                                  element(0x5741, "Murmela") +
                                                  floatElement(0x4489, double(packets.size() * packetMs)));
  const QByteArray audio = element(0xE1, floatElement(0xB5, 48000.0) + uintElement(0x9F, 1));
  // preSkip appears twice: as samples inside OpusHead and as nanoseconds here, where 312 samples
  // become 6500000. The cast to quint64 comes first because the product would overflow an int.
  const QByteArray track =
      element(0xAE, uintElement(0xD7, 1) + uintElement(0x73C5, 1) + uintElement(0x83, 2) +
                        element(0x86, "A_OPUS") + element(0x63A2, opusHead(preSkip)) +
                        uintElement(0x56AA, quint64(preSkip) * 1000000000 / 48000) +
                        uintElement(0x56BB, 80000000) + audio);
  QByteArray body = info + element(0x1654AE6B, track);
  // A cluster takes up to 500 packets, 10000 ms divided by 20. An empty packet list yields a file
  // with no clusters.
  for (int first = 0; first < packets.size(); first += clusterMs / packetMs) {
    QByteArray cluster = uintElement(0xE7, quint64(first) * packetMs);
    const int last = std::min<int>(int(packets.size()), first + clusterMs / packetMs);
    for (int i = first; i < last; ++i) {
      QByteArray block;
      block.append(char(0x81)); // track 1
      char timecode[2];
      // Block times count from the start of their cluster in a signed 16-bit field. Packet 750
      // lies in the cluster starting at 10000 ms and gets 5000; the largest offset is 9980.
      // Raising clusterMs beyond what 32767 allows would wrap these times.
      qToBigEndian(qint16((i - first) * packetMs), timecode);
      block.append(timecode, 2);
      block.append(char(0x80)); // key frame
      block.append(packets[i]);
      cluster += element(0xA3, block);
    }
    body += element(0x1F43B675, cluster);
  }
  return header + element(0x18538067, body);
}

} // namespace murmela::composer
