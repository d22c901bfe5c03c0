/*
 * Builds the records a hub client sends: the opening handshake, method calls and the closing
 * message. The handshake alone has no type field.
 */
#include "HubProtocol.h"

namespace murmela::hub::protocol {

QByteArray handshakeRequest() {
  return frame({{QStringLiteral("protocol"), QStringLiteral("json")}, {QStringLiteral("version"), 1}});
}

QByteArray invocation(const QString& target, const QJsonArray& arguments, const QString& invocationId) {
  QJsonObject message{{QStringLiteral("type"), int(MessageType::Invocation)},
                      {QStringLiteral("target"), target},
                      {QStringLiteral("arguments"), arguments}};
  // The key is left out for an empty id; the hub protocol answers such an invocation with no
  // completion.
  if (!invocationId.isEmpty())
    message.insert(QStringLiteral("invocationId"), invocationId);
  return frame(message);
}

QByteArray close(const QString& error) {
  QJsonObject message{{QStringLiteral("type"), int(MessageType::Close)}};
  if (!error.isEmpty())
    message.insert(QStringLiteral("error"), error);
  return frame(message);
}

} // namespace murmela::hub::protocol
