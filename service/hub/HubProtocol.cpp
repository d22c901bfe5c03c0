#include "HubProtocol.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace murmela::service::hubprotocol {

QList<QByteArray> takeRecords(QByteArray& buffer) {
  QList<QByteArray> out;
  qsizetype start = 0;
  while (true) {
    const qsizetype end = buffer.indexOf(recordSeparator, start);
    if (end < 0)
      break;
    out.append(buffer.mid(start, end - start));
    start = end + 1;
  }
  buffer.remove(0, start);
  return out;
}

QByteArray frame(const QJsonObject& message) {
  return QJsonDocument(message).toJson(QJsonDocument::Compact) + recordSeparator;
}

QByteArray invocation(const QString& target, const QJsonArray& arguments) {
  return frame({{"type", Invocation}, {"target", target}, {"arguments", arguments}});
}

QByteArray completion(const QString& invocationId, const QJsonValue& result) {
  return frame({{"type", Completion}, {"invocationId", invocationId}, {"result", result}});
}

QByteArray completionError(const QString& invocationId, const QString& error) {
  return frame({{"type", Completion}, {"invocationId", invocationId}, {"error", error}});
}

QByteArray ping() {
  return frame({{"type", Ping}});
}

QByteArray close(const QString& error, bool allowReconnect) {
  QJsonObject o{{"type", Close}};
  if (!error.isEmpty())
    o.insert("error", error);
  o.insert("allowReconnect", allowReconnect);
  return frame(o);
}

} // namespace murmela::service::hubprotocol
