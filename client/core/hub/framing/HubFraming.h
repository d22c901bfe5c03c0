#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>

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

// One message as a record: compact JSON and the separator.
QByteArray frame(const QJsonObject& message);
QByteArray ping();

} // namespace protocol

// Splits incoming text into records. A frame may hold several records, and a record may arrive split
// across frames: the unfinished rest waits for the next frame.
class RecordReader {
public:
  // What two separators in a row yield: nothing, or an empty record for the reader's owner to judge.
  enum class EmptyRecords { Skip, Keep };

  explicit RecordReader(EmptyRecords empty = EmptyRecords::Skip) : m_empty(empty) {}

  QList<QByteArray> feed(const QByteArray& data);
  bool hasPartialRecord() const { return !m_pending.isEmpty(); }
  void reset() { m_pending.clear(); }

private:
  QByteArray m_pending;
  EmptyRecords m_empty;
};

} // namespace murmela::hub
