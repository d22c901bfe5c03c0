/*
 * Writes messages as JSON records and cuts incoming bytes back into records.
 */
#include "HubFraming.h"

#include <QJsonDocument>

namespace murmela::hub {

namespace protocol {

QByteArray frame(const QJsonObject& message) {
  return QJsonDocument(message).toJson(QJsonDocument::Compact) + recordSeparator;
}

QByteArray ping() {
  return frame({{QStringLiteral("type"), int(MessageType::Ping)}});
}

} // namespace protocol

// With "ab" pending, feeding "c", two separators and "d" returns "abc", plus an empty record under
// Keep, and leaves "d" pending.
QList<QByteArray> RecordReader::feed(const QByteArray& data) {
  m_pending.append(data);
  QList<QByteArray> records;
  qsizetype start = 0;
  for (qsizetype end = m_pending.indexOf(protocol::recordSeparator); end >= 0;
       end = m_pending.indexOf(protocol::recordSeparator, start)) {
    if (end > start || m_empty == EmptyRecords::Keep)
      records.append(m_pending.mid(start, end - start));
    start = end + 1;
  }
  // Consumed bytes are removed once, after the loop.
  m_pending.remove(0, start);
  return records;
}

} // namespace murmela::hub
