#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace murmela::hub {

// The JSON hub protocol: each message is a JSON text followed by the record separator 0x1E.
namespace protocol {

inline constexpr char recordSeparator = '\x1e';

enum class MessageType {
  Invocation = 1,
  StreamItem = 2,
  Completion = 3,
  StreamInvocation = 4,
  CancelInvocation = 5,
  Ping = 6,
  Close = 7
};

QByteArray handshakeRequest();
QByteArray invocation(const QString& target, const QJsonArray& arguments, const QString& invocationId = {});
QByteArray ping();
QByteArray close(const QString& error = {});

} // namespace protocol

// Splits incoming text into records. A frame may hold several records, and a record may arrive split
// across frames: the unfinished rest waits for the next frame.
class RecordReader {
public:
  QList<QByteArray> feed(const QByteArray& data);
  bool hasPartialRecord() const { return !m_pending.isEmpty(); }
  void reset() { m_pending.clear(); }

private:
  QByteArray m_pending;
};

} // namespace murmela::hub
