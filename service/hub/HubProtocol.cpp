/*
 * Each builder fills one JSON object tagged with its numeric message type and returns it already
 * framed.
 */
#include "HubProtocol.h"

#include <QJsonArray>

namespace murmela::service::hubprotocol {

QByteArray invocation(const QString& target, const QJsonArray& arguments) {
  return frame({{"type", int(MessageType::Invocation)}, {"target", target}, {"arguments", arguments}});
}

QByteArray completion(const QString& invocationId, const QJsonValue& result) {
  return frame({{"type", int(MessageType::Completion)}, {"invocationId", invocationId}, {"result", result}});
}

// A completion carries either result or error, not both; the matching invocationId ties it to its
// call.
QByteArray completionError(const QString& invocationId, const QString& error) {
  return frame({{"type", int(MessageType::Completion)}, {"invocationId", invocationId}, {"error", error}});
}

// An empty error is left out, while allowReconnect is written even when false.
QByteArray close(const QString& error, bool allowReconnect) {
  QJsonObject o{{"type", int(MessageType::Close)}};
  if (!error.isEmpty())
    o.insert("error", error);
  o.insert("allowReconnect", allowReconnect);
  return frame(o);
}

} // namespace murmela::service::hubprotocol
