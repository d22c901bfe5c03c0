#pragma once

#include <QByteArray>
#include <QList>
#include <QMultiHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebSocket>

#include <optional>

namespace murmela::testing {

// One decoded protobuf message, read straight off the wire without any schema: varints and
// length-delimited fields by their numbers, so tests check the field numbers a client relies on.
class Pb {
public:
  static std::optional<Pb> parse(const QByteArray& data);

  bool has(int field) const { return m_varints.contains(field) || m_bytes.contains(field); }
  quint64 varint(int field) const { return m_varints.value(field); } // the last one
  QByteArray bytes(int field) const { return m_bytes.value(field); } // the last one
  QString string(int field) const { return QString::fromUtf8(bytes(field)); }
  Pb message(int field) const { return parse(bytes(field)).value_or(Pb{}); }
  QList<Pb> messages(int field) const;

private:
  QMultiHash<int, quint64> m_varints;
  QMultiHash<int, QByteArray> m_bytes;
  QList<int> m_order;
};

// Builds a protobuf message field by field.
class PbWriter {
public:
  PbWriter& varint(int field, quint64 value);
  PbWriter& bytes(int field, const QByteArray& value);
  PbWriter& string(int field, const QString& value) { return bytes(field, value.toUtf8()); }
  PbWriter& message(int field, const PbWriter& value) { return bytes(field, value.data()); }
  const QByteArray& data() const { return m_data; }

private:
  void key(int field, int wireType);
  void rawVarint(quint64 value);
  QByteArray m_data;
};

// A signalling client of the media gateway speaking raw protobuf over its WebSocket: sends
// SignalRequests and waits for SignalResponses by the number of their message field.
class RtcTestClient : public QObject {
  Q_OBJECT
public:
  explicit RtcTestClient(QObject* parent = nullptr);

  // Connects to <url>/rtc with the token as a bearer header.
  bool open(const QUrl& url, const QString& token, int timeoutMs = 10000);
  void send(const PbWriter& request);
  // The next response carrying `field` (its message body), skipping and keeping others.
  std::optional<Pb> waitFor(int field, int timeoutMs = 10000);
  // Whether a response carrying `field` arrived so far.
  bool received(int field) const;
  bool waitForDisconnect(int timeoutMs = 10000);
  QWebSocket& socket() { return m_socket; }

private:
  QWebSocket m_socket;
  QList<QPair<int, Pb>> m_inbox;
  QList<int> m_seen;
};

// Sends a WebSocket upgrade request by hand and returns the HTTP status of the answer (101 when it
// upgrades), or 0 when none came.
int upgradeStatus(const QUrl& baseUrl, const QString& path, const QString& bearer, int timeoutMs = 10000);

} // namespace murmela::testing
