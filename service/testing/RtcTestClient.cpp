/*
 * Reads and writes protobuf by hand and uses it to talk to a signalling WebSocket. Binary frames
 * are parsed by the handler the constructor connects, then queued in m_inbox under the number of
 * the field they carry. waitFor takes them out of that queue and runs the event loop while it has
 * nothing to return. m_seen keeps the numbers after the bodies are gone. upgradeStatus stands
 * apart: it writes an HTTP request to a plain TCP socket and blocks without an event loop.
 */
#include "RtcTestClient.h"

#include <QDeadlineTimer>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>

namespace murmela::testing {

namespace {

// Seven bits per byte, lowest group first; a set high bit says another byte follows. The bytes AC
// 02 give 0x2c + (2 << 7) = 300. Fails when the data ends inside a number or ten bytes pass
// without a last one; `out` is then untouched, but `at` has already moved.
bool readVarint(const QByteArray& data, qsizetype& at, quint64* out) {
  quint64 value = 0;
  for (int shift = 0; shift < 64 && at < data.size(); shift += 7) {
    const auto byte = quint8(data[at++]);
    value |= quint64(byte & 0x7f) << shift;
    if (!(byte & 0x80)) {
      *out = value;
      return true;
    }
  }
  return false;
}

} // namespace

std::optional<Pb> Pb::parse(const QByteArray& data) {
  Pb pb;
  qsizetype at = 0;
  while (at < data.size()) {
    quint64 key = 0;
    if (!readVarint(data, at, &key))
      return std::nullopt;
    // The low three bits are the wire type, the rest the field number: a key of 146 is 18 * 8 + 2,
    // so field 18, length-delimited.
    const int field = int(key >> 3);
    switch (key & 7) {
    case 0: {
      quint64 v = 0;
      if (!readVarint(data, at, &v))
        return std::nullopt;
      pb.m_varints.insert(field, v);
      break;
    }
    case 1: // fixed64
      if (at + 8 > data.size())
        return std::nullopt;
      pb.m_bytes.insert(field, data.mid(at, 8));
      at += 8;
      break;
    case 2: {
      quint64 length = 0;
      if (!readVarint(data, at, &length) || at + qsizetype(length) > data.size())
        return std::nullopt;
      pb.m_bytes.insert(field, data.mid(at, qsizetype(length)));
      at += qsizetype(length);
      break;
    }
    case 5: // fixed32
      if (at + 4 > data.size())
        return std::nullopt;
      pb.m_bytes.insert(field, data.mid(at, 4));
      at += 4;
      break;
    // The length of any other wire type is unknown here, so the rest cannot be skipped over and
    // the whole message is rejected.
    default:
      return std::nullopt;
    }
    pb.m_order.append(field);
  }
  return pb;
}

// An element that does not parse becomes an empty Pb instead of being dropped, so the count and
// positions still match the wire.
QList<Pb> Pb::messages(int field) const {
  QList<Pb> out;
  QList<QByteArray> values = m_bytes.values(field);
  std::reverse(values.begin(), values.end()); // QMultiHash hands back the newest first
  for (const QByteArray& v : values)
    out.append(parse(v).value_or(Pb{}));
  return out;
}

// The loop body runs before the test, so zero still writes its one byte. 300 leaves as AC 02, the
// reverse of readVarint.
void PbWriter::rawVarint(quint64 value) {
  do {
    quint8 byte = value & 0x7f;
    value >>= 7;
    if (value)
      byte |= 0x80;
    m_data.append(char(byte));
  } while (value);
}

void PbWriter::key(int field, int wireType) {
  rawVarint(quint64(field) << 3 | quint64(wireType));
}

PbWriter& PbWriter::varint(int field, quint64 value) {
  key(field, 0);
  rawVarint(value);
  return *this;
}

PbWriter& PbWriter::bytes(int field, const QByteArray& value) {
  key(field, 2);
  // The length counts bytes, not characters; string() has already converted to UTF-8 when it gets
  // here.
  rawVarint(quint64(value.size()));
  m_data.append(value);
  return *this;
}

RtcTestClient::RtcTestClient(QObject* parent) : QObject(parent) {
  connect(&m_socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& data) {
    // A frame that does not parse is dropped silently, and a test sees it only as a waitFor that
    // times out.
    const std::optional<Pb> response = Pb::parse(data);
    if (!response)
      return;
    // A SignalResponse is a oneof: exactly one field is set.
    for (int field = 1; field < 64; ++field)
      if (response->has(field)) {
        m_inbox.append({field, response->message(field)});
        // message() looks only at length-delimited fields and would give an empty body for a
        // varint. The number is wrapped as field 1 of a small message, so callers read it with
        // varint(1).
        if (field == 18) // pong is a plain int64
          m_inbox.last().second = Pb::parse(PbWriter().varint(1, response->varint(18)).data()).value();
        // Entries are not removed when waitFor takes the body, so received() still answers for
        // responses already consumed.
        m_seen.append(field);
        return;
      }
  });
}

