#include "HubProtocol.h"

#include <QJsonDocument>

namespace murmela::hub {

namespace protocol {

namespace {
QByteArray record(const QJsonObject& object) {
  return QJsonDocument(object).toJson(QJsonDocument::Compact) + recordSeparator;
}
} // namespace

QByteArray handshakeRequest() {
  return record({{QStringLiteral("protocol"), QStringLiteral("json")}, {QStringLiteral("version"), 1}});
}

QByteArray invocation(const QString& target, const QJsonArray& arguments, const QString& invocationId) {
  QJsonObject message{{QStringLiteral("type"), int(MessageType::Invocation)},
                      {QStringLiteral("target"), target},
                      {QStringLiteral("arguments"), arguments}};
  if (!invocationId.isEmpty())
    message.insert(QStringLiteral("invocationId"), invocationId);
  return record(message);
}

QByteArray ping() {
  return record({{QStringLiteral("type"), int(MessageType::Ping)}});
}

QByteArray close(const QString& error) {
  QJsonObject message{{QStringLiteral("type"), int(MessageType::Close)}};
  if (!error.isEmpty())
    message.insert(QStringLiteral("error"), error);
  return record(message);
}

} // namespace protocol

QList<QByteArray> RecordReader::feed(const QByteArray& data) {
  m_pending.append(data);
  QList<QByteArray> records;
  qsizetype start = 0;
  for (qsizetype end = m_pending.indexOf(protocol::recordSeparator); end >= 0;
       end = m_pending.indexOf(protocol::recordSeparator, start)) {
    if (end > start)
      records.append(m_pending.mid(start, end - start));
    start = end + 1;
  }
  m_pending.remove(0, start);
  return records;
}

} // namespace murmela::hub
