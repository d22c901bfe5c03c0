#pragma once

#include "HubFraming.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

namespace murmela::service::hubprotocol {

// The record framing, the message types and ping() are the client's own (murmela_hub_framing); the
// messages below are the ones only the service sends.
using hub::protocol::frame;
using hub::protocol::ping;
using MessageType = hub::protocol::MessageType;

QByteArray invocation(const QString& target, const QJsonArray& arguments);
QByteArray completion(const QString& invocationId, const QJsonValue& result);
QByteArray completionError(const QString& invocationId, const QString& error);
QByteArray close(const QString& error, bool allowReconnect);

} // namespace murmela::service::hubprotocol