bool RtcTestClient::open(const QUrl& url, const QString& token, int timeoutMs) {
  QUrl rtc = url;
  rtc.setPath(rtc.path() + QStringLiteral("/rtc"));
  rtc.setQuery(QStringLiteral("sdk=rust&protocol=15&auto_subscribe=1"));
  QNetworkRequest request(rtc);
  request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
  // Both spies exist before open(), so neither signal can be missed.
  QSignalSpy connected(&m_socket, &QWebSocket::connected);
  QSignalSpy disconnected(&m_socket, &QWebSocket::disconnected);
  m_socket.open(request);
  QDeadlineTimer deadline(timeoutMs);
  while (connected.isEmpty() && disconnected.isEmpty() && !deadline.hasExpired())
    connected.wait(int(std::max<qint64>(1, deadline.remainingTime())));
  return !connected.isEmpty();
}

void RtcTestClient::send(const PbWriter& request) {
  m_socket.sendBinaryMessage(request.data());
}

std::optional<Pb> RtcTestClient::waitFor(int field, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  QSignalSpy arrived(&m_socket, &QWebSocket::binaryMessageReceived);
  while (true) {
    // Oldest first, and just the match is removed: two responses with the same field go to two
    // successive calls.
    for (qsizetype i = 0; i < m_inbox.size(); ++i)
      if (m_inbox[i].first == field)
        return m_inbox.takeAt(i).second;
    // Each wait gets only the time left, so a stream of other responses cannot stretch the limit.
    // The constructor's handler listens to the same signal, so the frame is in the inbox when the
    // wait returns.
    if (deadline.hasExpired() || !arrived.wait(int(std::max<qint64>(1, deadline.remainingTime()))))
      return std::nullopt;
  }
}

bool RtcTestClient::received(int field) const {
  return m_seen.contains(field);
}

bool RtcTestClient::waitForDisconnect(int timeoutMs) {
  // A closed socket does not emit disconnected again, so waiting for it would run into the
  // timeout.
  if (m_socket.state() == QAbstractSocket::UnconnectedState)
    return true;
  QSignalSpy disconnected(&m_socket, &QWebSocket::disconnected);
  return disconnected.wait(timeoutMs);
}

// The base URL needs an explicit port, as QUrl::port() is -1 without one.
int upgradeStatus(const QUrl& baseUrl, const QString& path, const QString& bearer, int timeoutMs) {
  QTcpSocket socket;
  socket.connectToHost(baseUrl.host(), quint16(baseUrl.port()));
  if (!socket.waitForConnected(timeoutMs))
    return 0;
  QByteArray request = "GET " + path.toUtf8() + " HTTP/1.1\r\nHost: " + baseUrl.authority().toUtf8() +
                       "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n";
  if (!bearer.isEmpty())
    request += "Authorization: Bearer " + bearer.toLatin1() + "\r\n";
  socket.write(request + "\r\n");
  QByteArray answer;
  QDeadlineTimer deadline(timeoutMs);
  while (!answer.contains("\r\n") && !deadline.hasExpired() &&
         socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
    answer += socket.readAll();
  // "HTTP/1.1 101 Switching Protocols" splits so that index 1 is the 101. An empty answer gives a
  // single part and so 0.
  const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
  return statusLine.size() >= 2 ? statusLine[1].toInt() : 0;
}

} // namespace murmela::testing
